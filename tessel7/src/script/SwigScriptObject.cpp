// SwigScriptObject.cpp - pushing engine objects through the binding runtime.
#include "tessel7/script/SwigScriptObject.h"

#include <string>

#include "luart/boundary.h"
#include "luart/globals.h"
#include "luart/guard.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/script/SwigRuntime.h"

namespace ostrim {

void SwigScriptObject::Push(lua_State* L) const {
  if (!life)
    SwigPushObject(L, object, type, owns, nullptr, nullptr);
  else if (!*life)
    lua_pushnil(L);
  else
    SwigPushLiving(L, object, type, owns, life.get());
}

void SwigScriptObject::SetGlobal(lua_State* L, const char16_t* name) const {
  // Pushing the object and its name may fail when no script memory is left: the global is then
  // left as it was, and the failure traced.
  if (luart::Protect(L, [this, name](lua_State* state) {
        Push(state);
        luart::SetGlobal(state, name);
      }) == 0)
    return;
  const std::u16string message = luart::ToUtf16(L, -1).value_or(u"");
  Debug::Trace(u"The global %s could not be set: %s\n", name, message.c_str());
  lua_pop(L, 1);
}

}  // namespace ostrim
