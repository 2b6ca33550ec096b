// KitPictureFile.cpp - signatures, the JPEG marker walk and Exif through libexif.
#include "caps/KitPictureFile.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <memory>

#include "caps/KitProblem.h"
#include "caps/KitRowDecoder.h"
#include "platform/files.h"

namespace caps {
namespace {

// Tells picture formats apart by their first bytes, gets sizes from the format's row decoder, and
// takes the orientation, thumbnail and SCALADO block out of a JPEG's segments. FindSegment is the
// walk that both the Exif readers and ReadQuickView rest on. The overloads that take a path load
// the file with ReadKitFile and pass its bytes to the in-memory ones, while ReadFileFormat reads
// only the head. Outputs get a neutral value first (0, null, orientation 1), so a failed call
// leaves that behind.
bool StartsWith(const uint8_t* data, size_t size, const char* prefix, size_t length) {
  return size >= length && std::memcmp(data, prefix, length) == 0;
}

// A WBMP's multi-byte integer: 7 bits a byte, the high bit set on all but the last.
bool ReadWbmpNumber(const uint8_t* data, size_t size, size_t* at, uint32_t* value) {
  *value = 0;
  // Four bytes give at most 28 bits, so the shift can't overflow; 0x81 0x00 reads as (1 << 7) | 0
  // = 128. A number that is still going on after four bytes, or at the end of the data, fails.
  for (int bytes = 0; bytes < 4 && *at < size; ++bytes) {
    const uint8_t c = data[(*at)++];
    *value = (*value << 7) | (c & 0x7F);
    if (!(c & 0x80)) return true;
  }
  return false;
}

// The data of the first segment with this marker whose data begins with `prefix`, between the start
// of the image and the first start of scan (or end of image).
bool FindSegment(const uint8_t* data, size_t size, uint8_t marker, const char* prefix, size_t prefixLength,
                 const uint8_t** segment, size_t* length) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= size) {
    if (data[at] != 0xFF) return false;
    const uint8_t kind = data[at + 1];
    // Moves on by one byte only, as the second 0xFF may itself begin the marker.
    if (kind == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (kind == 0xDA || kind == 0xD9) return false;
    if (kind == 0x01 || (kind >= 0xD0 && kind <= 0xD7)) {  // markers without a length
      at += 2;
      continue;
    }
    const size_t declared = (size_t(data[at + 2]) << 8) | data[at + 3];
    // The declared length counts its own two bytes, so less than 2 is malformed. With 16 declared
    // at offset 2, the body is the 14 bytes from offset 6 and the next marker is at 20. The second
    // test keeps the body inside the data.
    if (declared < 2 || at + 2 + declared > size) return false;
    const uint8_t* body = data + at + 4;
    const size_t bodyLength = declared - 2;
    if (kind == marker && StartsWith(body, bodyLength, prefix, prefixLength)) {
      *segment = body;
      *length = bodyLength;
      return true;
    }
    at += 2 + declared;
  }
  return false;
}

constexpr const char* kNotAPicture =
    "its content is not a picture format the album reads (JPEG, PNG, GIF, BMP, WBMP or TIFF)";

KitResult CantRead() {
  SayKitProblem("the file can't be read");
  return CERR_IO;
}

struct ExifDataFree {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};
using ExifPointer = std::unique_ptr<ExifData, ExifDataFree>;

// The Exif data of a JPEG's APP1 segment, or null.
ExifPointer LoadExif(const uint8_t* data, size_t size) {
  const uint8_t* segment = nullptr;
  size_t length = 0;
  // The prefix length is given as 6 because the signature ends in two zero bytes. The segment goes
  // to libexif with that signature still in front, which its loader looks for.
  if (!FindSegment(data, size, 0xE1, "Exif\0\0", 6, &segment, &length)) return nullptr;
  ExifPointer exif(exif_data_new());
  if (!exif) return nullptr;
  exif_data_load_data(exif.get(), segment, static_cast<unsigned int>(length));
  return exif;
}

}  // namespace

