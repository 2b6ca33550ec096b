// Qualcomm.cpp - the QTC loader and the image library's QTC plug-in.
#include "tessel7/render/Qualcomm.h"

#include <GLES/gl.h>

#include <FreeImage.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <vector>

#include "AvailableMemory.h"
#include "platform/process.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/pictures/AtcDecoder.h"
#include "tessel7/pictures/FreeImageLibrary.h"
#include "tessel7/pictures/QtcReader.h"
#include "tessel7/render/TextureBinding.h"
#include "tessel7/render/TextureMemory.h"

namespace Qualcomm {

namespace {

// Turns a QTC file held in memory into a GL texture, and registers a FreeImage plug-in that
// recognises such files by their first four bytes but decodes none. LoadTexture takes the levels
// from QtcReader in order; for each it asks TextureMemory to hold the bytes LevelBytes counts,
// then has UploadLevel send it to the bound texture. DriverHasCompressedFormat decides in both
// helpers whether ATC data goes up as it is or decoded, so the count and the upload agree. Loading
// needs a current GL context. The plug-in's format number reaches the rest of the program through
// g_format.
constexpr GLenum kAtcRgba = 0x8C93;  // ATC with explicit alpha
constexpr GLenum kAtcRgb = 0x8C92;
constexpr uint32_t kMagic = 0x31435451;  // "QTC1" read little-endian

// -1 until InitPlugin stores the number it is given. Atomic because QtcFormat reads it without
// going through the once_flag in RegisterPlugin.
std::atomic<int> g_format{-1};

// Whether the driver takes a compressed format. Probed once with a current context; a probe made
// without one (no GL version string) is not kept.
bool DriverHasCompressedFormat(GLenum format) {
  static bool probed = false;
  static std::vector<GLint> formats;
  // Without a context the list stays empty, the answer is false, and the next call probes again.
  if (!probed && glGetString(GL_VERSION) != nullptr) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    // A negative count, cast to size_t unclamped, would ask for an enormous vector.
    formats.assign(static_cast<size_t>(std::max(count, 0)), 0);
    if (count > 0) glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
    probed = true;
  }
  return std::find(formats.begin(), formats.end(), static_cast<GLint>(format)) != formats.end();
}

// The bytes a level holds once uploaded as UploadLevel uploads it.
size_t LevelBytes(const QtcReader::Level& level) {
  using tessel7::TextureMemory;
  // Mirrors the switch in UploadLevel: a format changed there has to change here, or the bytes
  // held no longer match those uploaded.
  switch (level.type) {
    case QtcReader::kRgba8888:
      return TextureMemory::LevelBytes(level.width, level.height, GL_RGBA, GL_UNSIGNED_BYTE);
    case QtcReader::kRgb888:
      return TextureMemory::LevelBytes(level.width, level.height, GL_RGB, GL_UNSIGNED_BYTE);
    case QtcReader::kRgb565:
      return TextureMemory::LevelBytes(level.width, level.height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    case QtcReader::kRgba4444:
      return TextureMemory::LevelBytes(level.width, level.height, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    case QtcReader::kAtcExplicitAlpha:
    case QtcReader::kAtcRgb: {
      const GLenum format = level.type == QtcReader::kAtcExplicitAlpha ? kAtcRgba : kAtcRgb;
      // ATC data the driver takes keeps its size in the file. Otherwise it is decoded to four
      // bytes a texel, so a 64 x 64 level takes 16384 bytes.
      if (DriverHasCompressedFormat(format)) return level.dataSize;
      return TextureMemory::LevelBytes(level.width, level.height, GL_RGBA, GL_UNSIGNED_BYTE);
    }
  }
  return 0;
}

// Fills mipmap level `index` of the texture bound at the time. GL copies the texels before the
// call returns, so level.data need not outlive it. Failure shows only in glGetError, which
// LoadTexture reads after each level.
void UploadLevel(GLint index, const QtcReader::Level& level) {
  const GLsizei w = level.width;
  const GLsizei h = level.height;
  switch (level.type) {
    case QtcReader::kRgba8888:
      glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data);
      break;
    case QtcReader::kRgb888:
      glTexImage2D(GL_TEXTURE_2D, index, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, level.data);
      break;
    case QtcReader::kRgb565:
      glTexImage2D(GL_TEXTURE_2D, index, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, level.data);
      break;
    case QtcReader::kRgba4444:
      glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, level.data);
      break;
    case QtcReader::kAtcExplicitAlpha:
    case QtcReader::kAtcRgb: {
      const bool explicitAlpha = level.type == QtcReader::kAtcExplicitAlpha;
      const GLenum format = explicitAlpha ? kAtcRgba : kAtcRgb;
      if (DriverHasCompressedFormat(format)) {
        glCompressedTexImage2D(GL_TEXTURE_2D, index, format, w, h, 0, level.dataSize, level.data);
      } else {
        // Both ATC kinds are decoded to RGBA, the opaque one too; explicitAlpha tells the decoder
        // which of the two it is reading.
        std::vector<uint8_t> rgba = AtcDecoder::Decode(explicitAlpha, w, h, level.data);
        glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      }
      break;
    }
  }
}

// The part of a level's side that the source picture covers, in 16.16: 100 over 128 gives 51200,
// which is 0.78125. The product is taken in 64 bits because a source of 32768 would already
// overflow 32. The level must not be 0; LoadTexture checks that first.
ostrim::fixed SourceOverLevel(int32_t source, int32_t level) {
  return ostrim::fixed::FromRaw(static_cast<int32_t>(static_cast<int64_t>(source) * 65536 / level));
}

const char* DLL_CALLCONV Format() { return "QTC"; }
const char* DLL_CALLCONV Description() { return "Qualcomm ATI compressed texture"; }
const char* DLL_CALLCONV Extension() { return "qtc"; }

// Gives FreeImage no bitmap: the texels of a QTC file come through LoadTexture.
FIBITMAP* DLL_CALLCONV Load(FreeImageIO*, fi_handle, int, int, void*) { return nullptr; }

// A short read leaves zeros in the buffer, and no byte of kMagic is zero, so a file under four
// bytes never matches.
BOOL DLL_CALLCONV Validate(FreeImageIO* io, fi_handle handle) {
  uint8_t bytes[4] = {};
  io->read_proc(bytes, 1, 4, handle);
  uint32_t word = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return word == kMagic ? TRUE : FALSE;
}

}  // namespace

