// Image.cpp - loading by content through the header checks, decoding through FreeImage (and libpng
// for a texture alone), the edits, the dithered 16-bit uploads, the deferred QTC uploads and the
// screen capture.
#include "tessel7/render/Image.h"

#include <GLES/gl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "AvailableMemory.h"
#include "luart/ceiling.h"
#include "luart/fastheap.h"
#include "platform/egl.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/pictures/BilinearResampler.h"
#include "tessel7/pictures/FreeImageLibrary.h"
#include "tessel7/pictures/PictureFile.h"
#include "tessel7/pictures/PictureHeader.h"
#include "tessel7/pictures/PixelRows.h"
#include "tessel7/pictures/PngPicture.h"
#include "tessel7/pictures/Stretch.h"
#include "tessel7/pictures/TexelPacking.h"
#include "tessel7/render/CompressedTextureCache.h"
#include "tessel7/render/Qualcomm.h"
#include "tessel7/render/TextureBinding.h"
#include "tessel7/render/TextureMemory.h"
#include "tessel7/scene/Movie.h"

using Bstrlib::BString;

namespace tessel7 {

namespace {

// The image library, loaded on its first call.
const FreeImageLibrary& FreeImage() { return FreeImageLibrary::Get(); }

constexpr unsigned kMask565[3] = {0xF800, 0x07E0, 0x001F};
constexpr unsigned kMask555[3] = {0x7C00, 0x03E0, 0x001F};
constexpr uint16_t kFramebufferRgb555 = 2;

struct BitmapDeleter {
  void operator()(FIBITMAP* bitmap) const { FreeImage().Unload(bitmap); }
};
using OwnedBitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

struct StreamCloser {
  void operator()(FIMEMORY* stream) const { FreeImage().CloseMemory(stream); }
};
using OwnedStream = std::unique_ptr<FIMEMORY, StreamCloser>;

// Bitmaps the image library made while it ran short of memory (see Made), kept for the life of the
// process, as many as the table holds (past that they are left where they are). There are only as
// many as the times the process ran out of memory inside the library.
std::array<std::atomic<FIBITMAP*>, 64> g_setAside;
std::atomic<size_t> g_setAsideCount{0};

void SetAside(FIBITMAP* bitmap) {
  if (bitmap == nullptr) return;
  const size_t slot = g_setAsideCount.fetch_add(1, std::memory_order_relaxed);
  if (slot < g_setAside.size()) g_setAside[slot].store(bitmap, std::memory_order_relaxed);
}

// The bitmap `make` makes through the image library; std::bad_alloc when the counted heap could not
// meet one of the requests made on the way. The library goes on when its own nothrow `new` fails
// and may hand back a bitmap that looks whole (pixels, sizes, bits) but that its Unload can't take
// apart (a table of the bitmap's header was never made, and Unload reads it): nothing of the
// library's public calls tells such a bitmap from a whole one, so any shortage during the call
// makes its bitmap one that is never used nor unloaded, only set aside, and the call fails as any
// refused request does.
template <class Make>
FIBITMAP* Made(Make make) {
  const size_t refusedBefore = luart::RefusedRequests();
  FIBITMAP* bitmap = make();
  if (luart::RefusedRequests() != refusedBefore) {
    SetAside(bitmap);
    throw std::bad_alloc();
  }
  return bitmap;
}

bool IsUIThread() { return platform::CurrentThreadId() == Movie::g_dwThreadId; }

bool Is565(FIBITMAP* bitmap) {
  return FreeImage().GetBPP(bitmap) == 16 && FreeImage().GetRedMask(bitmap) == kMask565[0] &&
         FreeImage().GetGreenMask(bitmap) == kMask565[1] && FreeImage().GetBlueMask(bitmap) == kMask565[2];
}

// A bitmap's size and the texture sides that hold it.
struct TextureFit {
  explicit TextureFit(FIBITMAP* bitmap)
      : width(static_cast<int>(FreeImage().GetWidth(bitmap))),
        height(static_cast<int>(FreeImage().GetHeight(bitmap))),
        tw(Image::TextureSide(width)),
        th(Image::TextureSide(height)) {}
  // Whether the bitmap has texture size already.
  bool Exact() const { return tw == width && th == height; }

