// FreeImageLibrary.h - the image library (FreeImage), loaded when the engine first needs it.
// FreeImage brings a whole stack of codecs with it (OpenEXR, LibRaw, OpenJPEG, JPEG XR, WebP, TIFF
// ...), so the engine does not link it: a process whose pictures are all PNG files made into
// textures (which the engine decodes with libpng, see PngPicture.h) never maps it. Every call of the
// engine into the library goes through the entries here. The first Get, on any thread, loads the
// library, which stays for the life of the process, and starts it (FreeImage_Initialise). When it
// can't be loaded, or lacks a function, the reason goes to the debug output once and every entry
// answers as a failed call of the library does (no bitmap, no memory stream, 0, FALSE, the unknown
// format), so whatever needed it fails cleanly.
#pragma once

#include <FreeImage.h>

#include "tessel7/foundation/LibraryEntries.h"

namespace tessel7 {

// The library's functions that the engine calls, each named as in FreeImage without its prefix.
#define T7_FREEIMAGE_FUNCTIONS(X)                                                                                \
  X(Allocate) X(AllocateT) X(Clone) X(CloseMemory) X(ConvertLine16To24_555) X(ConvertLine16To24_565)            \
  X(ConvertTo16Bits565) X(ConvertTo24Bits) X(ConvertTo32Bits) X(Copy) X(FlipHorizontal) X(FlipVertical)         \
  X(GetBPP) X(GetBits) X(GetBlueMask) X(GetColorType) X(GetColorsUsed) X(GetGreenMask)                           \
  X(GetHeight) X(GetImageType) X(GetPalette) X(GetPitch) X(GetRedMask) X(GetScanLine) X(GetWidth) X(HasPixels) \
  X(Initialise) X(IsTransparent) X(LoadFromMemory) X(MakeThumbnail) X(OpenMemory) X(Paste) X(ReadMemory)       \
  X(RegisterLocalPlugin) X(Rescale) X(SaveToMemory) X(SeekMemory) X(TellMemory) X(Unload)

// Loaded() says whether the library was loaded (else every entry answers as a failed call).
class FreeImageLibrary : public LibraryOnDemand {
 public:
  // The entries, the library loaded and started by the first call.
  static const FreeImageLibrary& Get();

#define T7_FREEIMAGE_ENTRY(name) decltype(&::FreeImage_##name) name = nullptr;
  T7_FREEIMAGE_FUNCTIONS(T7_FREEIMAGE_ENTRY)
#undef T7_FREEIMAGE_ENTRY

 private:
  FreeImageLibrary();
};

}  // namespace tessel7
