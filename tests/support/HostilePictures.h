// HostilePictures.h - small picture files made as a hostile device owner makes them, each of which
// once crashed, stalled or ballooned an image decoder: headers that lie about rows, depths and
// planes, scans that cost a pass over a huge picture while holding no data, sizes whose decoded
// form takes gigabytes, and pictures hidden inside a JPEG (thumbnails in its Exif block or its JFIF
// extension), which a decoder may decode as well. The image tests of the engine and of the album's
// kit load them.
#pragma once

#include <cstdint>
#include <vector>

namespace t7test {

using PictureBytes = std::vector<uint8_t>;

// A 16 x 16 Photoshop file of 3 channels, its rows run-length coded with byte counts (134 each)
// larger than a row can take.
PictureBytes PsdOfLongRows();
// A 16 x 16 raw Photoshop file of 72 bits a channel.
PictureBytes PsdOfDepth72();
// An icon file of one 16 x 16 bitmap of `bits` bits per pixel, its palette, rows and mask all there.
PictureBytes IconOfDepth(int bits);
// An icon file of one 16 x 16 icon held as the PNG file `png`.
PictureBytes IconOfPng(const PictureBytes& png);
// A 16 x 16 TIFF of separate planes (PlanarConfiguration 2): 4 grey samples of 4 bits, or with
// `palette` one sample of 4 bits through a colour map.
PictureBytes TiffOfSeparatePlanes(bool palette);
// A TIFF of under 200 bytes of side x side pixels of 4 float samples (its one strip holds a few bytes).
PictureBytes TiffOfFloats(uint32_t side);
// A 288-byte Sun raster file of 16 x 65,536 pixels of 8 bits, stored as they are: 256 of them.
PictureBytes SunRasterOfManyRows();
// A progressive JPEG of width x height, one component, made of `scans` DC scans that hold no data
// (10 bytes each).
PictureBytes JpegOfEmptyScans(int width, int height, int scans);
// A baseline JPEG of width x height that holds no coded data (libjpeg reads each block as 0): grey,
// or YCbCr of 4:2:0 colour as cameras write it; with `restarts`, one that restarts after every MCU
// (2 bytes each).
PictureBytes JpegOfNoData(int width, int height, bool colour, bool restarts);
// A JPEG with `segment` put in before the `nth` marker `marker` of its walk (segments by their
// lengths, coded data up to the next marker): before its second 0xDA, between its first two scans.
PictureBytes JpegWithSegment(const PictureBytes& jpeg, const PictureBytes& segment, uint8_t marker, int nth = 1);
// An Exif block (APP1 "Exif\0\0") as cameras write it: a first directory of one entry (the
// orientation) and a second naming `thumbnail` as its JPEG thumbnail (tags 0x0201 and 0x0202).
PictureBytes ExifThumbnailSegment(const PictureBytes& thumbnail);
// A JFIF extension (APP0 "JFXX\0") of code 0x10: `thumbnail` as a JPEG.
PictureBytes JfxxThumbnailSegment(const PictureBytes& thumbnail);
// The headers of a side x side portable float map and of a Radiance HDR picture, without pixels.
PictureBytes FloatMapHeader(int side);
PictureBytes RadianceHeader(int side);
// A PNG of its signature, header chunk and end chunk alone: width x height at that bit depth and
// colour type.
PictureBytes PngHeaderOnly(uint32_t width, uint32_t height, int depth, int colour);
// A 16 x 16 RGB PNG, its left half red and its right half blue, with a text chunk (tEXt) and
// `texts` compressed text chunks (zTXt and iTXt by turns, half before its image data and half
// after), each of zlib data that inflates to `inflated` letters (a thousandth of that in the file),
// and with `profile` a colour profile (iCCP) that inflates to `inflated` bytes. The same bytes as
// the plain picture (`texts` 0, no profile) but for those chunks.
PictureBytes PngOfCompressedChunks(int texts, uint32_t inflated, bool profile);
// `png` with chunks of `type` put in before its image data, `bytes` of data in all, in chunks of at
// most 4 MiB (a keyword "Comment" and letters, as text stored as it is holds).
PictureBytes PngWithChunks(const PictureBytes& png, const char* type, uint32_t bytes);
// `gif` with comments: one comment extension of `bytes` letters before its first image, and a short
// one before its trailer.
PictureBytes GifWithComments(const PictureBytes& gif, uint32_t bytes);
// A 16 x 16 RGB PNG whose image data is not zlib data: its header is whole, its pixels can't be had.
PictureBytes PngOfBrokenData();

}  // namespace t7test
