// BitmapFile.h - the in-memory bitmap files the album's images load thumbnails from: the 66-byte
// headers (file header, information header, the three 5-6-5 colour masks) and the 5-6-5 rows of a
// top-down picture stored bottom-up.
#pragma once

#include <cstdint>

// Writes the file of a picture whose rows are width x 2 bytes rounded up to four, into the
// service's counted memory (the caller's). `coloursUsed` goes into the information header. The
// allocation runs under the counted heap's guard, an exception logged at `source` and `line`.
// False, with no file, for an empty size or when the memory can't be had.
bool WriteBitmapFile(int width, int height, const uint8_t* pixels, uint32_t coloursUsed, const char16_t* source,
                     int line, uint8_t** bitmap, uint32_t* size);
