// Image.h - one picture on its way from a file or a memory block to a GL ES texture.
// An image holds a bitmap decoded by FreeImage, offers a few edits on it (flips, rescaling with
// FreeImage's filters, crops, padding or scaling to texture size) and makes its texture: each side
// a power of two of at most 512, uploaded as 16-bit texels (5-6-5 for opaque pictures, 4-4-4-4 with
// alpha) after ordered dithering. QTC texture files skip the bitmap and upload as they are. The
// image library is loaded when an image first needs it; an 8-bit RGB or RGBA PNG loaded only to
// become a texture is decoded without it (see TextureOnly).
// Loading and editing may happen on any thread; every GL call happens on the UI thread
// (Movie::g_dwThreadId), so a QTC file loaded elsewhere waits as a path or a copy of its bytes until
// its texture is asked for there. One image is used by one thread at a time.
// Files are read through the platform file layer. The engine reads PNG, JPEG, GIF, BMP, ICO and DDS
// pictures and QTC textures, each known by its content whatever the file's name says; a picture
// reaches its decoder, told its format, only when its header passes the checks of PictureHeader
// (a form the decoder takes, no more than 288 MB held by its decode), so a lying or hostile file
// can't make a decoder allocate, read or loop over what the file does not hold. The bitmap an image
// holds counts against the memory ceiling (luart/ceiling.h), and a bitmap that would take the ceiling
// past it is not made: the image fails with "not enough memory" as its problem (a script's call gets
// the error "not enough memory").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <boost/shared_ptr.hpp>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/RectF.h"
#include "tessel7/pictures/TextureSide.h"
#include "tessel7/render/TextureResource.h"
#include "tessel7/script/RefCountBase.h"

struct SwigTypeInfo;

namespace tessel7 {

class PngPicture;
struct PictureHeader;

// Counted like the other engine objects that scripts hold (RefCountBase).
class TESSEL7_API Image : public ostrim::RefCountBase {
 public:
  // FreeImage's filter numbers, handed to the library unchanged.
  enum ScaleFilter : int { Box = 0, Bicubic = 1, Bilinear = 2, BSpline = 3, CatmullRom = 4, Lanczos3 = 5 };
  // A FreeImage file-format number, handed to the library unchanged; 2 is JPEG.
  typedef int ImageType;

  // Texture sides are powers of two of at most this.
  static constexpr int kMaxTextureSide = pictures::kMaxTextureSide;

  Image();
  explicit Image(bool keepTexture);
  ~Image() override;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // n itself when it is a power of two (or 0), else the next power of two above it.
  static int NextPowerTwo(int n);
  // The texture side of a picture side: NextPowerTwo(min(n, 512)).
  static int TextureSide(int n);

  // Decode a file or an encoded block, in the format its content shows. A QTC file uploads at once
  // on the UI thread and is deferred elsewhere. False leaves a failed image empty; a file that
  // can't be read, or content in no format the engine reads, leaves the image as it was. A false
  // load traces why, and LoadProblem tells it.
  bool LoadFile(const Bstrlib::BString& path);
  bool LoadMemory(unsigned char* data, unsigned long length);
  // Why the last LoadFile or LoadMemory of an encoded block did not load (the format and the check
  // it failed, or that its decoder failed, or that the file can't be read); empty after a load that
  // did.
  const std::string& LoadProblem() const { return m_problem; }
  // Whether the last load failed for want of memory (the ceiling refused its bitmap, or the process
  // had no memory to decode it): no fault of the file.
  bool RefusedForMemory() const { return m_refusedForMemory; }
  // The bytes the last LoadFile or LoadMemory of an encoded block worked through: the memory its
  // decode held as the picture's header tells it (the file's bytes among them) once a decoder ran,
  // else the bytes of the file read (a QTC file's all); 0 when nothing was read. It depends on the
  // picture alone, not on how fast it was read, which makes it the texture cache's measure of a
  // frame's decoding.
  uint64_t LoadBytes() const { return m_loadBytes; }
  // Raw pixels in the bitmap's own layout: rows bottom-up, each padded to 4 bytes.
  bool LoadMemory(unsigned char* pixels, int width, int height, int bitsPerPixel);
  // Encodes the bitmap into a new fast-heap block (freed by the caller with fast_free).
  bool SaveMemory(unsigned char** out, unsigned long* length, ImageType type);

  // With a bitmap, its size; without one, the size of the last QTC upload (a deferred upload happens
  // first when asked on the UI thread).
  int GetWidth();
  int GetHeight();
  // The part of the texture that holds the picture.
  RectF GetTextureCoords();
  int GetDepth() const;  // bits per pixel of the bitmap, 0 without one
  bool CanModify() const { return m_canModify; }
  bool IsFitTextureFormat() const { return m_fitTextureFormat; }
  FIBITMAP* GetBitmap() const { return m_bitmap; }

