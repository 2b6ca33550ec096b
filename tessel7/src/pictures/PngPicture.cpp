// PngPicture.cpp - libpng over bytes in memory, with the transformations that give the image
// library's pixels.
#include "tessel7/pictures/PngPicture.h"

#include <png.h>

#include <cstring>

namespace tessel7 {

namespace {

// The screen gamma a file gamma is corrected for, as the image library's decoder does.
constexpr double kScreenGamma = 2.2;

// libpng must not get control back from its error handler, so this jumps to the setjmp in
// PngPicture::Read; the message is dropped.
void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Warn(png_structp, png_const_charp) {}

}  // namespace

// Whatever an earlier decode left is cleared first, and a failed read clears the object again, so
// a false result never leaves half-filled pixels behind.
bool PngPicture::Decode(const uint8_t* bytes, size_t length) {
  *this = PngPicture();
  m_bytes = bytes;
  m_length = length;
  // libpng's structures, destroyed however the read ends (an allocation failure throws).
  struct Reader {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &Fail, &Warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
  } reader;
  const bool taken = reader.info && Read(reader.png, reader.info);
  if (!taken) *this = PngPicture();
  // The row pointers point into m_pixels and serve only while libpng writes the rows.
  m_rows.clear();
  m_rows.shrink_to_fit();
  return taken;
}

bool PngPicture::Read(png_structp png, png_infop info) {
  // Each libpng error below comes back here and ends as false. The buffers are members, not
  // locals, so the jump skips no destructor of theirs.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, this, [](png_structp p, png_bytep out, png_size_t count) {
    auto* self = static_cast<PngPicture*>(png_get_io_ptr(p));
    // m_read never passes m_length, so the subtraction cannot wrap, whereas adding count to m_read
    // could.
    if (count > self->m_length - self->m_read) png_error(p, "the file ends early");
    std::memcpy(out, self->m_bytes + self->m_read, count);
    self->m_read += count;
  });
  png_read_info(png, info);
  const int colour = png_get_color_type(png, info);
  // Only 8-bit RGB and RGBA without a tRNS chunk go on; palette, grey and 16-bit pictures give
  // false.
  if (png_get_bit_depth(png, info) != 8 || (colour != PNG_COLOR_TYPE_RGB && colour != PNG_COLOR_TYPE_RGB_ALPHA) ||
      png_get_valid(png, info, PNG_INFO_tRNS)) {
    return false;
  }
  double gamma = 0;
  if (png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA(png, info, &gamma))
    png_set_gamma(png, kScreenGamma, gamma);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  // The transformations must be set before this call, which makes the channel count and row size
  // read below those of the converted rows.
  png_read_update_info(png, info);
  m_width = static_cast<int>(png_get_image_width(png, info));
  m_height = static_cast<int>(png_get_image_height(png, info));
  m_bytesPerPixel = png_get_channels(png, info);
  const size_t rowBytes = static_cast<size_t>(m_width) * static_cast<size_t>(m_bytesPerPixel);
  if (m_width <= 0 || m_height <= 0 || png_get_rowbytes(png, info) != rowBytes) return false;
  m_pixels.resize(rowBytes * static_cast<size_t>(m_height));
  m_rows.resize(static_cast<size_t>(m_height));
  // Rows are stored bottom-up: with a height of 3, the file's row 0 goes to stored row 2.
  for (int y = 0; y < m_height; ++y)
    m_rows[static_cast<size_t>(y)] = &m_pixels[rowBytes * static_cast<size_t>(m_height - 1 - y)];
  png_read_image(png, m_rows.data());
  // Reading on to the end chunk makes a file cut after its pixels fail too.
  png_read_end(png, nullptr);
  return true;
}

PixelRows PngPicture::Rows() {
  return PixelRows{m_pixels.data(), static_cast<ptrdiff_t>(m_width) * m_bytesPerPixel, m_width, m_height,
                   m_bytesPerPixel};
}

}  // namespace tessel7
