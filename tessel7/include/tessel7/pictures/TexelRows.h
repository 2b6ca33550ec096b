// TexelRows.h - how far apart the rows of 16-bit texels lie in memory where the engine hands them to
// GL or draws them: each row takes whole 32-bit words, as GL reads rows by default (an unpack
// alignment of 4) and as a DIB section lays them out, so a row of an odd width ends in a texel of
// padding.
#pragma once

namespace tessel7 {

// The texels from the start of one row of `width` 16-bit texels to the start of the next.
constexpr int WordAlignedPitch(int width) { return (width + 1) & ~1; }

}  // namespace tessel7
