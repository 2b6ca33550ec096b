// KitProblem.cpp - the reason of each thread.
#include "caps/KitProblem.h"

#include <utility>

namespace caps {
namespace {

struct Said {
  std::string why;
  bool said = false;
};

Said& ThisThreads() {
  thread_local Said said;
  return said;
}

}  // namespace

void SayKitProblem(std::string why) {
  Said& s = ThisThreads();
  s.why = std::move(why);
  s.said = true;
}

bool KitProblemSaid() { return ThisThreads().said; }

std::string TakeKitProblem() {
  Said& s = ThisThreads();
  s.said = false;
  return std::exchange(s.why, std::string());
}

const char* KitFormatName(int format) {
  switch (format) {
    case kFormatJpeg: return "JPEG";
    case kFormatPng: return "PNG";
    case kFormatGif: return "GIF";
    case kFormatBmp: return "BMP";
    case kFormatWbmp: return "WBMP";
    case kFormatTiff: return "TIFF";
    default: return "picture";
  }
}

std::string KitResultText(KitResult result) {
  switch (result) {
    case CERR_UNSUPPORTED_FORMAT: return "a form of its format that the album does not decode";
    case CERR_MEMORY:
      return "over the album's bounds (" + std::to_string(kMaxKitPixels / 1000000) + " megapixels, " +
             std::to_string(kMaxDecoderBytes >> 20) + " MB held by its decoder)";
    case CERR_IO: return "the file can't be read";
    case CERR_CORRUPT_DATA: return "its data is broken";
    default: return "the imaging kit failed with code " + std::to_string(static_cast<int>(result));
  }
}

}  // namespace caps
