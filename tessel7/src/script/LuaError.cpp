// LuaError.cpp - the error handler: the error trace with the script stack, and the failures it asks
// the protected call to raise.
#include "tessel7/LuaError.h"

#include <string>

#include "luart/boundary.h"
#include "luart/limits.h"
#include "platform/text.h"
#include "tessel7/Debug.h"
#include "tessel7/LuaContext.h"
#include "tessel7/ProblemTally.h"
#include "tessel7/RegistryReaders.h"
#include "tessel7/swig/SwigRuntime.h"

namespace {

// The error value as text: strings and numbers as they are, anything else by its type.
std::u16string MessageOf(lua_State* L) {
  if (auto text = luart::ToUtf16(L, -1)) return *text;
  return platform::Utf8ToUtf16(std::string("(error object is a ") + luaL_typename(L, -1) + " value)");
}

bool ErrorExceptionEnabled() {
  uint32_t enabled = 0;
  return ReadRegistryDword(platform::registry::kCurrentUser, u"Software\\Quenro\\Orvanta", u"EnableLuaErrorException",
                           &enabled) == kRegistryRead &&
         enabled != 0;
}

}  // namespace

int LuaError(lua_State* L) {
  if (!L) return 0;
  LuaContext* context = LuaContext::Of(L);
  std::u16string message = MessageOf(L);
  // A misspelt member of an engine object reads as nil: the error (what the call returns too) says
  // which member the script may have meant.
  if (const std::u16string meant = SwigMemberMeant(L, message); !meant.empty()) {
    message += u" (did you mean " + meant + u"?)";
    luart::PushUtf16(L, message);
  }
  ProblemTally::Note(ProblemTally::kScriptError, message);

  Debug::Trace(u"\n**Lua Error****************************\n");
  Debug::Trace(u"Error in lua code: %s\n", message.c_str());
  lua_Debug ar;
  if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "Snl", &ar)) {
    Debug::Trace(u"line #%d ", ar.currentline);
    Debug::Trace(u"at %hs %hs %hs\n", ar.what, ar.namewhat, ar.name);
    Debug::Trace(u"Lua stack dump:\n");
  }
  for (int level = 0; lua_getstack(L, level, &ar); ++level) {
    if (luart::IsPushingCall(L, &ar)) continue;  // the engine's call: the function above it is what it called
    lua_getinfo(L, "Sl", &ar);
    Debug::Trace(u"\t %hs (%hs) at %d \n", ar.short_src, ar.what, ar.currentline);
  }
  Debug::Trace(u"***************************************\n");

  if (ErrorExceptionEnabled()) {
    Debug::Trace(u"Throw Lua Error exception\n");
    if (context) context->pendingFailure = LuaContext::PendingFailure::LuaErrorException;
  }
  return 1;
}
