// PictureHeader.h - what a picture file says about itself before any decoder sees it: its format,
// known by its content alone (never by its name), its size, and the memory its decode will hold.
// The engine reads PNG, JPEG, GIF, BMP, ICO and DDS pictures (and its own QTC textures); any other
// content is no picture to it, whatever the file is called. Each format's header is read here, by
// hand, and checked for what the decoders can't take: a lying or truncated header, a form of the
// format the image library mishandles (an icon's bit depth, a bitmap's compression, a JPEG's
// scans), and a decode that would hold more than kMaxBytes. Only a file that passes reaches a
// decoder, and then the decoder of the format found here, named to it, and shown only what was
// checked and what the engine uses (a JPEG without the thumbnails it holds, a PNG without its
// compressed text and colour profile). Nothing here decodes pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tessel7/foundation/Export.h"
#include "tessel7/pictures/Stretch.h"

namespace tessel7 {

struct TESSEL7_API PictureHeader {
  // The most memory the decode of one picture may hold, in bytes: the decoded bitmap, and every form
  // of the whole picture made on the way to it or from it (libjpeg's coefficients of a JPEG of
  // several scans, the 24- or 32-bit copy that a bitmap of another depth becomes on its way to a
  // texture), the decoder's pointer to each row, the copy of a file that its decoder is shown in
  // part (`shown`), what the decoders keep of the file as they read it (a PNG's text), and the file
  // itself while it is held in memory beside all of this. 288 MB: an 8192 x 8192 picture of 32 bits
  // with room beside it.
  static constexpr uint64_t kMaxBytes = uint64_t{288} << 20;
  enum class Format { Unknown, Png, Jpeg, Gif, Bmp, Ico, Dds, Qtc };

  enum class Status {
    Ok,
    Unknown,    // no format the engine reads
    Truncated,  // the format is known; its header, or the data it says is there, is not all there
    Refused,    // a form of the format that the engine does not decode, or a decode over the bounds
  };

  // What the last Read answered.
  Status status = Status::Unknown;
  Format format = Format::Unknown;
  // The picture's size (0 x 0 for QTC files, whose levels their own reader checks; 0 x 0 too while a
  // truncated header has not given it).
  uint32_t width = 0;
  uint32_t height = 0;
  // The memory its decode would hold, in bytes (0 until the header gives it).
  uint64_t bytes = 0;
  // Why it is not Ok, in a few words that name the format ("an ICO of 34 bits per pixel (...)").
  std::string problem;
  // When the decoder is not shown the file as it is, the stretches of it that it is shown, in order:
  // a JPEG without its segments that hold pictures of their own (JpegStructure::Shown), a PNG (or
  // an ICO's first icon that is one) without the chunks that libpng would inflate or keep whatever
  // their size (PngStructure::Shown), a GIF without its comments, which the image library keeps,
  // all of them, at up to three times their size. The decoder reads a copy of them, counted in
  // `bytes`. Empty otherwise, as for most files.
  std::vector<Stretch> shown;

  // Reads the header from the first bytes of a file (the whole file is best: a JPEG's scans and a
  // GIF's first frame come late). `textureOnly` as for Image::TextureOnly: the picture is decoded
  // for its texture alone, a large JPEG at a reduced scale (JpegTextureScale). `fileBytes`: the bytes
  // of the file that are held in memory while it decodes (the whole file, read for the load), which
  // count in `bytes`; 0 for a picture the caller holds in memory.
  Status Read(const uint8_t* bytes, size_t length, bool textureOnly = false, uint64_t fileBytes = 0);

  // The bytes of a bitmap of the image library of width x height pixels of `bits` each: rows of
  // whole bytes, each padded to 4 (UINT64_MAX when that is more than 64 bits can count).
  static uint64_t BitmapBytes(uint64_t width, uint64_t height, unsigned bits);
  // The format's name ("PNG", ...).
  static const char* Name(Format format);
  // The DCT scale (1, 2, 4 or 8) at which a JPEG of this size is decoded for its texture alone: the
  // largest reduction that still gives both texture sides.
  static uint32_t JpegTextureScale(uint32_t width, uint32_t height);
};

}  // namespace tessel7