KitResult ReadKitFile(std::u16string_view path, std::vector<uint8_t>* bytes) {
  const auto file = platform::files::File::Open(path, platform::files::kRead, platform::files::kOpenExisting);
  if (!file) return CantRead();
  const uint64_t size = file->Size();
  // Tested before the resize, so an oversized file is refused without taking memory for it.
  if (size > kMaxKitBytes) {
    SayKitProblem("a file of " + std::to_string(size >> 20) + " MB (the album reads files of at most " +
                  std::to_string(kMaxKitBytes >> 20) + " MB)");
    return CERR_MEMORY;
  }
  bytes->resize(static_cast<size_t>(size));
  uint32_t done = 0;
  // A short read counts as a failure; an empty file skips the read and succeeds with no bytes.
  if (size && (!file->Read(bytes->data(), static_cast<uint32_t>(size), &done) || done != size)) return CantRead();
  return CERR_OK;
}

// Type 0, fixed header 0, width, height, then exactly the rows of one bit a pixel.
bool ReadWbmpSize(const uint8_t* data, size_t size, int* width, int* height, uint64_t fileSize) {
  // `data` may be just the head of a file, so the length check below goes by the file's size,
  // never less than the bytes at hand.
  if (fileSize < size) fileSize = size;
  if (size < 4 || data[0] != 0 || data[1] != 0) return false;
  size_t at = 2;
  uint32_t w = 0, h = 0;
  if (!ReadWbmpNumber(data, size, &at, &w) || !ReadWbmpNumber(data, size, &at, &h)) return false;
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
  // Two zero bytes are a weak signature, so the exact length has to confirm it. A 10 x 3 picture
  // has rows of (10 + 7) / 8 = 2 bytes, and with a 4-byte header the file must be 10 bytes long.
  if (at + uint64_t{(w + 7) / 8} * h != fileSize) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

KitResult ReadPictureSize(const uint8_t* data, size_t size, int format, int* width, int* height) {
  *width = *height = 0;
  const std::unique_ptr<KitRowDecoder> decoder = KitRowDecoder::For(format, data, size);
  if (!decoder) {
    SayKitProblem(kNotAPicture);
    return CERR_UNSUPPORTED_FORMAT;
  }
  const std::string name = KitFormatName(format);
  int w = 0, h = 0;
  const KitResult result = decoder->ReadHeader(&w, &h);
  if (result != CERR_OK) {
    // A decoder may have given its own, more exact reason, as the JPEG error handler does; this
    // general one must not replace it.
    if (!KitProblemSaid()) SayKitProblem("a " + name + " whose header can't be read: " + KitResultText(result));
    return result;
  }
  if (w <= 0 || h <= 0) {
    SayKitProblem("a " + name + " of " + std::to_string(w) + " x " + std::to_string(h));
    return CERR_CORRUPT_DATA;
  }
  // Multiplied in 64 bits, since the product of two int sides can overflow 32.
  if (uint64_t(w) * uint64_t(h) > kMaxKitPixels) {
    SayKitProblem("a " + name + " of " + std::to_string(w) + " x " + std::to_string(h) + ", more than the album's " +
                  std::to_string(kMaxKitPixels / 1000000) + " megapixels");
    return CERR_MEMORY;
  }
  *width = w;
  *height = h;
  return CERR_OK;
}

KitResult ReadPictureSize(std::u16string_view path, int* width, int* height) {
  *width = *height = 0;
  std::vector<uint8_t> bytes;
  const KitResult read = ReadKitFile(path, &bytes);
  if (read != CERR_OK) return read;
  const int format = DetectFormat(bytes.data(), bytes.size());
  if (format != kFormatUnknown) return ReadPictureSize(bytes.data(), bytes.size(), format, width, height);
  SayKitProblem(kNotAPicture);
  return CERR_UNSUPPORTED_FORMAT;
}

KitFormat DetectFormat(const uint8_t* data, size_t size, uint64_t fileSize) {
  if (fileSize < size) fileSize = size;
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return kFormatJpeg;
  if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) return kFormatPng;
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) return kFormatGif;
  // Two letters prove little, so the file must also have the 26 bytes that the smallest BMP header
  // takes up (14 + 12).
  if (StartsWith(data, size, "BM", 2) && fileSize >= 26) return kFormatBmp;
  if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4)) return kFormatTiff;
  // Tried last, because a WBMP has no signature of its own and is known only by its header
  // agreeing with the file's length.
  int width = 0, height = 0;
  if (ReadWbmpSize(data, size, &width, &height, fileSize)) return kFormatWbmp;
  return kFormatUnknown;
}

