// PngStructure.h - a PNG file's chunks, walked by their lengths from its signature to its end chunk
// (their types and CRCs are libpng's to check; nothing is inflated). It finds the chunks that libpng
// inflates or keeps whatever their size, and that neither the engine nor the album's imaging kit
// uses: compressed text (zTXt, iTXt), which libpng inflates up to 8 MB a chunk, up to a thousand
// chunks, and keeps, and a colour profile (iCCP), inflated as well; and suggested palettes (sPLT),
// kept at more than their own size. A decoder is shown the file without them (Shown). Text stored
// as it is (tEXt) stays: libpng keeps it at its own size, and the image library copies it once more
// as the picture's comments, which counts in what the decode holds (KeptText); every other chunk
// libpng keeps is small, and unknown chunks are dropped by libpng unread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tessel7/pictures/Stretch.h"

namespace tessel7 {

class PngStructure {
 public:
  enum class Status {
    Ok,
    Truncated,  // the file ends before its end chunk, or inside a chunk
    Refused,    // a chunk longer than a PNG's chunk may be (2^31 - 1 bytes)
  };

  // Walks the PNG in `bytes` (which begin with its 8-byte signature).
  Status Walk(const uint8_t* bytes, size_t length);

  // Why Walk did not answer Ok.
  const std::string& Problem() const { return m_problem; }
  // What of a file that Walk answered Ok for a decoder is shown, in the order of the file: the PNG
  // up to its end chunk without the chunks above. Empty when there is nothing to leave out: the file
  // is then shown as it is.
  std::vector<Stretch> Shown() const;
  // The bytes of text stored as it is (the data of its tEXt chunks), which a decoder keeps.
  uint64_t KeptText() const { return m_keptText; }

 private:
  Status Fail(Status status, std::string problem);

  std::vector<Stretch> m_left;  // the chunks left out, each whole
  uint64_t m_keptText = 0;
  size_t m_end = 0;             // the offset after the end chunk, once it is reached
  std::string m_problem;
};

}  // namespace tessel7
