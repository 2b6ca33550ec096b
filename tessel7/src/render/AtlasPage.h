// AtlasPage.h - one page of the texture atlas: a square GL texture of 16-bit texels of one format
// in which small pictures lie side by side, each in a cell of its own, and the cells themselves.
// A page keeps a white block of 4 x 4 texels at its top-left, so that quads without a picture can
// be drawn with the page's texture (white modulated by their colour is their colour) and join the
// quads of its pictures. Cells lie on shelves, rows of cells of one height: a cell takes the first
// free span of its width on a shelf of its height, else a new shelf below the others, else a shelf
// that has emptied. A freed cell's span is free again at once and a trailing empty shelf gives its
// rows back; the page itself goes (its texture with it) when the last cell holding it does. Places are reserved on the UI thread (they are uploaded there); a cell may be freed on any
// thread, so the shelves are kept under a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "tessel7/BString.h"
#include "tessel7/TextureResource.h"

namespace tessel7 {

class AtlasPage {
 public:
  // A new page of side x side texels, its white block uploaded, bound to texture unit 0; null when
  // GL can't make it. UI thread only.
  static std::shared_ptr<AtlasPage> Create(int side, unsigned format, unsigned type);
  ~AtlasPage();
  AtlasPage(const AtlasPage&) = delete;
  AtlasPage& operator=(const AtlasPage&) = delete;

  uint32_t Name() const { return m_texture->GetName(); }
  int Side() const { return m_side; }
  unsigned Format() const { return m_format; }
  unsigned Type() const { return m_type; }
  // The texture coordinates of the middle of the white block: bilinear filtering reads only white
  // there.
  float WhiteS() const { return m_white; }
  float WhiteT() const { return m_white; }
  // The texels the page holds, and the cells reserved in it (the white block not counted).
  size_t Bytes() const { return static_cast<size_t>(m_side) * m_side * 2; }
  size_t Cells() const;

  // Reserves a place of width x height texels: true with its top-left corner, false when the page
  // has no room for it.
  bool Reserve(int width, int height, int* x, int* y);
  // Frees a place that Reserve gave.
  void Free(int x, int y, int width, int height);

 private:
  AtlasPage(boost::shared_ptr<TextureResource> texture, int side, unsigned format, unsigned type);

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
  // Carves a place of `width` out of a free span of the shelf; false when no span is wide enough.
  static bool Carve(Shelf& shelf, int width, int* x);
  bool ReserveLocked(int width, int height, int* x, int* y);

  boost::shared_ptr<TextureResource> m_texture;
  int m_side;
  unsigned m_format;
  unsigned m_type;
  float m_white;
  mutable std::mutex m_lock;
  std::vector<Shelf> m_shelves;  // from the top down
  int m_bottom = 0;              // the first row below the last shelf
};

// A picture's place in an atlas page: the page (held), the cell (the picture with a border of one
// texel all round, the texels the picture's own repeating texture would filter in there) and how
// the picture's texture coordinates map into the page: page = picture * scale + origin. The cell is
// given back when this goes.
struct AtlasCell {
  AtlasCell(std::shared_ptr<AtlasPage> page, int x, int y, int pictureWidth, int pictureHeight,
            Bstrlib::BString key);
  ~AtlasCell();
  AtlasCell(const AtlasCell&) = delete;
  AtlasCell& operator=(const AtlasCell&) = delete;

  // A 16.16 texture coordinate of the picture, mapped into the page.
  float S(int32_t s) const { return sOrigin + static_cast<float>(s) * (1.0f / 65536.0f) * sScale; }
  float T(int32_t t) const { return tOrigin + static_cast<float>(t) * (1.0f / 65536.0f) * tScale; }

  std::shared_ptr<AtlasPage> page;
  int x, y, width, height;  // the cell, border included, in texels of the page
  float sOrigin, tOrigin, sScale, tScale;
  Bstrlib::BString key;  // the resource cache's key of the picture, for its own texture
};

}  // namespace tessel7
