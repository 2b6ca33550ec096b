// Platform.h - the abstract platform of a movie: where type names read from a scene file become
// live objects (a stage, a scene asset, a library character), and where a scene's script state gets
// the engine's script module. A movie owns its platform and deletes it with itself. Type names are
// compared exactly (case-sensitive).
#pragma once

#include <string>
#include <string_view>

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/Export.h"

struct lua_State;

namespace tessel7 {

class Asset;
class BaseCharacter;
class Stage;

class TESSEL7_API Platform {
 public:
  virtual ~Platform();
  // Registers the factories of the built-in types.
  virtual bool RegisterPlugins() = 0;
  // A new stage of this platform's kind, owned by the caller; false for a null out pointer.
  virtual bool CreateStage(Stage** stage) = 0;
  // A new asset of the named type, owned by the caller; false, leaving *out alone, for a type the
  // platform does not make.
  virtual bool CreateAsset(const char16_t* type, Asset** out) = 0;
  // A new character of the named type; *out takes one reference (releasing what it held). False,
  // leaving *out alone, for a type the platform does not make.
  virtual bool CreateCharacter(const char16_t* type, boost::intrusive_ptr<BaseCharacter>& out) = 0;
  // Opens the engine's script module in the state.
  virtual bool OpenScriptBindings(lua_State* state) = 0;
  // The type name of an asset the platform makes that a scene file's `written` may have meant, one
  // or two edits away (NearestName.h); empty when none is, or when the platform does not say.
  virtual std::u16string AssetTypeMeant(std::u16string_view written) const;
};

}  // namespace tessel7