  void DisableWarning(bool disable) { m_warningsDisabled = disable; }
  // For an image loaded only to be made into a texture (the texture cache's): a JPEG larger than
  // its texture may then be decoded at a reduced scale, never below the texture's size, so the
  // bitmap can be smaller than the picture; an 8-bit RGB or RGBA PNG is decoded with libpng into
  // the same pixels the image library would give, held for the texture alone: such an image has
  // its sizes, its depth and its texture, but no bitmap (GetBitmap is null, edits fail, it can't be
  // modified). Set before loading.
  void TextureOnly(bool textureOnly) { m_textureOnly = textureOnly; }
  // false also drops the image's own reference to its texture at once.
  void KeepTexture(bool keep);

  // Edits: each needs a bitmap that may be modified, and drops the texture when it changes it.
  bool FlipHorizontal();
  bool FlipVertical();
  bool Rescale(int width, int height, ScaleFilter filter);
  // The longer side becomes `size`, proportions kept; a smaller picture is not enlarged.
  bool Rescale(int size, ScaleFilter filter);
  bool Crop(int left, int top, int right, int bottom);
  // Pads the canvas to texture size (the picture at the top left) and narrows the texture
  // coordinates to it; a side over 512 can't be padded.
  bool ResizeForTexture();
  // Scales the picture to texture size (bilinear).
  bool RescaleForTexture();
  // Packs the bitmap into dithered 16-bit texels at texture size, once, for later uploads.
  bool ConvertToFitTextureFormat();

  // The image's texture, made from the bitmap or the deferred QTC file on first use. GL work
  // happens only on the UI thread.
  bool GetTexture(boost::shared_ptr<TextureResource>& out);
  boost::shared_ptr<TextureResource> ScriptGetTexture();
  // Texels as GL takes them: rows of 16-bit texels at texture size, the picture's top row first,
  // `pitch` texels apart, in GL's `format` and `type`.
  struct Texels {
    int width = 0;
    int height = 0;
    int pitch = 0;
    unsigned format = 0;
    unsigned type = 0;
    std::vector<uint16_t> data;
  };
  // The texels the image's texture is made of, as GetTexture uploads them. False without a bitmap
  // or a decoded picture (a compressed texture) or when they can't be made.
  bool GetTexels(Texels& out);

  // A new texture of the given texels (rows in GL's default 4-byte unpack alignment), linear
  // filters and repeat wrapping, left bound. UI thread only; `out` is untouched on failure.
  static bool CreateTexture(int internalFormat, int width, int height, unsigned int format, unsigned int type,
                            const unsigned char* pixels, boost::shared_ptr<TextureResource>& out);
  static bool CreateTexture(int internalFormat, unsigned int format, unsigned int type, FIBITMAP* bitmap,
                            boost::shared_ptr<TextureResource>& out);

  // Copies a rectangle of the screen (16.16 screen pixels) into the image's texture, at texture
  // size; the bitmap is not touched. False when nothing of the rectangle is on the screen or no
  // texture could be made.
  bool LoadFromDesktop(RectF area);

  // Frees the bitmap, the texture reference and any deferred QTC file. Keep texture, warnings, the
  // stored size and the texture coordinates stay.
  void Clear();

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

 private:
  // Without a bitmap, on the UI thread: uploads a compressed texture whose upload was deferred, so
  // its sizes and coordinates are known.
  void UploadDeferredTexture();

  // Decodes a picture whose header was read, when the header passed its checks: a PNG for its
  // texture alone with libpng, every other into a bitmap by the image library, told the format. Both
  // are shown only what the header shows them (a JPEG without the thumbnails it holds, a PNG without
  // its compressed text and colour profile). `name` names the picture in the trace of a failure; a
  // failure, running out of memory too, leaves the reason in m_problem.
  bool Decode(const PictureHeader& header, const uint8_t* data, size_t length, const char16_t* name);
  bool LoadCompressed(const uint8_t* data, size_t length);
  bool HandOut(boost::shared_ptr<TextureResource>& out);
  bool UploadBitmap();
  bool UploadPicture();
  // The bitmap held from now on (null: none): the old one is freed, and the ceiling counts the new.
  void SetBitmap(FIBITMAP* bitmap);
  // SetBitmap, and the texture made from the old bitmap goes.
  void ReplaceBitmap(FIBITMAP* bitmap);
  // Whether a bitmap of `bytes` more fits under the memory ceiling; when not, the reason is the
  // problem, and inside a script's call std::bad_alloc is raised.
  bool Affords(uint64_t bytes);

  FIBITMAP* m_bitmap = nullptr;
  size_t m_bitmapBytes = 0;  // what the ceiling counts for it
  std::unique_ptr<PngPicture> m_picture;  // a PNG decoded for its texture alone, in place of a bitmap
  boost::shared_ptr<TextureResource> m_texture;
  bool m_keepTexture = true;
  bool m_canModify = false;
  bool m_warningsDisabled = false;
  bool m_textureOnly = false;
  bool m_fitTextureFormat = false;
  int m_internalFormat = 0;
  unsigned int m_format = 0;
  unsigned int m_type = 0;
  bool m_compressed = false;
  Bstrlib::BString m_deferredPath;
  unsigned char* m_deferredData = nullptr;  // fast heap
  unsigned long m_deferredSize = 0;
  int m_width = 0;
  int m_height = 0;
  RectF m_textureCoords;
  std::string m_problem;
  bool m_refusedForMemory = false;
  uint64_t m_loadBytes = 0;
};

}  // namespace tessel7
