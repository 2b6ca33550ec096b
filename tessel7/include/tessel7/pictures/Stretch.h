// Stretch.h - stretches of a picture file's bytes, for a decoder that is shown a file without some
// of its parts (a JPEG without the thumbnails it holds, a PNG without its compressed text and its
// colour profile): what is left of the file around those parts, and the copy of it the decoder
// reads. The engine's header checks and the album's imaging kit both use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel7 {

// A stretch of a file: its offset and its length in bytes.
struct Stretch {
  size_t at;
  size_t length;
};

// The stretches of a file's first `end` bytes without the parts `left` (in the order of the file,
// within those bytes): empty when nothing is left out, as the file is then shown as it is.
inline std::vector<Stretch> StretchesAround(const std::vector<Stretch>& left, size_t end) {
  std::vector<Stretch> shown;
  if (left.empty()) return shown;
  size_t from = 0;
  for (const Stretch& part : left) {
    shown.push_back({from, part.at - from});
    from = part.at + part.length;
  }
  shown.push_back({from, end - from});
  return shown;
}

// The stretches of `bytes`, one after the other.
inline std::vector<uint8_t> Joined(const uint8_t* bytes, const std::vector<Stretch>& stretches) {
  size_t length = 0;
  for (const Stretch& s : stretches) length += s.length;
  std::vector<uint8_t> joined;
  joined.reserve(length);
  for (const Stretch& s : stretches) joined.insert(joined.end(), bytes + s.at, bytes + s.at + s.length);
  return joined;
}

}  // namespace tessel7
