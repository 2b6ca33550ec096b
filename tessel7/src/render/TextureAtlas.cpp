// TextureAtlas.cpp - placing a picture's texels or a text's bitmap, with their border, in a page of
// their kind.
#include "TextureAtlas.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tessel7/pictures/TexelRows.h"

namespace tessel7 {

namespace {

// Packs small 16-bit pictures and text bitmaps into shared texture pages, each with a border one
// texel wide so that filtering at its edge does not pick up a neighbour. Place and PlaceBitmap
// build the bordered copy, PlaceCell finds it a spot through PageFor and uploads it, and the
// result is a TextureResource around the cell. The atlas itself holds its pages weakly, so it
// keeps none alive. A null result means the caller has to use a texture of its own.
bool Sixteen(unsigned format, unsigned type) {
  return (format == GL_RGB && type == GL_UNSIGNED_SHORT_5_6_5) ||
         (format == GL_RGBA && type == GL_UNSIGNED_SHORT_4_4_4_4);
}

// 100 gives 128, 128 stays 128, and anything below 1 gives 1.
int PowerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

// The border repeats the opposite edge, as GL_REPEAT would when filtering across the edge of a
// separate texture.
boost::shared_ptr<TextureResource> TextureAtlas::Place(const Image::Texels& texels, const Bstrlib::BString& key) {
  const unsigned format = texels.format, type = texels.type;
  if (!Sixteen(format, type)) return nullptr;
  const int w = texels.width;
  const int h = texels.height;
  if (w < 1 || h < 1 || w > kLargestPicture || h > kLargestPicture) return nullptr;
  // Row j of the cell is the picture's row j - 1, column i its column i - 1, both taken round the
  // picture's edges.
  const int pitch = WordAlignedPitch(w + 2);
  std::vector<uint16_t> cell(static_cast<size_t>(pitch) * (h + 2));
  for (int j = 0; j < h + 2; ++j) {
    // Adding h before the remainder avoids a negative index: with h = 4, row 0 of the cell takes
    // picture row 3, row 1 takes row 0, and row 5 takes row 0 again.
    const uint16_t* row = &texels.data[static_cast<size_t>((j + h - 1) % h) * static_cast<size_t>(texels.pitch)];
    uint16_t* target = &cell[static_cast<size_t>(j) * pitch];
    target[0] = row[w - 1];
    std::copy(row, row + w, target + 1);
    target[w + 1] = row[0];
  }
  return PlaceCell(cell, w + 2, h + 2, w, h, format, type, key);
}

// Places only the top-left width x height of the bitmap, while the cell keeps the full texture
// size. The area limit, rather than a limit on each side alone, lets a long line of text in as
// long as it is low.
boost::shared_ptr<TextureResource> TextureAtlas::PlaceBitmap(const uint16_t* bitmap, int pitch, int textureWidth,
                                                            int textureHeight, int width, int height) {
  if (width < 1 || height < 1 || width > textureWidth || height > textureHeight || width > kLongestText ||
      height > kLongestText || width * height > kLargestPicture * kLargestPicture)
    return nullptr;
  // Row j of the cell is the bitmap's row j - 1, column i its column i - 1, both held to the bitmap.
  const int cellPitch = WordAlignedPitch(width + 2);
  std::vector<uint16_t> cell(static_cast<size_t>(cellPitch) * (height + 2));
  for (int j = 0; j < height + 2; ++j) {
    const uint16_t* row = &bitmap[static_cast<size_t>(std::clamp(j - 1, 0, textureHeight - 1)) * pitch];
    uint16_t* target = &cell[static_cast<size_t>(j) * cellPitch];
    // Held to the bitmap's width, not the placed one: with 10 of 16 columns placed, the right
    // border is the bitmap's own column 10; with all 16 placed, it repeats column 15.
    for (int i = 0; i < width + 2; ++i) target[i] = row[std::clamp(i - 1, 0, textureWidth - 1)];
  }
  return PlaceCell(cell, width + 2, height + 2, textureWidth, textureHeight, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                   Bstrlib::BString());
}

boost::shared_ptr<TextureResource> TextureAtlas::PlaceCell(const std::vector<uint16_t>& texels, int width, int height,
                                                          int textureWidth, int textureHeight, unsigned format,
                                                          unsigned type, const Bstrlib::BString& key) {
  int x = 0, y = 0;
  std::shared_ptr<AtlasPage> page = PageFor(format, type, width, height, &x, &y);
  if (!page) return nullptr;
  // Made before the upload, so that if the upload fails the unique_ptr destroys the cell on
  // return.
  auto cell = std::make_unique<AtlasCell>(page, x, y, width, height, textureWidth, textureHeight, key);
  if (!page->Upload(x, y, width, height, texels.data())) return nullptr;
  return boost::shared_ptr<TextureResource>(new TextureResource(std::move(cell)));
}

// Looks for room in the cheapest order: pages of the same format and type as they are, then the
// same pages grown, then a new page. On success x and y hold the cell's place.
std::shared_ptr<AtlasPage> TextureAtlas::PageFor(unsigned format, unsigned type, int width, int height, int* x,
                                                 int* y) {
  m_pages.erase(std::remove_if(m_pages.begin(), m_pages.end(), [](const auto& page) { return page.expired(); }),
                m_pages.end());
  // Strong references keep the candidate pages alive throughout the search.
  std::vector<std::shared_ptr<AtlasPage>> pages;
  for (const std::weak_ptr<AtlasPage>& held : m_pages) {
    std::shared_ptr<AtlasPage> page = held.lock();
    if (page && page->Format() == format && page->Type() == type) pages.push_back(std::move(page));
  }
  // Asked of the driver once, on the first placement, so a context must be current by then.
  if (m_side == 0) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    m_side = std::min(kPageSide, static_cast<int>(largest));
  }
  // A cell that no page could hold, even at its largest (the white block takes the top rows), grows
  // none.
  if (width > m_side || height > m_side - AtlasPage::kWhiteSide) return nullptr;
  for (const std::shared_ptr<AtlasPage>& page : pages)
    if (page->Reserve(width, height, x, y)) return page;
  for (const std::shared_ptr<AtlasPage>& page : pages)
    while (page->Grow(width, height))
      if (page->Reserve(width, height, x, y)) return page;
  // A new page as small as the cell and the white block above it allow.
  const int pageWidth = std::min(m_side, std::max(kSmallestPage, PowerOfTwoAtLeast(width)));
  // The height allows for the white block, which the cell cannot overlap: a cell that fills a
  // power of two exactly therefore needs the next one up.
  const int pageHeight = std::min(m_side, std::max(kSmallestPage, PowerOfTwoAtLeast(height + AtlasPage::kWhiteSide)));
  std::shared_ptr<AtlasPage> page = AtlasPage::Create(pageWidth, pageHeight, m_side, format, type);
  if (!page) return nullptr;
  // Held weakly: if the cell finds no room even after growing, the page dies on return and the
  // next call clears its entry.
  m_pages.push_back(page);
  do {
    if (page->Reserve(width, height, x, y)) return page;
  } while (page->Grow(width, height));
  return nullptr;
}

// Counts live pages only; expired entries stay in the list until PageFor next removes them.
TextureAtlas::Figures TextureAtlas::GetFigures() const {
  Figures figures;
  for (const std::weak_ptr<AtlasPage>& held : m_pages) {
    if (const std::shared_ptr<AtlasPage> page = held.lock()) {
      ++figures.pages;
      figures.bytes += page->Bytes();
      figures.pictures += page->Cells();
    }
  }
  return figures;
}

}  // namespace tessel7
