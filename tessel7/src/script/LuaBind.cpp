// LuaBind.cpp - the engine globals of script states.
#include "LuaBind.h"

#include <string>

#include "luart/boundary.h"
#include "luart/guard.h"
#include "platform/process.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/EngineSwitches.h"

void LuaBind::SetGlobals(LuaContext* context) {
  LuaContext::SetGlobalFunction(context, u"trace", luart::Guarded<Trace>);
  LuaContext::SetGlobalFunction(context, u"debugbreak", luart::Guarded<DebugBreak>);
  LuaContext::SetGlobalFunction(context, u"quit", Quit);
  LuaContext::SetGlobalFunction(context, u"MakeTexturePath", luart::Guarded<MakeTexturePath>);
  LuaContext::SetGlobalString(context, u"_tessel7_environment", u"player");
  LuaContext::SetGlobalString(context, u"_config_os", u"windowsmobile");
}

int LuaBind::Trace(lua_State* L) {
  if (const auto text = luart::ToUtf16(L, -1)) Debug::RawTrace(text->c_str(), Debug::Origin::kScript);
  return 0;
}

int LuaBind::DebugBreak(lua_State*) {
  Debug::AssertFailure(u"0 && L\"Breaking on demand!\"", u".\\src\\LuaBind.cpp", 250);
  return 0;
}

int LuaBind::Quit(lua_State*) {
  // The run ends here, inside this call: what scripts deleted and still waits goes first, while the
  // plug-ins whose code it may use are loaded (an album's cache is closed by its object's deletion).
  ostrim::DeferredDelete::Drain();
  platform::process::Exit(1337);
}

int LuaBind::MakeTexturePath(lua_State* L) {
  if (!lua_isstring(L, -1) || !lua_isstring(L, -2)) {
    Debug::AssertFailure(u"lua_isstring(L, -1) && lua_isstring(L, -2)", u".\\src\\LuaBind.cpp", 220);
    return luaL_error(L, "MakeTexturePath expects a path and an extension");
  }
  const std::u16string path = luart::ToUtf16(L, -2).value_or(u"");
  const std::u16string extension = luart::ToUtf16(L, -1).value_or(u"");
  const Bstrlib::BString result = tessel7MakeTexturePath(path.c_str(), extension.c_str());
  if (result.length() == 0) {
    Debug::Trace(u"LuaMakeTexturePath failed\n");
    return 0;
  }
  luart::PushUtf16(L, result.View());
  return 1;
}
