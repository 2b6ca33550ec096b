// The shared libraries the programs load: at start, as the dynamic loader lists them (ldd), the
// player and the two tools load none of the media libraries that video thumbnails need (those come
// with the thumbnailing library, loaded when the first video thumbnail is asked for); and over a
// headless run of the Hello sample, as the player's own memory map shows at its end, the player
// maps neither the image library with its codecs (Hello's pictures are PNG textures, which the
// engine decodes with libpng), nor the SQL library, nor ICU's internationalisation library (the
// links of Hello's texts are found with PCRE2, which needs no other library; Mesa maps ICU's
// common library itself).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "SampleDevice.h"
#include "support/TempDeviceRoot.h"

namespace {

// What `ldd` says of the program: one line per library loaded at start.
std::string Ldd(const std::string& program) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("ldd '" + program + "' 2>&1").c_str(), "r"), pclose);
  std::string text;
  if (!pipe) return text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) text.append(buffer, n);
  return text;
}

TEST(StartLibraries, NoProgramLoadsAMediaLibraryAtStart) {
  const char* kMedia[] = {"libvideoframes", "libffmpegthumbnailer", "libavcodec", "libavformat", "libavutil", "libswscale",
                          "libavfilter", "libswresample", "libx264", "libx265"};
  for (const char* program : {T7_PLAYER, T7_BATTERY, T7_PIVOTLY}) {
    SCOPED_TRACE(program);
    const std::string libraries = Ldd(program);
    ASSERT_NE(libraries.find("libplatform.so"), std::string::npos) << libraries;
    for (const char* media : kMedia) EXPECT_EQ(libraries.find(media), std::string::npos) << media;
  }
}

TEST(StartLibraries, AHeadlessHelloRunMapsNeitherTheImageLibraryNorTheSqlLibrary) {
  t7test::TempDeviceRoot root;
  hosttest::CopySamples(root.HostFolder());
  const std::string maps = root.HostFolder() + "/maps.txt";
  // A preload already set (the sanitizer runs keep Mesa's libraries mapped so) stays first.
  const std::string command = "T7_MAPS_FILE='" + maps + "' LD_PRELOAD=\"${LD_PRELOAD:+$LD_PRELOAD }" T7_MAPS_AT_EXIT "\" '" T7_PLAYER
                              "' --root '" + root.HostFolder() + "' --headless --frames 1 --quiet /Samples/Hello/hello.t7 >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::stringstream text;
  text << std::ifstream(maps).rdbuf();
  const std::string mapped = text.str();
  ASSERT_NE(mapped.find("libtessel7.so"), std::string::npos) << mapped;
  const char* kUnused[] = {"libfreeimage", "libjxrglue", "libjpegxr", "libopenjp2", "libraw.", "libtiff",
                           "libwebp",      "libOpenEXR", "libIex",    "libImath",   "libIlmThread", "liblcms2",
                           "libLerc",      "libjbig",    "libdeflate", "libjpeg.",  "libsqlite3",
                           "libicui18n",   "libboost_regex"};
  for (const char* library : kUnused) EXPECT_EQ(mapped.find(library), std::string::npos) << library;
}

}  // namespace
