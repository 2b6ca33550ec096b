// VideoWriter.h - small videos made by the tests with FFmpeg's own encoders and muxers: frames of
// four coloured quarters (red top left, green top right, blue bottom left, white bottom right), in
// the container and codec asked for, with a display matrix that turns them when asked.
#pragma once

#include <cstdint>
#include <vector>

namespace platformtest {

struct VideoSpec {
  const char* muxer = "mp4";      // a libavformat muxer ("mp4", "3gp", "mov", "avi", "matroska"...)
  const char* encoder = "mpeg4";  // a libavcodec encoder ("mpeg4", "h263", "mjpeg", "mpeg2video"...)
  int width = 160;
  int height = 120;
  int frames = 10;  // at 10 a second, each a key frame every fifth
  int turns = 0;    // clockwise quarter turns a player applies, written as the display matrix
};

// The video's bytes; empty when FFmpeg could not make it.
std::vector<uint8_t> WriteVideo(const VideoSpec& spec);

}  // namespace platformtest
