// AtlasPage.h - one page of the texture atlas: a GL texture of 16-bit texels of one format in which
// small pictures and text bitmaps lie side by side, each in a cell of its own, and the cells
// themselves.
// A page starts as small as its first cell allows and grows as cells come (each side doubling, up to
// the largest side it was given), so that a scene with a few small pictures does not pay for a large
// texture; its texels stay where they lie as it grows. It keeps a copy of the texels it holds for
// that, until it reaches its largest size; the copy is made of fresh zeroed pages, so only the rows
// its cells fill take memory. A page that grows takes a new texture, and the one before goes by the
// deletion queue (after the frame), so quads already on their way keep drawing from it: drawing asks
// for the name and the sides each time.
// A page keeps a white block of 4 x 4 texels at its top-left, so that quads without a picture can be
// drawn with the page's texture (white modulated by their colour is their colour) and join the quads
// of its pictures. Cells lie on shelves, rows of cells of one height: a cell takes the first free span
// of its width on a shelf of its height, else a new shelf below the others, else a shelf that has
// emptied. A freed cell's span is free again at once (or, while quads waiting to be drawn read the
// page, once they are drawn) and a trailing empty shelf gives its rows back; the page itself goes
// (its texture with it) when the last cell holding it does. Places are reserved and filled on the UI
// thread (GL work); a cell may be freed on any thread, so the shelves are kept under a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "tessel7/foundation/BString.h"
#include "tessel7/render/TextureResource.h"

namespace tessel7 {

class AtlasPage {
 public:
  // The side of the white block.
  static constexpr int kWhiteSide = 4;

  // A new page of width x height texels (powers of two) that may grow to largest x largest, its
  // white block uploaded, bound to texture unit 0; null when GL can't make it. UI thread only.
  static std::shared_ptr<AtlasPage> Create(int width, int height, int largest, unsigned format, unsigned type);
  ~AtlasPage();
  AtlasPage(const AtlasPage&) = delete;
  AtlasPage& operator=(const AtlasPage&) = delete;

  uint32_t Name() const { return m_texture->GetName(); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // 1 / width and 1 / height, exact (the sides are powers of two).
  float InverseWidth() const { return m_inverseWidth; }
  float InverseHeight() const { return m_inverseHeight; }
  unsigned Format() const { return m_format; }
  unsigned Type() const { return m_type; }
  // The texture coordinates of the middle of the white block: bilinear filtering reads only white
  // there.
  float WhiteS() const { return kWhiteSide / 2 * m_inverseWidth; }
  float WhiteT() const { return kWhiteSide / 2 * m_inverseHeight; }
  // The texels of the page's texture, and the cells reserved in it (the white block not counted).
  size_t Bytes() const { return static_cast<size_t>(m_width) * m_height * 2; }
  size_t Cells() const;

  // Reserves a place of width x height texels: true with its top-left corner, false when the page
  // has no room for it as it is.
  bool Reserve(int width, int height, int* x, int* y);
  // Doubles a side towards room for a place of width x height: the width when the place is wider
  // than the page or its rows are all taken, else the height (the other when that one is at its
  // largest). False at the largest size, or when GL can't make the larger texture. UI thread only.
  bool Grow(int width, int height);
  // Fills a reserved place with texels, rows of `width` rounded up to an even number of texels (whole
  // 32-bit words, as GL reads them); false (traced) when GL fails. UI thread only.
  bool Upload(int x, int y, int width, int height, const uint16_t* texels);
  // Frees a place that Reserve gave. Allocates nothing (a cell's destruction frees it): Reserve
  // made the room its freeing takes.
  void Free(int x, int y, int width, int height);
  // While a page is pinned (quads waiting to be drawn read it), the places freed stay reserved; they
  // are freed as the last pin goes.
  void Pin();
  void Unpin();

 private:
  AtlasPage(boost::shared_ptr<TextureResource> texture, int width, int height, int largest, unsigned format,
            unsigned type);

  struct Span {
    int x;
    int width;
  };
  struct Shelf {
    int y;
    int height;       // the rows it takes
    int cellHeight;   // the height of its cells (at most `height`)
    int cells;        // cells on it
    std::vector<Span> free;
  };
  struct Place {
    int x, y, width, height;
  };
  struct FreeTexels {
    void operator()(uint16_t* texels) const { std::free(texels); }
  };
  // Carves a place of `width` out of a free span of the shelf; false when no span is wide enough.
  static bool Carve(Shelf& shelf, int width, int* x);
  bool ReserveLocked(int width, int height, int* x, int* y);
  void FreeLocked(const Place& place);
  // A texture of the page's kind, width x height, its first `rows` rows from the copy of the texels.
  bool MakeTexture(int width, int height, int rows, boost::shared_ptr<TextureResource>* texture) const;

  boost::shared_ptr<TextureResource> m_texture;
  int m_width, m_height;
  int m_largest;
  float m_inverseWidth, m_inverseHeight;
  unsigned m_format;
  unsigned m_type;
  std::unique_ptr<uint16_t[], FreeTexels> m_texels;  // rows of m_width, while the page may grow
  mutable std::mutex m_lock;
  std::vector<Shelf> m_shelves;  // from the top down
  int m_bottom = 0;              // the first row below the last shelf
  int m_pins = 0;
  std::vector<Place> m_freedWhilePinned;
};

// A picture's place in an atlas page: the page (held), the cell (the texels the picture's drawing
// reads, with a border of one texel all round: what its own texture's wrapping would read there),
// and how the texture coordinates of the picture's own texture map into the page:
// page = texture * scale + origin. The cell is given back when this goes.
struct AtlasCell {
  // A cell of width x height texels (border included) at x, y, for a picture whose own texture is
  // textureWidth x textureHeight (a power of two each) and whose texel (0, 0) lies at x + 1, y + 1.
  AtlasCell(std::shared_ptr<AtlasPage> page, int x, int y, int width, int height, int textureWidth, int textureHeight,
            Bstrlib::BString key);
  ~AtlasCell();
  AtlasCell(const AtlasCell&) = delete;
  AtlasCell& operator=(const AtlasCell&) = delete;

  // A 16.16 texture coordinate of the picture's own texture, mapped into the page as it is now.
  float S(int32_t s) const {
    const float inverse = page->InverseWidth();
    return static_cast<float>(x + 1) * inverse +
           static_cast<float>(s) * (1.0f / 65536.0f) * (static_cast<float>(textureWidth) * inverse);
  }
  float T(int32_t t) const {
    const float inverse = page->InverseHeight();
    return static_cast<float>(y + 1) * inverse +
           static_cast<float>(t) * (1.0f / 65536.0f) * (static_cast<float>(textureHeight) * inverse);
  }

  std::shared_ptr<AtlasPage> page;
  int x, y, width, height;  // the cell, border included, in texels of the page
  int textureWidth, textureHeight;
  Bstrlib::BString key;  // the resource cache's key of a picture, for its own texture ("" for a text)
};

}  // namespace tessel7
