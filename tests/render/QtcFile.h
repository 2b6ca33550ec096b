// QtcFile.h - builds QTC texture files for the tests: the magic, an optional "TEXT" block with the
// source size, the level count and level records with their texel data.
#pragma once

#include <cstdint>
#include <vector>

namespace t7test {

class QtcFile {
 public:
  // Without a source size the file has no "TEXT" block.
  QtcFile() = default;
  QtcFile(int32_t sourceWidth, int32_t sourceHeight) : m_text(true), m_sourceWidth(sourceWidth), m_sourceHeight(sourceHeight) {}

  // A level whose data size field is the data's length.
  QtcFile& Level(int32_t width, int32_t height, int32_t type, std::vector<uint8_t> data) {
    const int32_t size = static_cast<int32_t>(data.size());
    return Level(width, height, type, size, std::move(data));
  }
  // A level whose data size field says what the test wants, whatever data follows.
  QtcFile& Level(int32_t width, int32_t height, int32_t type, int32_t dataSize, std::vector<uint8_t> data) {
    m_levels.push_back({width, height, type, dataSize, std::move(data)});
    return *this;
  }
  // Overrides the level count written (the number of levels otherwise).
  QtcFile& Count(int32_t count) {
    m_count = count;
    m_countGiven = true;
    return *this;
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out;
    Put(out, 0x31435451);  // "QTC1"
    if (m_text) {
      Put(out, 0x54584554);  // "TEXT"
      Put(out, static_cast<uint32_t>(m_sourceWidth));
      Put(out, static_cast<uint32_t>(m_sourceHeight));
    }
    Put(out, static_cast<uint32_t>(m_countGiven ? m_count : static_cast<int32_t>(m_levels.size())));
    for (const Record& level : m_levels) {
      Put(out, static_cast<uint32_t>(level.width));
      Put(out, static_cast<uint32_t>(level.height));
      Put(out, static_cast<uint32_t>(level.type));
      Put(out, 0);
      Put(out, static_cast<uint32_t>(level.dataSize));
      Put(out, 0);
      out.insert(out.end(), level.data.begin(), level.data.end());
    }
    return out;
  }

  // Texel data of one 16-bit value repeated, rows padded to 4 bytes.
  static std::vector<uint8_t> Solid16(int32_t width, int32_t height, uint16_t texel) {
    const size_t row = (static_cast<size_t>(width) * 2 + 3) & ~size_t{3};
    std::vector<uint8_t> data(row * static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        data[y * row + x * 2] = static_cast<uint8_t>(texel & 0xFF);
        data[y * row + x * 2 + 1] = static_cast<uint8_t>(texel >> 8);
      }
    }
    return data;
  }

 private:
  struct Record {
    int32_t width, height, type, dataSize;
    std::vector<uint8_t> data;
  };
  static void Put(std::vector<uint8_t>& out, uint32_t word) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
  }

  bool m_text = false;
  int32_t m_sourceWidth = 0;
  int32_t m_sourceHeight = 0;
  bool m_countGiven = false;
  int32_t m_count = 0;
  std::vector<Record> m_levels;
};

}  // namespace t7test