  int width;
  int height;
  int tw;
  int th;
};

// The bitmap to pack or upload, at texture size: `*working` is the bitmap itself when it has that
// size, else a bilinear copy held by `copy` (24- and 32-bit bitmaps through the engine's own
// resampler, which gives FreeImage's bilinear filter faster). False when the copy can't be made.
bool ToTextureSize(FIBITMAP** working, OwnedBitmap& copy) {
  const TextureFit fit(*working);
  if (fit.Exact()) return true;
  copy.reset(Made([&] {
    return BilinearResampler::Takes(*working) ? BilinearResampler::Rescale(*working, fit.tw, fit.th)
                                              : FreeImage().Rescale(*working, fit.tw, fit.th, FILTER_BILINEAR);
  }));
  *working = copy.get();
  return copy != nullptr;
}

// A working bitmap of 24 or 32 bits: as it is, else converted (32 bits when it has transparency).
bool ToPackingDepth(FIBITMAP** working, OwnedBitmap& copy) {
  const unsigned bpp = FreeImage().GetBPP(*working);
  if (bpp == 24 || bpp == 32) return true;
  OwnedBitmap converted(Made([&] {
    return FreeImage().IsTransparent(*working) ? FreeImage().ConvertTo32Bits(*working)
                                               : FreeImage().ConvertTo24Bits(*working);
  }));
  copy = std::move(converted);
  *working = copy.get();
  return copy != nullptr;
}

// The texels of a bitmap at texture size as its texture takes them, its first scanline the
// picture's top row: a 5-6-5 bitmap as it is, unless `pack` (or when it can't be copied); everything
// else, and a 5-6-5 bitmap with `pack`, packed to 16 bits with the dither. `*asItIs` tells which.
// Null when they can't be made.
OwnedBitmap TexelsOf(FIBITMAP* bitmap, bool pack, unsigned* format, unsigned* type, bool* asItIs) {
  *asItIs = false;
  FIBITMAP* working = bitmap;
  OwnedBitmap copy;
  if (!ToTextureSize(&working, copy)) return nullptr;
  if (!pack && Is565(working)) {
    // The working bitmap, not the image's own: only texture-sized bitmaps are uploaded.
    OwnedBitmap clone(Made([&] { return FreeImage().Clone(working); }));
    if (!clone) {
      Debug::Trace(u"[Orvanta][Warning] GetTexture RGB565 FreeImage_Clone failed\n");
    } else if (!FreeImage().FlipVertical(clone.get())) {
      Debug::Trace(u"[Orvanta][Warning] GetTexture RGB565 FreeImage_FlipVertical failed\n");
    } else {
      *format = GL_RGB;
      *type = GL_UNSIGNED_SHORT_5_6_5;
      *asItIs = true;
      return clone;
    }
    Debug::Trace(u"[Orvanta][Warning] GetTexture continue use 24/32bits try to create texture\n");
  }
  if (!ToPackingDepth(&working, copy)) return nullptr;
  const bool alpha = FreeImage().GetBPP(working) == 32;
  *format = alpha ? GL_RGBA : GL_RGB;
  *type = alpha ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_SHORT_5_6_5;
  return OwnedBitmap(Made([&] { return TexelPacking::PackDithered(working); }));
}

// A decoded picture's texels as UploadBitmap makes them from the same pixels: scaled to texture size
// with the same filter, packed with the same dither, each row starting on 4 bytes as GL unpacks them
// by default.
Image::Texels PackPicture(PixelRows rows) {
  Image::Texels texels;
  texels.width = Image::TextureSide(rows.width);
  texels.height = Image::TextureSide(rows.height);
  std::vector<uint8_t> scaled;
  if (texels.width != rows.width || texels.height != rows.height) {
    scaled.resize(static_cast<size_t>(texels.width) * static_cast<size_t>(texels.height) *
                  static_cast<size_t>(rows.bytesPerPixel));
    const PixelRows target{scaled.data(), static_cast<ptrdiff_t>(texels.width) * rows.bytesPerPixel, texels.width,
                           texels.height, rows.bytesPerPixel};
    BilinearResampler::Resample(rows, target);
    rows = target;
  }
  texels.pitch = (texels.width + 1) & ~1;
  texels.data.resize(static_cast<size_t>(texels.pitch) * static_cast<size_t>(texels.height));
  TexelPacking::PackDithered(rows, texels.data.data(), static_cast<size_t>(texels.pitch));
  const bool alpha = rows.bytesPerPixel == 4;
  texels.format = alpha ? GL_RGBA : GL_RGB;
  texels.type = alpha ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_SHORT_5_6_5;
  return texels;
}

// Load flags for a JPEG that only becomes a texture. FreeImage's JPEG reader takes a size hint in
// the upper 16 bits of its flags and decodes at 1/2, 1/4 or 1/8 (libjpeg's DCT scaling) when the
// larger side is at least 2, 4 or 8 times the hint. The hint asks for the scale the picture's
// bound was reckoned at (PictureHeader::JpegTextureScale), the smallest that still gives both
// texture sides, so the bilinear reduction to texture size starts from fewer pixels.
int JpegTextureLoadFlags(uint32_t width, uint32_t height) {
  const uint32_t scale = PictureHeader::JpegTextureScale(width, height);
  if (scale == 1) return JPEG_DEFAULT;
  return JPEG_DEFAULT | static_cast<int>(std::max(width, height) / scale) << 16;
}

// The image library's number of one of the formats it decodes for the engine.
FREE_IMAGE_FORMAT LibraryFormat(PictureHeader::Format format) {
  switch (format) {
    case PictureHeader::Format::Png: return FIF_PNG;
    case PictureHeader::Format::Jpeg: return FIF_JPEG;
    case PictureHeader::Format::Gif: return FIF_GIF;
    case PictureHeader::Format::Bmp: return FIF_BMP;
    case PictureHeader::Format::Ico: return FIF_ICO;
    case PictureHeader::Format::Dds: return FIF_DDS;
    default: return FIF_UNKNOWN;
  }
}

}  // namespace

SwigTypeInfo* Image::s_pvSwigType = nullptr;

Image::Image() : Image(true) {}

Image::Image(bool keepTexture)
    : m_keepTexture(keepTexture),
      m_textureCoords(ostrim::fixed(), ostrim::fixed(), ostrim::fixed::FromInt(1), ostrim::fixed::FromInt(1)) {}

Image::~Image() { Clear(); }

int Image::NextPowerTwo(int n) { return pictures::NextPowerTwo(n); }

int Image::TextureSide(int n) { return pictures::TextureSide(n); }

void Image::Clear() {
  SetBitmap(nullptr);
  m_picture.reset();
  m_canModify = false;
  m_fitTextureFormat = false;
  m_internalFormat = 0;
  m_format = 0;
  m_type = 0;
  m_compressed = false;
  m_texture.reset();
  m_deferredPath = BString();
  fast_free(m_deferredData);
  m_deferredData = nullptr;
  m_deferredSize = 0;
}

void Image::KeepTexture(bool keep) {
  m_keepTexture = keep;
  if (!keep) m_texture.reset();
}

void Image::SetBitmap(FIBITMAP* bitmap) {
  if (m_bitmap != nullptr) FreeImage().Unload(m_bitmap);
  luart::Release(m_bitmapBytes);
  m_bitmap = bitmap;
  m_bitmapBytes = bitmap != nullptr ? static_cast<size_t>(FreeImage().GetPitch(bitmap)) * FreeImage().GetHeight(bitmap) : 0;
  luart::HoldAnyway(m_bitmapBytes);
}

void Image::ReplaceBitmap(FIBITMAP* bitmap) {
  SetBitmap(bitmap);
  m_texture.reset();
}

bool Image::Affords(uint64_t bytes) {
  if (bytes <= SIZE_MAX && luart::Fits(static_cast<size_t>(bytes))) return true;
  m_problem = "not enough memory: it would take the scene past the memory limit";
  m_refusedForMemory = true;
  if (luart::Refusing()) throw std::bad_alloc();
  return false;
}

// ---- loading ------------------------------------------------------------------------------------

bool Image::LoadFile(const BString& path) {
  m_problem.clear();
  m_refusedForMemory = false;
  m_loadBytes = 0;
  // The content decides the format, whatever the name says: the head first, so a file that it
  // already refuses is not read further.
  uint64_t fileBytes = 0;
  std::optional<std::vector<uint8_t>> bytes = PictureFile::Read(path.View(), m_textureOnly, &fileBytes);
  if (!bytes) {
    Debug::Trace(u"[Orvanta] Image::LoadFile FileStream Initialize failed path %s\n", path.CStr());
    m_problem = "the file can't be read";
    return false;
  }
  m_loadBytes = bytes->size();
  PictureHeader header;  // the file, held whole while it decodes, counts in its bound
  if (header.Read(bytes->data(), bytes->size(), m_textureOnly, fileBytes) == PictureHeader::Status::Unknown) {
    Debug::Trace(u"LoadFile(%s) with unknown format: %hs\n", path.CStr(), header.problem.c_str());
    m_problem = header.problem;
    return false;
  }
  Clear();

  if (header.format == PictureHeader::Format::Qtc) {
    m_loadBytes = fileBytes;
    if (IsUIThread()) {
      if (!CompressedTextureCache::Instance().LoadTexture(path.CStr(), m_texture, m_width, m_height,
                                                          m_textureCoords)) {
        m_problem = "a QTC texture that its loader refused";
        return false;
      }
      return m_texture != nullptr;
    }
    Debug::Trace(u"[Orvanta] Load texture in difference thread\n");
    m_compressed = true;
    m_deferredPath = path;
    return true;
  }

  if (!m_warningsDisabled && !IsUIThread()) Debug::Trace(u"[Orvanta] LoadFile(Image) is in difference thread\n");
  Decode(header, bytes->data(), bytes->size(), path.CStr());
  m_canModify = m_bitmap != nullptr;
  return m_bitmap != nullptr || m_picture;
}

bool Image::Decode(const PictureHeader& header, const uint8_t* data, size_t length, const char16_t* name) {
  if (header.status != PictureHeader::Status::Ok) {
    Debug::Trace(u"[Orvanta] Image: %s refused: %hs\n", name, header.problem.c_str());
    m_problem = header.problem;
    return false;
  }
  if (!Affords(header.bytes)) {
    Debug::Trace(u"[Orvanta] Image: %s: %hs\n", name, m_problem.c_str());
    return false;
  }
  m_loadBytes = std::max<uint64_t>(m_loadBytes, header.bytes);
  try {
    std::vector<uint8_t> shown;  // the part of the file the decoders are shown, when not all of it
    if (!header.shown.empty()) {
      shown = Joined(data, header.shown);
      data = shown.data();
      length = shown.size();
    }
    if (m_textureOnly && header.format == PictureHeader::Format::Png) {
      auto picture = std::make_unique<PngPicture>();
      if (picture->Decode(data, length)) {
        m_picture = std::move(picture);
        return true;
      }
    }
    if (length <= std::numeric_limits<DWORD>::max()) {
      const OwnedStream stream(FreeImage().OpenMemory(const_cast<uint8_t*>(data), static_cast<DWORD>(length)));
      if (stream != nullptr) {
        const int flags = m_textureOnly && header.format == PictureHeader::Format::Jpeg
                              ? JpegTextureLoadFlags(header.width, header.height)
                              : 0;
        SetBitmap(Made([&] { return FreeImage().LoadFromMemory(LibraryFormat(header.format), stream.get(), flags); }));
      }
    }
  } catch (const std::bad_alloc&) {
    Debug::Trace(u"[Orvanta] Image: %s: std::bad_alloc caught\n", name);
    m_problem = "not enough memory to decode it";
    m_refusedForMemory = true;
    return false;
  } catch (...) {
    Debug::Trace(u"[Orvanta] Image: %s: exception caught\n", name);
  }
  if (m_bitmap == nullptr) {
    m_problem = std::string("a ") + PictureHeader::Name(header.format) + " that its decoder could not decode";
    Debug::Trace(u"[Orvanta] Image: %s: %hs\n", name, m_problem.c_str());
  }
  return m_bitmap != nullptr;
}

bool Image::LoadMemory(unsigned char* data, unsigned long length) {
  if (data == nullptr || length == 0) return false;
  m_problem.clear();
  m_refusedForMemory = false;
  m_loadBytes = 0;
  PictureHeader header;
  if (header.Read(data, length, m_textureOnly) == PictureHeader::Status::Unknown) {
    Debug::Trace(u"[Orvanta] Image::LoadMemory: %hs\n", header.problem.c_str());
    m_problem = header.problem;
    return false;
  }
  Clear();
  if (header.format == PictureHeader::Format::Qtc) return LoadCompressed(data, length);
  if (!m_warningsDisabled && !IsUIThread()) Debug::Trace(u"[Orvanta] LoadMemory(Image) is in difference thread\n");
  Decode(header, data, length, u"a picture in memory");
  m_canModify = !m_picture;
  return m_bitmap != nullptr || m_picture;
}

bool Image::LoadCompressed(const uint8_t* data, size_t length) {
  m_compressed = true;
  if (IsUIThread()) return Qualcomm::LoadTexture(data, length, m_texture, m_width, m_height, m_textureCoords);
  Debug::Trace(u"[Orvanta] Load texture in difference thread\n");
  m_deferredData = static_cast<unsigned char*>(fast_malloc(length));
  if (m_deferredData == nullptr) return false;
  std::memcpy(m_deferredData, data, length);
  m_deferredSize = length;
  return true;
}

bool Image::LoadMemory(unsigned char* pixels, int width, int height, int bitsPerPixel) {
  if (pixels == nullptr || width <= 0 || height <= 0 || bitsPerPixel <= 0) return false;
  if (PictureHeader::BitmapBytes(width, height, bitsPerPixel) > PictureHeader::kMaxBytes) return false;
  Clear();
  if (!Affords(PictureHeader::BitmapBytes(width, height, bitsPerPixel))) return false;
  SetBitmap(Made([&] { return FreeImage().AllocateT(FIT_BITMAP, width, height, bitsPerPixel, 0, 0, 0); }));
  if (m_bitmap == nullptr) return false;
  const size_t pitch = ((static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 7) / 8 + 3) & ~size_t{3};
  std::memcpy(FreeImage().GetBits(m_bitmap), pixels, pitch * static_cast<size_t>(height));
  m_canModify = true;
  return true;
}

bool Image::SaveMemory(unsigned char** out, unsigned long* length, ImageType type) {
  if (m_bitmap == nullptr || out == nullptr || length == nullptr) return false;
  FIBITMAP* source = m_bitmap;
  OwnedBitmap converted;
  if (type == FIF_JPEG) {
    const unsigned bpp = FreeImage().GetBPP(m_bitmap);
    const FREE_IMAGE_COLOR_TYPE colours = FreeImage().GetColorType(m_bitmap);
    const bool asItIs =
        bpp == 24 || (bpp == 8 && (colours == FIC_MINISWHITE || colours == FIC_MINISBLACK || colours == FIC_PALETTE));
    if (!asItIs) {
      converted.reset(Made([&] { return FreeImage().ConvertTo24Bits(m_bitmap); }));
      if (!converted) {
        Debug::Trace(u"Image::SaveMemory FreeImage_ConvertTo24Bits failed");
        return false;
      }
      source = converted.get();
    }
  }
  FIMEMORY* stream = FreeImage().OpenMemory(nullptr, 0);
  if (stream == nullptr) return false;
  FreeImage().SaveToMemory(static_cast<FREE_IMAGE_FORMAT>(type), source, stream, 0);
  *length = static_cast<unsigned long>(FreeImage().TellMemory(stream));
  *out = nullptr;
  if (*length != 0) {
    FreeImage().SeekMemory(stream, 0, SEEK_SET);
    *out = static_cast<unsigned char*>(fast_malloc(*length));
    if (*out == nullptr) {
      *length = 0;
    } else {
      FreeImage().ReadMemory(*out, 1, static_cast<unsigned>(*length), stream);
    }
  }
  FreeImage().CloseMemory(stream);
  return *length != 0;
}

// ---- sizes --------------------------------------------------------------------------------------

int Image::GetDepth() const {
  if (m_bitmap != nullptr) return static_cast<int>(FreeImage().GetBPP(m_bitmap));
  return m_picture ? 8 * m_picture->BytesPerPixel() : 0;
}

void Image::UploadDeferredTexture() {
  if (!m_compressed || m_texture || !IsUIThread()) return;
  boost::shared_ptr<TextureResource> texture;
  GetTexture(texture);
}

int Image::GetWidth() {
  if (m_bitmap != nullptr) return static_cast<int>(FreeImage().GetWidth(m_bitmap));
  if (m_picture) return m_picture->Width();
  UploadDeferredTexture();
  return m_width;
}

int Image::GetHeight() {
  if (m_bitmap != nullptr) return static_cast<int>(FreeImage().GetHeight(m_bitmap));
  if (m_picture) return m_picture->Height();
  UploadDeferredTexture();
  return m_height;
}

RectF Image::GetTextureCoords() {
  UploadDeferredTexture();
  return m_textureCoords;
}

// ---- edits --------------------------------------------------------------------------------------

bool Image::FlipHorizontal() {
  if (!m_canModify || m_bitmap == nullptr) return false;
  m_texture.reset();
  return FreeImage().FlipHorizontal(m_bitmap) == TRUE;
}

bool Image::FlipVertical() {
  if (!m_canModify || m_bitmap == nullptr) return false;
  m_texture.reset();
  return FreeImage().FlipVertical(m_bitmap) == TRUE;
}

bool Image::Rescale(int width, int height, ScaleFilter filter) {
  if (!m_canModify || m_bitmap == nullptr) return false;
  if (filter < Box || filter > Lanczos3) return false;  // a filter the library does not have
  // A size asked for by a script is held to the bound of a decoded picture.
  if (width <= 0 || height <= 0 ||
      PictureHeader::BitmapBytes(width, height, FreeImage().GetBPP(m_bitmap)) > PictureHeader::kMaxBytes) {
    return false;
  }
  if (!Affords(PictureHeader::BitmapBytes(width, height, FreeImage().GetBPP(m_bitmap)))) return false;
  FIBITMAP* scaled =
      Made([&] { return FreeImage().Rescale(m_bitmap, width, height, static_cast<FREE_IMAGE_FILTER>(filter)); });
  if (scaled == nullptr) return false;
  ReplaceBitmap(scaled);
  return true;
}

bool Image::Rescale(int size, ScaleFilter filter) {
  if (!m_canModify || m_bitmap == nullptr) return false;
  if (size > 0 && !Affords(PictureHeader::BitmapBytes(size, size, FreeImage().GetBPP(m_bitmap)))) return false;
  FIBITMAP* scaled = Made([&] { return FreeImage().MakeThumbnail(m_bitmap, size, filter); });
  if (scaled == nullptr) return false;
  ReplaceBitmap(scaled);
  return true;
}

bool Image::Crop(int left, int top, int right, int bottom) {
  if (!m_canModify || m_bitmap == nullptr) return false;
  if (right > left && bottom > top &&
      !Affords(PictureHeader::BitmapBytes(static_cast<uint64_t>(right) - left, static_cast<uint64_t>(bottom) - top,
                                          FreeImage().GetBPP(m_bitmap))))
    return false;
  FIBITMAP* cropped = Made([&] { return FreeImage().Copy(m_bitmap, left, top, right, bottom); });
  if (cropped == nullptr) return false;
  ReplaceBitmap(cropped);
  return true;
}

bool Image::ResizeForTexture() {
  if (m_bitmap == nullptr) return false;
  const TextureFit fit(m_bitmap);
  if (fit.Exact()) return true;
  if (!Affords(PictureHeader::BitmapBytes(fit.tw, fit.th, FreeImage().GetBPP(m_bitmap)))) return false;
  // The canvas keeps the bitmap's colour masks, so 16-bit texels keep their meaning.
  OwnedBitmap canvas(Made([&] {
    return FreeImage().AllocateT(FIT_BITMAP, fit.tw, fit.th, static_cast<int>(FreeImage().GetBPP(m_bitmap)),
                                 FreeImage().GetRedMask(m_bitmap), FreeImage().GetGreenMask(m_bitmap),
                                 FreeImage().GetBlueMask(m_bitmap));
  }));
  if (!canvas) return false;
  RGBQUAD* oldPalette = FreeImage().GetPalette(m_bitmap);
  RGBQUAD* newPalette = FreeImage().GetPalette(canvas.get());
  if (oldPalette != nullptr && newPalette != nullptr) {
    std::memcpy(newPalette, oldPalette, 4 * static_cast<size_t>(FreeImage().GetColorsUsed(m_bitmap)));
  }
  if (!FreeImage().Paste(canvas.get(), m_bitmap, 0, 0, 256)) return false;
  m_textureCoords.width = ostrim::FixedFromFloat(static_cast<float>(fit.width) / static_cast<float>(fit.tw));
  m_textureCoords.height = ostrim::FixedFromFloat(static_cast<float>(fit.height) / static_cast<float>(fit.th));
  ReplaceBitmap(canvas.release());
  return true;
}

bool Image::RescaleForTexture() {
  if (m_bitmap == nullptr) return false;
  const TextureFit fit(m_bitmap);
  return fit.Exact() || Rescale(fit.tw, fit.th, Bilinear);
}

bool Image::ConvertToFitTextureFormat() {
  if (!m_canModify || m_bitmap == nullptr) return false;
  FIBITMAP* working = m_bitmap;
  OwnedBitmap copy;
  if (!ToTextureSize(&working, copy) || !ToPackingDepth(&working, copy)) return false;
  const bool alpha = FreeImage().GetBPP(working) == 32;
  FIBITMAP* packed = Made([&] { return TexelPacking::PackDithered(working); });
  copy.reset();
  const bool result = packed != nullptr;
  if (result) {
    m_internalFormat = alpha ? GL_RGBA : GL_RGB;
    m_format = alpha ? GL_RGBA : GL_RGB;
    m_type = alpha ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_SHORT_5_6_5;
  } else {
    Debug::AssertFailure(u"pDstImage", u".\\src\\Image", 1255);
  }
  SetBitmap(packed);
  m_canModify = !result;
  m_fitTextureFormat = result;
  return result;
}

// ---- textures -----------------------------------------------------------------------------------

bool Image::HandOut(boost::shared_ptr<TextureResource>& out) {
  out = m_texture;
  if (!m_keepTexture) m_texture.reset();
  return true;
}

bool Image::GetTexture(boost::shared_ptr<TextureResource>& out) {
  const bool uiThread = IsUIThread();
  if (!uiThread) Debug::Trace(u"[Orvanta][Error] GetTexture isn't in UI Thread\n");
  if (m_texture) return HandOut(out);

  if (m_compressed) {
    // A deferred upload waits for the UI thread, which owns the GL context.
    if (!uiThread) return false;
    bool loaded;
    if (m_deferredPath.length() == 0) {
      if (m_deferredData == nullptr) return false;
      loaded = Qualcomm::LoadTexture(m_deferredData, m_deferredSize, m_texture, m_width, m_height, m_textureCoords);
      fast_free(m_deferredData);
      m_deferredData = nullptr;
      m_deferredSize = 0;
    } else {
      loaded = CompressedTextureCache::Instance().LoadTexture(m_deferredPath.CStr(), m_texture, m_width, m_height,
                                                              m_textureCoords);
    }
    if (!loaded || !m_texture) {
      m_texture.reset();
      return false;
    }
    return HandOut(out);
  }

  if (m_bitmap == nullptr && !m_picture) return false;
  if (m_fitTextureFormat) {
    // Packed texels are no picture any more: a failed upload can't start again from them.
    if (!CreateTexture(m_internalFormat, m_format, m_type, m_bitmap, m_texture)) return false;
    return HandOut(out);
  }
  const bool uploaded = m_picture ? UploadPicture() : UploadBitmap();
  out = m_texture;
  if (!m_keepTexture) m_texture.reset();
  return uploaded;
}

// The bitmap at texture size into the image's texture: 5-6-5 pictures as they are, everything else
// through the dithered packing, as a 5-6-5 picture is too when GL refuses it as it is.
bool Image::UploadBitmap() {
  unsigned format = 0, type = 0;
  bool asItIs = false;
  OwnedBitmap texels = TexelsOf(m_bitmap, false, &format, &type, &asItIs);
  if (!texels) return false;
  if (CreateTexture(static_cast<int>(format), format, type, texels.get(), m_texture)) return true;
  if (!asItIs) return false;
  Debug::Trace(u"[Orvanta][Warning] GetTexture continue use 24/32bits try to create texture\n");
  texels = TexelsOf(m_bitmap, true, &format, &type, &asItIs);
  return texels && CreateTexture(static_cast<int>(format), format, type, texels.get(), m_texture);
}

bool Image::GetTexels(Texels& out) {
  if (m_picture) {
    out = PackPicture(m_picture->Rows());
    return true;
  }
  if (m_bitmap == nullptr) return false;
  OwnedBitmap texels;
  if (m_fitTextureFormat) {
    texels.reset(Made([&] { return FreeImage().Clone(m_bitmap); }));
    out.format = m_format;
    out.type = m_type;
  } else {
    bool asItIs = false;
    texels = TexelsOf(m_bitmap, false, &out.format, &out.type, &asItIs);
  }
  if (!texels || FreeImage().GetBPP(texels.get()) != 16) return false;
  out.width = out.pitch = static_cast<int>(FreeImage().GetWidth(texels.get()));
  out.height = static_cast<int>(FreeImage().GetHeight(texels.get()));
  out.data.resize(static_cast<size_t>(out.pitch) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const uint16_t*>(FreeImage().GetScanLine(texels.get(), y));
    std::copy(row, row + out.width, out.data.begin() + static_cast<ptrdiff_t>(y) * out.pitch);
  }
  return true;
}

// The decoded PNG's pixels into the image's texture as UploadBitmap makes it from the same pixels.
bool Image::UploadPicture() {
  const Texels texels = PackPicture(m_picture->Rows());
  return CreateTexture(static_cast<int>(texels.format), texels.width, texels.height, texels.format, texels.type,
                       reinterpret_cast<const unsigned char*>(texels.data.data()), m_texture);
}

boost::shared_ptr<TextureResource> Image::ScriptGetTexture() {
  if (!IsUIThread()) Debug::Trace(u"[Orvanta][Error] ScriptGetTexture isn't in UI Thread\n");
  boost::shared_ptr<TextureResource> texture;
  if (!GetTexture(texture)) texture.reset();
  return texture;
}

bool Image::CreateTexture(int internalFormat, int width, int height, unsigned int format, unsigned int type,
                          const unsigned char* pixels, boost::shared_ptr<TextureResource>& out) {
  if (!IsUIThread()) {
    Debug::AssertFailure(u"false && \"CreateTexture isn't in UI thread\"", u".\\src\\Image", 1318);
    Debug::Trace(u"[Orvanta] Image::CreateTexture isn't in UI thread ( exception caught )\n");
    return false;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  BindTextureForUpload(name);
  GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    Debug::Trace(u"[Orvanta][Error] glBindTexture failed. Err:%X\n", error);
  } else if (!TextureMemory::Hold(name, TextureMemory::LevelBytes(width, height, format, type))) {
    Movie::DeleteTexture(name);
    UnbindTexture();
    TextureMemory::Refused(u"a picture", width, height);
    return false;
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, pixels);
    error = glGetError();
    if (error != GL_NO_ERROR) {
      Debug::Trace(u"[Orvanta][Error] CreateTexture %d x %d failed(Err: %X) ( avail %u bytes )\n", width, height,
                   error, AvailableMemory32());
    }
  }
  if (error != GL_NO_ERROR) {
    if (name != 0) Movie::DeleteTexture(name);
    UnbindTexture();
    return false;
  }
  SetBoundTextureSampling(GL_REPEAT);
  out.reset(new TextureResource(name));
  return true;
}

