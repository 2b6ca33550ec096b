// PictureFile.h - reading a picture file for the image loads: its header first, its body only when
// the header leaves the picture in the running, so that a file whose header already claims a
// picture too large for the engine (or a format that can't be sized) is not read any further.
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
  // or only its first kHeaderBytes when they already tell that the picture will be refused. Nothing
  // when the file can't be read or is larger than a picture file may be. `qtcFormat` as for
  // PictureHeader::Read.
  static std::optional<std::vector<uint8_t>> Read(std::u16string_view devicePath, int qtcFormat);

  // Whether the first kHeaderBytes of a longer file already tell that its picture will be refused
  // whatever follows: a size over the bound (also of a bitmap whose pixels they do not hold), or a
  // format that can't be sized before decoding.
  static bool RefusedByItsHeader(const uint8_t* head, size_t length, int qtcFormat);
};

}  // namespace tessel7