FREE_IMAGE_FORMAT FreeImageFormat(KitFormat format) {
  switch (format) {
    case kFormatPng: return FIF_PNG;
    case kFormatGif: return FIF_GIF;
    case kFormatBmp: return FIF_BMP;
    case kFormatWbmp: return FIF_WBMP;
    case kFormatTiff: return FIF_TIFF;
    // JPEG ends up here too, as it is decoded through libjpeg and not FreeImage.
    default: return FIF_UNKNOWN;
  }
}

KitResult ReadFileFormat(std::u16string_view path, int* format) {
  *format = kFormatUnknown;
  const auto file = platform::files::File::Open(path, platform::files::kRead, platform::files::kOpenExisting);
  if (!file) return CantRead();
  // 16 bytes cover the longest signature (8, for PNG) and the longest WBMP header accepted (2 + 4
  // + 4 = 10). What else detection needs is the file's size, passed separately.
  uint8_t head[16];
  uint32_t done = 0;
  if (!file->Read(head, sizeof head, &done)) return CantRead();
  *format = DetectFormat(head, done, file->Size());
  if (*format != kFormatUnknown) return CERR_OK;
  SayKitProblem(kNotAPicture);
  return CERR_UNSUPPORTED_FORMAT;
}

KitResult ReadQuickView(const uint8_t* data, size_t size, KitBuffer** out) {
  *out = nullptr;
  const uint8_t* segment = nullptr;
  size_t length = 0;
  if (!FindSegment(data, size, 0xE4, "SCALADO", 7, &segment, &length)) return CERR_ITEM_NOT_FOUND;
  // Starts behind the 7 bytes of "SCALADO", and the bound keeps the 4-byte compare inside the
  // segment. The copy runs from the tag to the segment's end, so it passes IsQuickView.
  for (size_t at = 7; at + 4 <= length; ++at) {
    if (std::memcmp(segment + at, "SPMO", 4) == 0) {
      return KitBufferCreateCopy(segment + at, static_cast<uint32_t>(length - at), out);
    }
  }
  return CERR_ITEM_NOT_FOUND;
}

bool IsQuickView(const KitBuffer* block) {
  return block && block->data && StartsWith(block->data, block->size, "SPMO", 4);
}

KitResult ReadExifOrientation(const uint8_t* data, size_t size, int* orientation) {
  *orientation = 1;
  const ExifPointer exif = LoadExif(data, size);
  if (!exif) return CERR_OK;
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  // The entry comes from the file, so its type and size are checked before exif_get_short reads
  // two bytes of it. A missing or malformed tag is no error: the orientation stays 1.
  if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2) return CERR_OK;
  const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
  // Values outside 1 to 8, such as 0 or 9, also leave it at 1.
  if (value >= 1 && value <= 8) *orientation = value;
  return CERR_OK;
}

KitResult ReadExifOrientation(std::u16string_view path, int* orientation) {
  *orientation = 1;
  std::vector<uint8_t> bytes;
  const KitResult read = ReadKitFile(path, &bytes);
  // Only a failed file read gives an error here.
  return read == CERR_OK ? ReadExifOrientation(bytes.data(), bytes.size(), orientation) : read;
}

KitResult ReadExifThumbnail(const uint8_t* data, size_t size, KitBuffer** out) {
  *out = nullptr;
  const ExifPointer exif = LoadExif(data, size);
  // Besides being there, the thumbnail must begin with a JPEG's start-of-image marker.
  if (!exif || !exif->data || exif->size < 4 || !StartsWith(exif->data, exif->size, "\xFF\xD8", 2)) {
    return CERR_ITEM_NOT_FOUND;
  }
  // The bytes belong to `exif`, which is released on return, so the caller gets a copy to free
  // with KitBufferDestroy.
  return KitBufferCreateCopy(exif->data, exif->size, out);
}

}  // namespace caps