bool Image::CreateTexture(int internalFormat, unsigned int format, unsigned int type, FIBITMAP* bitmap,
                          boost::shared_ptr<TextureResource>& out) {
  if (bitmap == nullptr || FreeImage().GetBits(bitmap) == nullptr) return false;
  return CreateTexture(internalFormat, static_cast<int>(FreeImage().GetWidth(bitmap)),
                       static_cast<int>(FreeImage().GetHeight(bitmap)), format, type, FreeImage().GetBits(bitmap), out);
}

// ---- screen capture -----------------------------------------------------------------------------

bool Image::LoadFromDesktop(RectF area) {
  platform::egl::RawFramebuffer screen;
  platform::egl::ScreenFramebuffer(&screen);
  // Only 16-bit frame buffers laid out pixel after pixel, row after row, are read.
  if (screen.frame == nullptr || screen.bitsPerPixel != 16 || screen.xStride != 2 ||
      screen.yStride < screen.width * 2 ||
      (screen.format != platform::egl::kFramebufferRgb565 && screen.format != kFramebufferRgb555)) {
    return false;
  }
  const int64_t x = area.x.raw();
  const int64_t y = area.y.raw();
  const int left = x < 0 ? 0 : static_cast<int>(x >> 16);
  const int top = y < 0 ? 0 : static_cast<int>(y >> 16);
  const int right = static_cast<int>(std::min<int64_t>(screen.width, (x + area.width.raw()) >> 16));
  const int bottom = static_cast<int>(std::min<int64_t>(screen.height, (y + area.height.raw()) >> 16));
  const int w = right - left;
  const int h = bottom - top;
  if (w <= 0 || h <= 0) return false;
  m_canModify = false;

  const bool is565 = screen.format == platform::egl::kFramebufferRgb565;
  const unsigned* masks = is565 ? kMask565 : kMask555;
  const int tw = TextureSide(w);
  const int th = TextureSide(h);
  auto row = [&](int i) {
    return static_cast<const uint8_t*>(screen.frame) + static_cast<int64_t>(screen.yStride) * (top + i) +
           static_cast<int64_t>(screen.xStride) * left;
  };
  OwnedBitmap bitmap;
  if (w == tw && h == th) {
    bitmap.reset(Made([&] { return FreeImage().AllocateT(FIT_BITMAP, w, h, 16, masks[0], masks[1], masks[2]); }));
    if (!bitmap) return false;
    for (int i = 0; i < h; ++i) std::memcpy(FreeImage().GetScanLine(bitmap.get(), i), row(i), static_cast<size_t>(w) * 2);
  } else {
    OwnedBitmap wide(Made([&] { return FreeImage().AllocateT(FIT_BITMAP, w, h, 24, 0xFF0000, 0x00FF00, 0x0000FF); }));
    if (!wide) return false;
    for (int i = 0; i < h; ++i) {
      BYTE* target = FreeImage().GetScanLine(wide.get(), i);
      BYTE* source = const_cast<BYTE*>(row(i));
      if (is565) {
        FreeImage().ConvertLine16To24_565(target, source, w);
      } else {
        FreeImage().ConvertLine16To24_555(target, source, w);
      }
    }
    bitmap.reset(Made([&] { return FreeImage().Rescale(wide.get(), tw, th, FILTER_BOX); }));
    if (!bitmap) return false;
  }
  if (!Is565(bitmap.get())) {
    bitmap.reset(Made([&] { return FreeImage().ConvertTo16Bits565(bitmap.get()); }));
    if (!bitmap) return false;
  }
  return CreateTexture(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, bitmap.get(), m_texture);
}

}  // namespace tessel7
