// PictureFile.h - reading a picture file for the image loads: its head first, the rest only when
// the head leaves the picture in the running, so that a file whose header already refuses it (a
// size over the bound, with the file's own bytes, which the load holds; a form no decoder here
// takes; a content that is no picture) is not read any further. A QTC texture file is read by its own loader: only its head is read here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessel7 {

class PictureFile {
 public:
  // How much of a file is read before its header is looked at: more than any format's header needs.
  static constexpr uint32_t kHeaderBytes = 64 * 1024;

  // The bytes of the picture file at `devicePath`, for the checks of PictureHeader: the whole file,
  // or only its first kHeaderBytes when they already tell how it ends (it is refused, or it is a QTC
  // file). Nothing when the file can't be read or is larger than a picture file may be.
  // `textureOnly` as for PictureHeader::Read; `fileBytes` is set to the whole file's size, which its
  // load holds when it reads it whole (PictureHeader::Read's `fileBytes`).
  static std::optional<std::vector<uint8_t>> Read(std::u16string_view devicePath, bool textureOnly,
                                                  uint64_t* fileBytes);
};

}  // namespace tessel7
