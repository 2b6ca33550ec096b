// LuaContext.cpp - the per-state record: globals set from native code and the navigated-out test.
#include "tessel7/script/LuaContext.h"

#include <optional>
#include <string>

#include "luart/boundary.h"
#include "luart/globals.h"
#include "luart/guard.h"
#include "luart/state.h"
#include "platform/debug.h"
#include "platform/text.h"

LuaContext::LuaContext(lua_State* L) : state(L), ownerThread(std::this_thread::get_id()) {}

LuaContext* LuaContext::Of(lua_State* L) { return L ? static_cast<LuaContext*>(lua_getawesomedata(L)) : nullptr; }

void LuaContext::SetGlobalFunction(LuaContext* context, const char16_t* name, lua_CFunction function) {
  lua_pushcfunction(context->state, function);
  luart::SetGlobal(context->state, name);
}

void LuaContext::SetGlobalString(LuaContext* context, const char16_t* name, const char16_t* value) {
  luart::PushUtf16(context->state, value);
  luart::SetGlobal(context->state, name);
}

bool LuaContext::IsNavigatedOut(LuaContext* context) {
  if (!context || !context->state) return false;
  lua_State* L = context->state;
  // Read as it is, past any metatable of the globals, so that no script code runs here; and under
  // protection, as pushing the name may fail.
  std::optional<std::u16string> reason;
  if (luart::Protect(L, [&reason](lua_State* state) {
        lua_pushliteral(state, "LuaNavigatedOut");
        lua_rawget(state, LUA_GLOBALSINDEX);
        const int type = lua_type(state, -1);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) reason = luart::ToUtf16(state, -1);
      }) != 0) {
    lua_pop(L, 1);
    return false;
  }
  if (!reason) return false;
  platform::DebugOutput(
      platform::FormatString(u"orvantamain - event - Event callback after NavigateOut ( rezor = %s )\n", reason->c_str()));
  return true;
}
