// LuaError.cpp - the error handler: the error trace with the script stack, and the failures it asks
// the protected call to raise. Its work counts on the clock of the call whose error it reports.
#include "tessel7/script/LuaError.h"

#include <string>

#include "luart/boundary.h"
#include "luart/limits.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/NearestName.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/foundation/RegistryReaders.h"
#include "tessel7/script/LuaContext.h"
#include "tessel7/script/SwigRuntime.h"

namespace {

// The error value as text: strings and numbers as they are, anything else by its type.
std::u16string MessageOf(lua_State* L) {
  if (auto text = luart::ToUtf16(L, -1)) return *text;
  return platform::Utf8ToUtf16(std::string("(error object is a ") + luaL_typename(L, -1) + " value)");
}

// The most globals weighed for a name meant: a script can make any number of them.
constexpr int kGlobalsWeighed = 65536;

// For an error about a global read as nil ("attempt to call global 'Colr' (a nil value)"): the
// global of a near name the script may have meant (an object's instance name, a class, a function
// of the libraries); empty when none is near, or for any other error.
std::u16string GlobalMeant(lua_State* L, std::u16string_view error) {
  constexpr std::u16string_view kNil = u"' (a nil value)";
  constexpr std::u16string_view kGlobal = u" global '";
  if (error.size() < kNil.size() || error.substr(error.size() - kNil.size()) != kNil) return {};
  error.remove_suffix(kNil.size());
  const size_t open = error.rfind(kGlobal);
  if (open == std::u16string_view::npos || !lua_checkstack(L, 3)) return {};
  NearestName nearest(error.substr(open + kGlobal.size()));
  lua_pushnil(L);
  for (int weighed = 0; lua_next(L, LUA_GLOBALSINDEX) != 0; ++weighed) {
    if (weighed == kGlobalsWeighed) {
      lua_pop(L, 2);
      break;
    }
    if (lua_type(L, -2) == LUA_TSTRING) {
      size_t length = 0;
      const char* name = lua_tolstring(L, -2, &length);
      nearest.Offer(platform::Utf8ToUtf16(std::string_view(name, length)));
    }
    lua_pop(L, 1);
  }
  return nearest.Best();
}

// The work of reporting an error, charged to the call that raised it before it is done: a fixed
// part (the setting read from the registry, the tally, the trace's frame) and, for each byte of
// the message, its UTF-16 copy, the searches for a name meant, the tally's and the trace's copies.
constexpr size_t kReportBytes = size_t(4) << 10;
constexpr size_t kReportBytesPerByte = 4;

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
  // A call whose time (or its frame's) is spent as its error is reported is stopped: the error
  // that stops it takes the place of its own, whose report would run past the time.
  const size_t length = lua_type(L, -1) == LUA_TSTRING ? lua_objlen(L, -1) : 0;
  if (!luart::ChargeWork(L, kReportBytes + kReportBytesPerByte * length)) lua_replace(L, -2);
  std::u16string message = MessageOf(L);
  // A misspelt member of an engine object, or a misspelt global, reads as nil: the error (what the
  // call returns too) says which one the script may have meant.
  std::u16string meant = SwigMemberMeant(L, message);
  if (meant.empty()) meant = GlobalMeant(L, message);
  if (!meant.empty()) {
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
