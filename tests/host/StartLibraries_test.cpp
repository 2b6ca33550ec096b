// The shared libraries the programs load at start, as the dynamic loader lists them (ldd): the
// player and the two tools load none of the media libraries that video thumbnails need; those come
// with the thumbnailing library, loaded when the first video thumbnail is asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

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
  const char* kMedia[] = {"libffmpegthumbnailer", "libavcodec", "libavformat", "libavutil", "libswscale",
                          "libavfilter", "libswresample", "libx264", "libx265"};
  for (const char* program : {T7_PLAYER, T7_BATTERY, T7_PIVOTLY}) {
    SCOPED_TRACE(program);
    const std::string libraries = Ldd(program);
    ASSERT_NE(libraries.find("libplatform.so"), std::string::npos) << libraries;
    for (const char* media : kMedia) EXPECT_EQ(libraries.find(media), std::string::npos) << media;
  }
}

}  // namespace
