// Tessel7Module.cpp - the engine's script module and its exported entry points.
// luaopen_tessel7 opens it in a state (the platform calls it for every scene state); the binding
// tables of the bind_*.cpp files fill it as the library loads. SwigPushNewObject_tessel7 lets the
// host and other modules push engine objects as typed script objects. Opening the module also tells
// the script runtime how to name the engine's objects in its messages.
#include "Tessel7Module.h"

#include "luart/limits.h"
#include "platform/text.h"
#include "tessel7/bindings/luaopen_tessel7.h"
#include "tessel7/bindings/SwigReference.h"
#include "tessel7/scene/Asset.h"

namespace {

// An asset as its type and instance name ("GLESSprite2D 'Ball'", "a GLESSprite2D" without a
// name): the type its scene file gave it, or, for one a script made, its class; "" for any other
// value.
std::string DescribeAsset(lua_State* L, int index) {
  void* pointer = nullptr;
  if (lua_type(L, index) != LUA_TUSERDATA || !tessel7::Asset::s_pvSwigType ||
      SwigConvertPointer(L, index, &pointer, tessel7::Asset::s_pvSwigType, 0) != 0 || !pointer)
    return std::string();
  const auto* asset = static_cast<tessel7::Asset*>(pointer);
  const Bstrlib::BString name = asset->GetInstanceName();
  std::string type = platform::Utf16ToUtf8(asset->GetTypeName());
  const SwigObject* handle = SwigObjectAt(L, index);
  if (type == "Asset" && handle && handle->type && handle->type->classRecord)
    type = platform::Utf16ToUtf8(handle->type->classRecord->name);
  if (name.length() == 0) return "a " + type;
  return type + " '" + platform::Utf16ToUtf8(std::u16string_view(name.CStr(), name.length())) + "'";
}

}  // namespace

SwigModuleTable& Tessel7Module() {
  static SwigModuleTable module;
  return module;
}

std::string Tessel7ScriptReference() {
  lua_State* L = luaL_newstate();
  if (!L) return std::string();
  luaopen_tessel7(L);
  std::string reference = SwigReference::Write(
      Tessel7Module(), "The script module \"tessel7\"",
      "Every scene script state has this module open: its classes, module functions and constants are\n"
      "globals. This file is written from the module's binding tables by the build (`cmake --build build\n"
      "--target script-api-reference`); a test fails when it differs from what the module holds. "
      "[scripting.md](scripting.md)\nsays how scripts use it and what the words below mean.\n");
  lua_close(L);
  return reference;
}

extern "C" {

TESSEL7_API int luaopen_tessel7(lua_State* L) {
  luart::SetValueDescriber(DescribeAsset);
  return Tessel7Module().Open(L);
}

TESSEL7_API SwigObject* SwigPushNewObject_tessel7(lua_State* L, void* pointer, SwigTypeInfo* type, int own) {
  return SwigPushObject(L, pointer, type, own, nullptr, nullptr);
}

}  // extern "C"
