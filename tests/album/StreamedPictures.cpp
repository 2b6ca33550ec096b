// StreamedPictures.cpp - pictures written a row at a time through the libraries themselves.
#include "StreamedPictures.h"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace albumtest {
namespace {

// One row of the quarters, RGB.
void QuartersRow(int y, int width, int height, std::vector<uint8_t>* row) {
  // The caller hands in the same vector for row after row, so after the first call this resize
  // allocates nothing.
  row->resize(size_t(width) * 3);
  // Integer halves give the odd row or column to the bottom or right: at width 5, columns 0 and 1
  // are left and 2 to 4 are right.
  const bool bottom = y >= height / 2;
  for (int x = 0; x < width; ++x) {
    const Rgb c = bottom ? (x >= width / 2 ? kWhite : kBlue) : (x >= width / 2 ? kGreen : kRed);
    (*row)[3 * x] = uint8_t(c.r);
    (*row)[3 * x + 1] = uint8_t(c.g);
    (*row)[3 * x + 2] = uint8_t(c.b);
  }
}

// libjpeg's compressor over a row maker; `setUp` chooses the colour spaces and the options.
template <class SetUp, class MakeRow>
Bytes CompressJpeg(int width, int height, int components, SetUp setUp, MakeRow makeRow) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The error manager has to be in place before jpeg_create_compress, which keeps this pointer and
  // can already report through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  // Given a null pointer, libjpeg allocates the buffer itself and moves it as it grows; `bytes`
  // and `size` are final only after jpeg_finish_compress, and the buffer is then ours to free.
  jpeg_mem_dest(&info, &bytes, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  // The callback runs once the dimensions and component count are set and before compression
  // starts, the only stretch in which the parameters may change.
  setUp(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row;
  // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own and holds
  // one row at a time.
  while (info.next_scanline < info.image_height) {
    makeRow(int(info.next_scanline), &row);
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(bytes, bytes + size);
  std::free(bytes);
  return out;
}

Bytes Png(int width, int height, bool interlaced) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Gives 7 passes for Adam7 and 1 without interlacing. Each pass must be fed the complete
  // picture, as libpng itself picks the pixels belonging to that pass; hence the rows are made
  // anew every time.
  const int passes = png_set_interlace_handling(png);
  std::vector<uint8_t> row;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      QuartersRow(y, width, height, &row);
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// libtiff writes a file (it seeks back over what it wrote): a temporary one, read back and removed.
Bytes Tiff(int width, int height) {
  char path[] = "/tmp/album-test-XXXXXX";
  const int file = mkstemp(path);
  // An empty result stands for failure here, just as it does for a format StreamedQuarters can't
  // write.
  if (file < 0) return {};
  // Only the unique name is needed: TIFFOpen opens the path again by itself.
  close(file);
  TIFF* tiff = TIFFOpen(path, "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // The default strip height is worked out from the size of a scanline, so width, samples, bits
  // and compression must be set before this.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  std::vector<uint8_t> row;
  for (int y = 0; y < height; ++y) {
    QuartersRow(y, width, height, &row);
    TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
  }
  // Closing writes out the last strip and the directory; the file can be read back only after it.
  TIFFClose(tiff);
  std::ifstream in(path, std::ios::binary);
  Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  return out;
}

}  // namespace

Bytes StreamedQuarters(caps::KitFormat format, int width, int height, bool interlaced) {
  switch (format) {
    case caps::kFormatJpeg:
      return CompressJpeg(
          width, height, 3,
          [](jpeg_compress_struct* info) {
            info->in_color_space = JCS_RGB;
            // The defaults depend on in_color_space, and they reset the quality, so the order of
            // these three lines matters.
            jpeg_set_defaults(info);
            jpeg_set_quality(info, 90, TRUE);
          },
          [&](int y, std::vector<uint8_t>* row) { QuartersRow(y, width, height, row); });
    case caps::kFormatPng: return Png(width, height, interlaced);
    case caps::kFormatTiff: return Tiff(width, height);
    // Formats without a streaming writer here give empty bytes, and `interlaced` has an effect on
    // PNG alone.
    default: return {};
  }
}

Bytes InkJpeg(InkForm form, int width, int height) {
  const bool adobe = form != InkForm::kPlainCmyk;
  return CompressJpeg(
      width, height, 4,
      [&](jpeg_compress_struct* info) {
        info->in_color_space = JCS_CMYK;
        jpeg_set_defaults(info);
        jpeg_set_colorspace(info, form == InkForm::kAdobeYcck ? JCS_YCCK : JCS_CMYK);
        // jpeg_set_colorspace turns the marker on for both CMYK and YCCK, so the plain form has to
        // switch it off afterwards.
        info->write_Adobe_marker = adobe;
        jpeg_set_quality(info, 95, TRUE);
      },
      [&](int y, std::vector<uint8_t>* row) {
        row->resize(size_t(width) * 4);
        const bool bottom = y >= height / 2;
        for (int x = 0; x < width; ++x) {
          // Ink of cyan, magenta, yellow and black; the fourth quarter has black alone, half.
          const bool right = x >= width / 2;
          uint8_t ink[4] = {0, 0, 0, 0};
          if (!bottom && !right) ink[1] = ink[2] = 255;  // red
          if (!bottom && right) ink[0] = ink[2] = 255;   // green
          if (bottom && !right) ink[0] = ink[1] = 255;   // blue
          if (bottom && right) ink[3] = 127;             // grey
          // Red is ink 0, 255, 255, 0: stored so in the plain form and as 255, 0, 0, 255 in
          // Adobe's. The grey quarter's black of 127 becomes 128 when inverted, which is the level
          // of kGrey.
          for (int c = 0; c < 4; ++c) (*row)[4 * x + c] = adobe ? uint8_t(255 - ink[c]) : ink[c];
        }
      });
}

Bytes ProgressiveJpegClaiming(int width, int height) {
  // Encodes a real 8 x 8 grey picture, then overwrites only the dimensions in its header. The scan
  // data stays that of 8 x 8 pixels, so the file is small whatever size it claims.
  Bytes jpeg = CompressJpeg(
      8, 8, 1,
      [](jpeg_compress_struct* info) {
        info->in_color_space = JCS_GRAYSCALE;
        jpeg_set_defaults(info);
        // The scan script must follow jpeg_set_defaults, which clears it; having one makes libjpeg
        // write the SOF2 header searched for below.
        jpeg_simple_progression(info);
      },
      [](int, std::vector<uint8_t>* row) { row->assign(8, 128); });
  // The progressive frame header (SOF2): length, precision, then height and width.
  for (size_t at = 2; at + 8 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC2) {
      // The fields are 16 bits, high byte first: 30000 is 0x7530, stored as 0x75 then 0x30. Sizes
      // above 65535 would lose their upper bits.
      jpeg[at + 5] = uint8_t(height >> 8);
      jpeg[at + 6] = uint8_t(height & 0xFF);
      jpeg[at + 7] = uint8_t(width >> 8);
      jpeg[at + 8] = uint8_t(width & 0xFF);
      break;
    }
  }
  return jpeg;
}

}  // namespace albumtest
