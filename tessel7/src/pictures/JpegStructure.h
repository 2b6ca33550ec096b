// JpegStructure.h - a JPEG file's frame and scans, found by walking its markers and stepping over
// the coded data between them (nothing is decoded). It tells the picture's size and components,
// whether libjpeg will hold every block's coefficients while it decodes (a progressive JPEG, or one
// whose components come in scans of their own), and how many blocks its scans make the decoder go
// over: a progressive JPEG may repeat scans with next to no data, each of which costs a pass over
// the whole picture, so scans and scanned blocks are bounded (JpegScanBounds.h) and the walk stops at
// the first scan past either bound. It also finds the
// segments that hold pictures of their own (thumbnails), which the image library would decode as
// well, past all of this: the library is shown the file without them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tessel7/pictures/Stretch.h"

namespace tessel7 {

class JpegStructure {
 public:
  enum class Status {
    Ok,
    Truncated,  // the file ends before its end-of-image marker, or inside a segment or a scan
    Refused,    // a kind of JPEG libjpeg does not decode, a broken frame or scan, or scans over the bounds
  };

  // Walks the JPEG in `bytes` (which begin with its start-of-image marker).
  Status Walk(const uint8_t* bytes, size_t length);

  // Whether the frame header was read; the size and components are 0 until it is.
  bool HasFrame() const { return m_components != 0; }
  uint32_t Width() const { return m_width; }
  uint32_t Height() const { return m_height; }
  int Components() const { return m_components; }
  // The memory libjpeg holds for the coefficients of the whole picture while it decodes one of
  // several scans: 128 bytes a block; 0 for a single scan.
  uint64_t CoefficientBytes() const;
  // Why Walk did not answer Ok.
  const std::string& Problem() const { return m_problem; }
  // What of a file that Walk answered Ok for the image library is shown, in the order of the file:
  // the JPEG up to its end-of-image marker without the segments that hold pictures of their own, an
  // Exif block (APP1 "Exif\0\0", whose second directory may name a thumbnail) and a JFIF extension
  // (APP0 "JFXX\0", a thumbnail), and a segment of either kind that ends inside its identifier. The
  // library decodes those thumbnails, and theirs in turn, with none of the checks here, and the
  // engine has no use for them. The library reads the markers of a JPEG of several scans once it
  // has read all its scans, so a segment is left out wherever it lies. Empty when there is nothing
  // to leave out: the file is then shown as it is.
  std::vector<Stretch> Shown() const;

 private:
  struct Component {
    uint8_t id;
    uint8_t across;  // sampling factors
    uint8_t down;
  };

  Status Fail(Status status, std::string problem);
  Status ReadFrame(uint8_t marker, const uint8_t* segment, size_t length);
  Status ReadScan(const uint8_t* segment, size_t length);
  // The blocks libjpeg keeps for a component: its blocks across and down, each rounded up to its
  // sampling factor.
  uint64_t Blocks(const Component& component) const;

  uint32_t m_width = 0;
  uint32_t m_height = 0;
  int m_components = 0;
  Component m_component[4] = {};
  bool m_progressive = false;
  bool m_multiScan = false;
  uint32_t m_scans = 0;
  uint64_t m_scanBlocks = 0;
  std::vector<Stretch> m_embedded;  // the segments that hold pictures, each with its marker
  size_t m_end = 0;                 // the offset after the end-of-image marker, once it is reached
  std::string m_problem;
};

}  // namespace tessel7
