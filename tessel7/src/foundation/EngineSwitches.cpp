// EngineSwitches.cpp - the registry switches, read once per process, and the texture file name.
#include "tessel7/foundation/EngineSwitches.h"

#include <cstdint>

#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/RegistryReaders.h"

namespace {

// A switch cached for the process: -1 until read.
bool ReadSwitch(int32_t* cached, const char16_t* name, const char16_t* onTrace, const char16_t* valueTrace) {
  // Later calls return here without touching the registry or tracing again.
  if (*cached != -1) return *cached != 0;
  uint32_t value = 0;
  const int32_t result =
      ReadRegistryDword(platform::registry::kLocalMachine, u"Software\\Quenro\\Orvanta", name, &value);
  // Any nonzero value counts as on, and a failed read (negative result) is cached as 1, so only a
  // stored 0 turns the switch off.
  if (result == kRegistryRead) {
    *cached = static_cast<int32_t>(value);
  } else if (result < 0) {
    Debug::Trace(onTrace);
    *cached = 1;
  }
  Debug::Trace(valueTrace, *cached != 0 ? u"on" : u"off");
  return *cached != 0;
}

int32_t g_binaryT7 = -1;
int32_t g_textureCompress = -1;

}  // namespace

bool tessel7IsBinaryT7() {
  return ReadSwitch(&g_binaryT7, u"BinaryT7", u"tessel7 - BinaryT7 on\n", u"tessel7 - BinaryT7 = %s\n");
}

Bstrlib::BString tessel7MakeTexturePath(const char16_t* path, const char16_t* extension) {
  Bstrlib::BString result(path);
  // Past this check the text has a last character, which the charAt below relies on.
  if (result.length() == 0) {
    Debug::AssertFailure(u"strDestPath.length() > 0", u".\\src\\tessel7.cpp", 86);
    return Bstrlib::BString();
  }
  // An extension already in the path is kept: "wall" and "wall." with "dds" both give "wall.dds",
  // but "wall.tga" gives "wall.tga.dds".
  if (result.charAt(result.length() - 1) != u'.') result += u'.';
  // TextureCompress is consulted only when BinaryT7 is on; with both on, the caller's extension is
  // ignored.
  if (tessel7IsBinaryT7() &&
      ReadSwitch(&g_textureCompress, u"TextureCompress", u"TextureCompress on\n", u"TextureCompress = %s\n"))
    extension = u"qtc";
  result += extension;
  return result;
}
