// KitPictureFile.h - what the imaging kit reads from a picture file's bytes without decoding it:
// the file format, the quick-view data and the Exif orientation and thumbnail. Every reader stays
// within the bytes it is given, whatever lengths the file claims.
#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "caps/KitBuffer.h"
#include "caps/KitResult.h"

namespace caps {

// The whole file through the platform's files; CERR_IO when it can't be read, CERR_MEMORY when it
// is larger than kMaxKitBytes.
KitResult ReadKitFile(std::u16string_view path, std::vector<uint8_t>* bytes);

// The format by the file's signature (a WBMP, which has none, by the consistency of its header with
// the file's size). `data` holds the file's first `size` bytes; `fileSize` is the whole file's size
// when only a part is given.
KitFormat DetectFormat(const uint8_t* data, size_t size, uint64_t fileSize = 0);
// The size a WBMP's header gives, when the file (of `fileSize` bytes, or `size` when 0) holds
// exactly its rows.
bool ReadWbmpSize(const uint8_t* data, size_t size, int* width, int* height, uint64_t fileSize = 0);
// A picture's size from its header alone, decoding nothing: CERR_MEMORY when it is over
// kMaxKitPixels, CERR_CORRUPT_DATA when the header can't be read, CERR_UNSUPPORTED_FORMAT when the
// file is in no format of the kit. The file form reads the file through the platform's files.
KitResult ReadPictureSize(const uint8_t* data, size_t size, int format, int* width, int* height);
KitResult ReadPictureSize(std::u16string_view path, int* width, int* height);
// FreeImage's number for a format other than JPEG (which the kit decodes itself).
FREE_IMAGE_FORMAT FreeImageFormat(KitFormat format);
// The format of a file, from its first bytes.
KitResult ReadFileFormat(std::u16string_view path, int* format);

// The quick-view block: in an APP4 segment whose data begins with "SCALADO", the bytes from "SPMO"
// to the segment's end, looked for between the start of the image and the first start of scan or
// end of image. CERR_ITEM_NOT_FOUND when there is none.
KitResult ReadQuickView(const uint8_t* data, size_t size, KitBuffer** out);
// Whether a kit buffer holds a quick-view block.
bool IsQuickView(const KitBuffer* block);

// The Exif orientation (1 to 8) of a JPEG; 1 when it has no Exif data or no orientation. The file
// form fails only when the file can't be read.
KitResult ReadExifOrientation(const uint8_t* data, size_t size, int* orientation);
KitResult ReadExifOrientation(std::u16string_view path, int* orientation);
// The JPEG thumbnail of a JPEG's Exif data; CERR_ITEM_NOT_FOUND when there is none.
KitResult ReadExifThumbnail(const uint8_t* data, size_t size, KitBuffer** out);

}  // namespace caps
