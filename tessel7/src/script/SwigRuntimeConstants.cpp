// SwigRuntimeConstants.cpp - the binding runtime's constants: a module's table of constants
// (numbers, strings, characters, objects and packed values) set into the table it installs.
#include "tessel7/script/SwigRuntime.h"

#include <string_view>

#include "luart/boundary.h"
#include "tessel7/foundation/fixed.h"

// Expects the target table on top of the stack and leaves it there. Its index is taken once, since
// each name and value pushed would shift a relative one. A null list installs nothing.
void SwigInstallConstants(lua_State* L, const SwigConstant* constants) {
  const int table = lua_gettop(L);
  for (const SwigConstant* c = constants; c && c->kind != kSwigEnd; ++c) {
    luart::PushUtf16(L, c->name);
    switch (c->kind) {
      case kSwigInteger:
        lua_pushnumber(L, c->intValue);
        break;
      case kSwigFloat:
        luart::PushFixed(L, ostrim::FixedFromFloat(static_cast<float>(c->doubleValue)).raw());
        break;
      case kSwigString:
        luart::PushUtf16(L, static_cast<const char16_t*>(c->pointerValue));
        break;
      case kSwigPointer:
        // The handle does not own the object, so collecting it never deletes the constant. A null
        // pointer or type pushes nil.
        SwigPushObject(L, const_cast<void*>(c->pointerValue), c->type ? *c->type : nullptr, 0, nullptr, nullptr);
        break;
      case kSwigPacked:
        // For a packed value intValue is its length in bytes.
        SwigPushValueCopy(L, c->pointerValue, c->intValue, c->type ? *c->type : nullptr);
        break;
      case kSwigCharacter: {
        // Keeps the low 16 bits: 0x10041 gives 0x0041, "A".
        const char16_t character = static_cast<char16_t>(c->intValue & 0xFFFF);
        luart::PushUtf16(L, std::u16string_view(&character, 1));
        break;
      }
      default:
        // The raw set below needs a value above the name; nil leaves that name absent from the
        // table.
        lua_pushnil(L);
        break;
    }
    lua_rawset(L, table);
  }
}
