// QtcReader.h - walks a QTC texture file held in memory and checks every record against the bytes
// there are. A QTC file: the magic "QTC1", then either the tag "TEXT" with the source width, height
// and level count, or the level count alone; then one record per mipmap level {width, height, type,
// reserved, data size, reserved} (32-bit little-endian words) followed by its texel data. The
// reader never writes into the bytes and makes no GL call, so it can be fuzzed on its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qualcomm {

class QtcReader {
 public:
  // Texel layouts of a level.
  enum Type : int32_t {
    kRgba8888 = 1,
    kRgb888 = 2,
    kRgb565 = 3,
    kRgba4444 = 5,
    kAtcExplicitAlpha = 20,
    kAtcRgb = 21,
  };
  static constexpr int32_t kMaxSide = 1024;
  static constexpr size_t kLevelHeaderSize = 24;

  enum class Status {
    Ok,
    HeaderTruncated,  // fewer than 24 bytes left for the record: nothing was read
    BadSize,          // a side outside 1..1024
    BadType,          // a layout code not in the table
    DataTruncated,    // the data size is negative, smaller than the layout needs, or runs past the end
  };

  struct Level {
    int32_t width = 0;
    int32_t height = 0;
    int32_t type = 0;
    int32_t dataSize = 0;
    const uint8_t* data = nullptr;
  };

  // Reads the file header. False for a null buffer, a buffer shorter than its header or a magic
  // other than "QTC1".
  bool Open(const uint8_t* bytes, size_t length);

  int32_t SourceWidth() const { return m_sourceWidth; }
  int32_t SourceHeight() const { return m_sourceHeight; }
  // As stored; 0 or less means no levels.
  int32_t LevelCount() const { return m_levelCount; }

  // Reads the next level record and moves past it. Unless the status is HeaderTruncated, the
  // record's width, height, type and data size are in `level` whatever the status; the data pointer
  // is set only for Ok.
  Status Next(Level* level);

  // Bytes a level of that layout and size needs: for the uncompressed layouts every row but the
  // last padded to 4 bytes (GL's default unpack alignment), for ATC whole 4 x 4 blocks of 8 or 16
  // bytes. 0 for an unknown layout.
  static uint64_t RequiredBytes(int32_t type, int32_t width, int32_t height);

 private:
  const uint8_t* m_bytes = nullptr;
  size_t m_length = 0;
  size_t m_offset = 0;
  int32_t m_sourceWidth = 0;
  int32_t m_sourceHeight = 0;
  int32_t m_levelCount = 0;
};

}  // namespace Qualcomm
