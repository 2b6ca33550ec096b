// JpegScanBounds.h - the bounds on the work a JPEG's scans give its decoder, the same for the
// engine's pictures and for the album's imaging kit. Each scan is a pass over the blocks of 8 x 8
// pixels of its components however little it holds: a scan of no coded data, or one that restarts
// after every block, still costs its pass, and a restart costs more than an empty block. So the
// scans are bounded in number, and in the blocks they go over together, by what the scans of the
// largest photo go over: a 200-megapixel photo of 4:2:0 colour (16,320 x 12,240 pixels) is 3,121,200
// blocks of brightness and twice 780,300 of colour, some 4.47 Mi blocks in the one scan a camera
// writes (a 108-megapixel phone photo is 2.4 Mi). A progressive JPEG goes over its blocks five or
// six times, so one of more than some 35 megapixels goes over the bound.
#pragma once

#include <cstdint>

namespace tessel7::jpeg_scan_bounds {

constexpr uint32_t kMaxScans = 1000;
constexpr uint64_t kMaxBlocks = uint64_t{9} << 19;  // 4.5 Mi
// The block bound as refusals say it.
constexpr const char* kMaxBlocksText = "4.5 Mi blocks (what the scan of a 200-megapixel photo goes over)";

}  // namespace tessel7::jpeg_scan_bounds
