// MissingModules.h - what a scene is told when its script reaches for a service plug-in's script
// module that the player was not asked to load: the globals of the modules the player knows (the
// album service's "pictorium_svc": QuenroPictorium, AlbumPathLayout, its functions and constants),
// read while their module is not open, raise a script error naming the module and the --service
// option that brings it, in place of "attempt to call a nil value".
#pragma once

#include <lua.hpp>

#include <string>
#include <vector>

namespace player {

class MissingModules {
 public:
  // Makes the state's globals answer for the known modules not among `opened` (module names). A
  // state whose globals already have a metatable with an __index is left alone.
  static void Install(lua_State* state, const std::vector<std::u16string>& opened);
};

}  // namespace player
