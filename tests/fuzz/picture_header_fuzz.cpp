// Fuzz target of the picture-header check that runs before any decoder sees a file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PictureHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);  // exactly the input, so over-reads are caught
  tessel7::PictureHeader header;
  if (header.Read(bytes.data(), bytes.size(), 40) == tessel7::PictureHeader::Status::Ok && header.format != 40) {
    if (header.width == 0 || header.height == 0 ||
        uint64_t{header.width} * header.height > tessel7::PictureHeader::kMaxPixels) {
      __builtin_trap();
    }
  }
  return 0;
}
