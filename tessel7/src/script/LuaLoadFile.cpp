// LuaLoadFile.cpp - script files into states: the cache, the two accepted forms, the traces.
#include "tessel7/script/LuaLoadFile.h"

#include <cstring>
#include <string>
#include <vector>

#include "LuaChunkCache.h"
#include "luart/boundary.h"
#include "luart/loader.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/FileStream.h"
#include "tessel7/foundation/ProblemTally.h"

namespace {

// Turns a path into a loaded chunk in a Lua state. The bytes come from the cache under the
// upper-cased path, or from disk and then into the cache; how they begin chooses between the
// UTF-16 text loader and the precompiled one. A refused file returns false, and a compile error's
// message is taken off the stack first.
constexpr size_t kMaxPath = 259;
constexpr unsigned char kUtf16Mark[2] = {0xFF, 0xFE};
constexpr unsigned char kPrecompiledSignature[8] = {0x1B, 0x00, 'L', 0x00, 'u', 0x00, 'a', 0x00};

// False means only that the file did not open. A zero length or a short read gives true with no
// bytes, which keeps a partial script out of the cache.
bool ReadFile(const char16_t* path, std::vector<uint8_t>* bytes) {
  FileStream stream;
  if (!stream.Initialize(path)) return false;
  const int length = stream.GetLength();
  if (length <= 0) return true;  // empty: refused by the caller
  bytes->resize(static_cast<size_t>(length));
  if (stream.ReadAt(bytes->data(), 0, length) != length) bytes->clear();
  return true;
}

}  // namespace

bool LuaLoadFile(lua_State* L, const char16_t* path) {
  if (!L || !path) return false;
  const size_t length = platform::Length(path);
  if (length > kMaxPath) {
    Debug::Trace(u"External Lua file \"%s\" not found\n", path);
    ProblemTally::Note(ProblemTally::kScriptError, u"script file not found: " + std::u16string(path, length));
    return false;
  }
  // Paths that differ only in case share an entry, while the chunk name keeps the caller's
  // spelling.
  const std::u16string key = platform::ToUpper(std::u16string_view(path, length));
  const uint32_t now = platform::TickCount();

  LuaChunkCache& cache = LuaChunkCache::Instance();
  const std::vector<uint8_t>* bytes = cache.Find(key, now);
  if (!bytes) {
    std::vector<uint8_t> read;
    if (!ReadFile(path, &read)) {
      Debug::Trace(u"External Lua file \"%s\" not found\n", path);
      ProblemTally::Note(ProblemTally::kScriptError, u"script file not found: " + std::u16string(path, length));
      return false;
    }
    if (read.empty()) return false;
    bytes = &cache.Add(key, std::move(read), now);
  }

  const std::string chunkName = "@" + platform::Utf16ToUtf8(std::u16string_view(path, length));
  const uint8_t* data = bytes->data();
  const size_t size = bytes->size();
  int status;
  // The text starts after the two-byte mark, and an odd last byte is dropped: 7 bytes give (7 - 2)
  // / 2 = 2 code units.
  if (size >= 2 && std::memcmp(data, kUtf16Mark, 2) == 0) {
    std::u16string text((size - 2) / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), data + 2, text.size() * 2);
    status = luart::LoadUtf16Text(L, text, chunkName.c_str());
  } else if (size >= 8 && std::memcmp(data, kPrecompiledSignature, 8) == 0) {
    status = luart::LoadScript(L, data, size, chunkName.c_str());
  } else {
    // The bytes stay cached, so the next load is refused without a disk read while the entry
    // lasts.
    Debug::Trace(u"External Lua file \"%s\" is not a valid unicode file type\n", path);
    return false;
  }

  if (status != 0) {
    const std::u16string message = luart::ToUtf16(L, -1).value_or(u"");
    Debug::Trace(u"Lua Compile Error: %s\n", message.c_str());
    lua_pop(L, 1);
    return false;
  }
  return true;
}
