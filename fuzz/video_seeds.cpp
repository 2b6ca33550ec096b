// video_seeds.cpp - writes the seeds of the video frame fuzz target into the folder given: small
// videos of the tests' quarters in every container and codec the reader takes (one turned by its
// display matrix), some in containers it refuses, and the playlists and scripts that name other
// files. Run by hand when the seeds change:
//   cmake --build build --target video-seeds && build/bin/video-seeds tests/fixtures/platform/videos
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "VideoWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: video-seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const auto save = [&folder](const std::string& name, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return std::fprintf(stderr, "%s: FFmpeg could not make it\n", name.c_str()), false;
    std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  };
  const auto text = [](const std::string& content) { return std::vector<uint8_t>(content.begin(), content.end()); };
  struct Video {
    const char* name;
    platformtest::VideoSpec spec;
  };
  const Video videos[] = {
      {"mpeg4.mp4", {"mp4", "mpeg4", 64, 48, 3}},      {"h264.mp4", {"mp4", "libx264", 64, 48, 3}},
      {"hevc.mp4", {"mp4", "libx265", 64, 48, 3}},     {"h263.3gp", {"3gp", "h263", 128, 96, 3}},
      {"mjpeg.mov", {"mov", "mjpeg", 48, 64, 3}},      {"mjpeg.avi", {"avi", "mjpeg", 64, 48, 3}},
      {"mpeg4.avi", {"avi", "mpeg4", 64, 48, 3}},      {"turned.mp4", {"mp4", "mpeg4", 64, 48, 3, 1}},
      {"mpeg2.mp4", {"mp4", "mpeg2video", 64, 48, 3}}, {"mpeg4.mkv", {"matroska", "mpeg4", 64, 48, 3}},
      {"mpeg4.asf", {"asf", "mpeg4", 64, 48, 3}},
  };
  bool all = true;
  for (const Video& video : videos) all = save(video.name, platformtest::WriteVideo(video.spec)) && all;
  const std::string head = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n";
  all = save("escape.m3u8", text(head + "#EXTINF:10,\n../../outside/secret.ts\n#EXT-X-ENDLIST\n")) && all;
  all = save("absolute.m3u8", text(head + "#EXTINF:10,\n/tmp/outside/secret.ts\n#EXT-X-ENDLIST\n")) && all;
  all = save("key.m3u8",
             text(head + "#EXT-X-KEY:METHOD=AES-128,URI=\"../../outside/secret.ts\"\n#EXTINF:10,\nclip.ts\n#EXT-X-ENDLIST\n")) &&
        all;
  all = save("fifo.m3u8", text(head + "#EXTINF:10,\nwait.ts\n#EXT-X-ENDLIST\n")) && all;
  all = save("concat.txt", text("ffconcat version 1.0\nfile '/tmp/outside/secret.ts'\n")) && all;
  return all ? 0 : 1;
}
