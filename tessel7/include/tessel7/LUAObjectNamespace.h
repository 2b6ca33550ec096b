// LUAObjectNamespace.h - a name index that also mirrors its names into a script state's globals.
// A scene's clip makes one over its script state: each registered object becomes the global of
// its instance name, and unregistering sets that global back to nil. The index never takes over a
// global it did not set itself (an object named "print" or "Selection" leaves the runtime's and the
// scene's globals alone; the clash is traced), and it clears only globals it set.
#pragma once

#include <set>

#include "tessel7/BString.h"
#include "tessel7/Export.h"
#include "tessel7/ObjectNamespace.h"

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
  std::set<Bstrlib::BString> m_Mirrored;  // the globals this index set
};

}  // namespace tessel7
