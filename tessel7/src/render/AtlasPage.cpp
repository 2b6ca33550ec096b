// AtlasPage.cpp - an atlas page's texture, its shelves of cells and the cells' mapping.
#include "AtlasPage.h"

#include <GLES/gl.h>

#include <algorithm>
#include <vector>

#include "tessel7/Image.h"
#include "tessel7/QuadBatch.h"

namespace tessel7 {

namespace {

constexpr int kWhiteSide = 4;

}  // namespace

std::shared_ptr<AtlasPage> AtlasPage::Create(int side, unsigned format, unsigned type) {
  // Quads waiting to be drawn are drawn before the binding changes under them.
  QuadBatch::FlushPending();
  boost::shared_ptr<TextureResource> texture;
  if (!Image::CreateTexture(static_cast<int>(format), side, side, format, type, nullptr, texture)) return nullptr;
  const std::vector<uint16_t> white(kWhiteSide * kWhiteSide, 0xFFFF);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWhiteSide, kWhiteSide, format, type, white.data());
  std::shared_ptr<AtlasPage> page(new AtlasPage(std::move(texture), side, format, type));
  int x = 0, y = 0;
  page->ReserveLocked(kWhiteSide, kWhiteSide, &x, &y);  // the first place: the top-left corner
  return page;
}

AtlasPage::AtlasPage(boost::shared_ptr<TextureResource> texture, int side, unsigned format, unsigned type)
    : m_texture(std::move(texture)),
      m_side(side),
      m_format(format),
      m_type(type),
      m_white(static_cast<float>(kWhiteSide / 2) / static_cast<float>(side)) {}

AtlasPage::~AtlasPage() = default;

size_t AtlasPage::Cells() const {
  std::lock_guard<std::mutex> guard(m_lock);
  size_t cells = 0;
  for (const Shelf& shelf : m_shelves) cells += static_cast<size_t>(shelf.cells);
  return cells - 1;  // the white block
}

bool AtlasPage::Carve(Shelf& shelf, int width, int* x) {
  for (auto span = shelf.free.begin(); span != shelf.free.end(); ++span) {
    if (span->width < width) continue;
    *x = span->x;
    span->x += width;
    span->width -= width;
    if (span->width == 0) shelf.free.erase(span);
    ++shelf.cells;
    return true;
  }
  return false;
}

bool AtlasPage::Reserve(int width, int height, int* x, int* y) {
  std::lock_guard<std::mutex> guard(m_lock);
  return ReserveLocked(width, height, x, y);
}

bool AtlasPage::ReserveLocked(int width, int height, int* x, int* y) {
  if (width <= 0 || height <= 0 || width > m_side || height > m_side) return false;
  for (Shelf& shelf : m_shelves) {
    if (shelf.cellHeight == height && Carve(shelf, width, x)) {
      *y = shelf.y;
      return true;
    }
  }
  if (m_bottom + height <= m_side) {
    m_shelves.push_back(Shelf{m_bottom, height, height, 0, {Span{0, m_side}}});
    m_bottom += height;
    Carve(m_shelves.back(), width, x);
    *y = m_shelves.back().y;
    return true;
  }
  // A shelf that has emptied takes cells of another height that fit in its rows.
  for (Shelf& shelf : m_shelves) {
    if (shelf.cells != 0 || shelf.height < height) continue;
    shelf.cellHeight = height;
    Carve(shelf, width, x);
    *y = shelf.y;
    return true;
  }
  return false;
}

void AtlasPage::Free(int x, int y, int width, int height) {
  std::lock_guard<std::mutex> guard(m_lock);
  const auto shelf = std::find_if(m_shelves.begin(), m_shelves.end(), [y](const Shelf& s) { return s.y == y; });
  if (shelf == m_shelves.end() || shelf->cellHeight != height) return;
  // The span goes back in order, joined with the free spans it touches.
  auto next = std::find_if(shelf->free.begin(), shelf->free.end(), [x](const Span& s) { return s.x > x; });
  next = shelf->free.insert(next, Span{x, width});
  if (std::next(next) != shelf->free.end() && next->x + next->width == std::next(next)->x) {
    next->width += std::next(next)->width;
    shelf->free.erase(std::next(next));
  }
  if (next != shelf->free.begin() && std::prev(next)->x + std::prev(next)->width == next->x) {
    std::prev(next)->width += next->width;
    shelf->free.erase(next);
  }
  --shelf->cells;
  // Empty shelves at the bottom give their rows back.
  while (!m_shelves.empty() && m_shelves.back().cells == 0) {
    m_bottom = m_shelves.back().y;
    m_shelves.pop_back();
  }
}

AtlasCell::AtlasCell(std::shared_ptr<AtlasPage> page, int x, int y, int pictureWidth, int pictureHeight,
                     Bstrlib::BString key)
    : page(std::move(page)),
      x(x),
      y(y),
      width(pictureWidth + 2),
      height(pictureHeight + 2),
      key(std::move(key)) {
  const float side = static_cast<float>(this->page->Side());
  sOrigin = static_cast<float>(x + 1) / side;
  tOrigin = static_cast<float>(y + 1) / side;
  sScale = static_cast<float>(pictureWidth) / side;
  tScale = static_cast<float>(pictureHeight) / side;
}

AtlasCell::~AtlasCell() { page->Free(x, y, width, height); }

}  // namespace tessel7
