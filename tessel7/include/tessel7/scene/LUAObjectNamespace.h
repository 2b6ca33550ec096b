// LUAObjectNamespace.h - a name index that also mirrors its names into a script state's globals.
// A scene's clip makes one over its script state: each registered object becomes the global of
// its instance name, whatever that global held before (an object named "print" hides the function),
// and unregistering sets that global back to nil.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/ObjectNamespace.h"

struct lua_State;

namespace tessel7 {

class TESSEL7_API LUAObjectNamespace : public ObjectNamespace {
 public:
  // `state` may be null: the index then mirrors nothing.
  explicit LUAObjectNamespace(lua_State* state);
  ~LUAObjectNamespace() override;

  bool RegisterName(const char16_t* name, Asset* object) override;
  bool UnregisterName(const char16_t* name, Asset* object) override;

  lua_State* GetState() const { return m_pState; }

  static SwigTypeInfo* s_pvSwigType;

 private:
  lua_State* m_pState;
};

}  // namespace tessel7
