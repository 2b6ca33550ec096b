// KitRowDecoder.cpp - the decoder of each of the kit's formats.
#include "caps/KitRowDecoder.h"

#include "caps/FreeImageDecoder.h"
#include "caps/JpegCodec.h"
#include "caps/PngDecoder.h"
#include "caps/TiffDecoder.h"

namespace caps {

std::unique_ptr<KitRowDecoder> KitRowDecoder::For(int format, const uint8_t* data, size_t size) {
  switch (format) {
    case kFormatJpeg: return std::make_unique<JpegDecoder>(data, size);
    case kFormatPng: return std::make_unique<PngDecoder>(data, size);
    case kFormatTiff: return std::make_unique<TiffDecoder>(data, size);
    // One decoder serves these three, so it is told the format as well.
    case kFormatGif:
    case kFormatBmp:
    case kFormatWbmp: return std::make_unique<FreeImageDecoder>(format, data, size);
    // Raw pixels (kFormatUnknown) end here too; KitRenderTask makes their decoder itself and
    // answers null with CERR_UNSUPPORTED_FORMAT.
    default: return nullptr;
  }
}

}  // namespace caps
