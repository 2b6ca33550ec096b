// KitProblem.cpp - the reason of each thread.
#include "caps/KitProblem.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace caps {
namespace {

// The flag stands apart from the text, so a reason said as an empty string still counts as said.
struct Said {
  std::string why;
  bool said = false;
};

// The string is built on a thread's first call here and lives until that thread ends.
Said& ThisThreads() {
  thread_local Said said;
  return said;
}

// What a C library's callback said, apart: plain bytes, so saying it touches nothing that is made
// on first use. Taken ahead of Said's.
thread_local char t_fixed[kFixedProblemBytes];
thread_local bool t_fixedSaid = false;

}  // namespace

void SayKitProblem(std::string why) {
  Said& s = ThisThreads();
  s.why = std::move(why);
  s.said = true;
  // The newest reason wins: left set, this flag would make TakeKitProblem answer with the older
  // fixed text.
  t_fixedSaid = false;
}

void SayKitProblemFixed(const char* format, ...) noexcept {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(t_fixed, sizeof t_fixed, format, arguments);
  va_end(arguments);
  // Said is left untouched, so an older reason may still lie there; TakeKitProblem prefers this
  // one.
  t_fixedSaid = true;
}

bool KitProblemSaid() { return t_fixedSaid || ThisThreads().said; }

std::string TakeKitProblem() {
  Said& s = ThisThreads();
  s.said = false;
  // Both stores are emptied whichever one answers, so a reason that was replaced can't come back
  // at the next take.
  std::string why = std::exchange(s.why, std::string());
  if (t_fixedSaid) {
    t_fixedSaid = false;
    why = t_fixed;
  }
  return why;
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
      // With the present bounds this reads "100 megapixels, 320 MB".
      return "over the album's bounds (" + std::to_string(kMaxKitPixels / 1000000) + " megapixels, " +
             std::to_string(kMaxDecoderBytes >> 20) + " MB held by its decoder)";
    case CERR_IO: return "the file can't be read";
    case CERR_CORRUPT_DATA: return "its data is broken";
    default: return "the imaging kit failed with code " + std::to_string(static_cast<int>(result));
  }
}

}  // namespace caps
