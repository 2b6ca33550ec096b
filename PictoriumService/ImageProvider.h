// ImageProvider.h - the album's image provider: the texture resolutions setting that chooses
// thumbnail sizes, the white border drawn around thumbnails, and the in-memory bitmap files the
// album's images load thumbnails from.
#pragma once

#include <cstdint>

class ImageProvider {
 public:
  // The DWORD "rezor_photo_texture_resolutions" of HKLM "Software\Quenro\QuenroAlbum" (0 when it
  // can't be read), read and logged at the first call and kept for the life of the process.
  static uint32_t GetTextureResolutions();
  // Forgets the kept value, so that the next call reads the registry again (for tests).
  static void ForgetTextureResolutionsForTest();
  // Whites the first and last rows and the first and last pixel of every row of a 5-6-5 picture
  // whose rows are width x 2 bytes rounded up to four.
  static void DrawWhiteBorder(uint8_t* pixels, int width, int height);
  // A bitmap file of top-down 5-6-5 rows (width x 2 bytes rounded up to four): the 66-byte headers
  // with the three colour masks, then the rows bottom-up. The memory is the service's counted heap
  // and belongs to the caller. False for an empty size or when the memory can't be had.
  static bool MakeBitmapFile(int width, int height, const uint8_t* pixels, uint8_t** bitmap, uint32_t* size);
  // The bitmap file of the same layout with that colours-used field, its memory had under the guard
  // that logs the caller's place; null when the memory can't be had. The size must not be empty.
  static uint8_t* WriteBitmapFile(int width, int height, const uint8_t* pixels, uint32_t coloursUsed,
                                  const char16_t* source, int line, uint32_t* size);
};