// Sets `texture` only on success, but width, height and coordinates may already be written from
// the first level when a later one fails. Every failure after the name is generated deletes it
// again.
bool LoadTexture(const uint8_t* data, size_t length, boost::shared_ptr<TextureResource>& texture, int& width,
                 int& height, RectF& coordinates) {
  QtcReader reader;
  if (!reader.Open(data, length)) return false;

  GLuint name = 0;
  glGenTextures(1, &name);
  CGLESStateMachine::Instance().glEnableTexture(true, 0);
  if (!tessel7::BindTextureChecked(name)) {
    tessel7::TextureMemory::Delete(name);
    return false;
  }
  const int32_t levelCount = reader.LevelCount();
  // A mipmap filter on a texture with a single level would leave it incomplete, and GL would draw
  // as if it had no texture.
  tessel7::SetBoundTextureSampling(GL_REPEAT, levelCount <= 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);

  bool ok = true;
  for (int32_t i = 0; ok && i < levelCount; ++i) {
    QtcReader::Level level;
    const QtcReader::Status status = reader.Next(&level);
    // The first level's size is reported even when its data cannot be used, as long as its header
    // was whole.
    if (i == 0 && status != QtcReader::Status::HeaderTruncated) {
      width = level.width;
      height = level.height;
      if (level.width > 0 && level.height > 0) {
        // A source size of 0 in either direction makes the coordinates span the whole level, 0 to
        // 1.
        const bool sourceSize = reader.SourceWidth() != 0 && reader.SourceHeight() != 0;
        coordinates = RectF(ostrim::fixed(), ostrim::fixed(),
                            sourceSize ? SourceOverLevel(reader.SourceWidth(), level.width) : ostrim::fixed::FromInt(1),
                            sourceSize ? SourceOverLevel(reader.SourceHeight(), level.height) : ostrim::fixed::FromInt(1));
      }
    }
    if (status != QtcReader::Status::Ok) {
      ok = false;
      break;
    }
    // Asked before the upload, so a refused level never reaches the driver. The levels already
    // uploaded go with the name.
    if (!tessel7::TextureMemory::Hold(name, LevelBytes(level))) {
      tessel7::TextureMemory::Delete(name);
      tessel7::UnbindTexture();
      tessel7::TextureMemory::Refused(u"a compressed texture", level.width, level.height);
      return false;
    }
    UploadLevel(i, level);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
      Debug::Trace(u"Qualcomm::LoadTexture %d x %d failed(Err: 0x%X) ( avail %u bytes )\n", level.width,
                   level.height, error, tessel7::AvailableMemory32());
      ok = false;
    }
  }
  if (!ok) {
    tessel7::TextureMemory::Delete(name);
    tessel7::UnbindTexture();
    return false;
  }
  // Only here does the name pass to a TextureResource; until then this function has to delete it
  // itself.
  texture.reset(new TextureResource(name));
  return true;
}

void InitPlugin(Plugin* plugin, int formatId) {
  if (plugin == nullptr) return;
  g_format = formatId;
  plugin->format_proc = Format;
  plugin->description_proc = Description;
  plugin->extension_proc = Extension;
  plugin->load_proc = Load;
  plugin->save_proc = nullptr;
  plugin->validate_proc = Validate;
}

// Safe to call repeatedly: call_once keeps a second call from adding the format again, and later
// calls just return the number stored by the first.
int RegisterPlugin() {
  static std::once_flag once;
  std::call_once(once, [] {
    tessel7::FreeImageLibrary::Get().RegisterLocalPlugin(InitPlugin, "QTC", "Qualcomm ATI compressed texture", "qtc",
                                                         nullptr);
  });
  return g_format;
}

int QtcFormat() { return g_format; }

}  // namespace Qualcomm
