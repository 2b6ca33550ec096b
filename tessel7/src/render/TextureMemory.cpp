// TextureMemory.cpp - the bytes each texture name holds, and their hand-back at its deletion.
#include "tessel7/render/TextureMemory.h"

#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "luart/ceiling.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/ProblemTally.h"

namespace tessel7 {
namespace {

std::unordered_map<GLuint, size_t>& Held() {
  static auto* held = new std::unordered_map<GLuint, size_t>();  // never destroyed: textures may go at exit
  return *held;
}

size_t g_heldBytes = 0;
uint64_t g_refusals = 0;

size_t TexelBytes(GLenum format, GLenum type) {
  if (type != GL_UNSIGNED_BYTE) return 2;  // the packed 16-bit types
  switch (format) {
    case GL_RGBA:
      return 4;
    case GL_RGB:
      return 3;
    case GL_LUMINANCE_ALPHA:
      return 2;
    default:
      return 1;
  }
}

}  // namespace

size_t TextureMemory::LevelBytes(int width, int height, GLenum format, GLenum type) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<size_t>(width) * static_cast<size_t>(height) * TexelBytes(format, type);
}

bool TextureMemory::Hold(GLuint name, size_t bytes) {
  // The name's record first: when the process has no memory for it, nothing is taken yet.
  std::pair<std::unordered_map<GLuint, size_t>::iterator, bool> record;
  try {
    record = Held().try_emplace(name, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!luart::Hold(bytes)) {
    if (record.second) Held().erase(record.first);
    return false;
  }
  record.first->second += bytes;
  g_heldBytes += bytes;
  return true;
}

void TextureMemory::Delete(GLuint name) {
  if (const auto held = Held().find(name); held != Held().end()) {
    luart::Release(held->second);
    g_heldBytes -= held->second;
    Held().erase(held);
  }
  glDeleteTextures(1, &name);
}

void TextureMemory::Refused(const char16_t* what, int width, int height) {
  ++g_refusals;
  const std::u16string name = platform::FormatString(u"a texture of %dx%d for %s", width, height, what);
  Debug::Trace(u"Not enough memory: %s would pass the memory limit; it is not made\n", name.c_str());
  ProblemTally::Note(ProblemTally::kRefusedForMemory, name);
  if (luart::Refusing()) throw std::bad_alloc();
}

uint64_t TextureMemory::Refusals() { return g_refusals; }

}  // namespace tessel7
