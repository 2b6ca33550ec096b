// AtlasPage.cpp - an atlas page's texture and its growth, its shelves of cells and the cells' mapping.
#include "AtlasPage.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tessel7/foundation/Debug.h"
#include "tessel7/pictures/TexelRows.h"
#include "tessel7/render/Image.h"
#include "tessel7/render/TextureBinding.h"

namespace tessel7 {
namespace {

// Room for `count` elements in the vector, grown as push_back grows it.
template <class T>
void MakeRoom(std::vector<T>& vector, size_t count) {
  // At least doubling spares repeated small growth: capacity 4 and count 5 give 8, so counts 6 to
  // 8 don't reallocate.
  if (vector.capacity() < count) vector.reserve(std::max(count, 2 * vector.capacity()));
}

}  // namespace

std::shared_ptr<AtlasPage> AtlasPage::Create(int width, int height, int largest, unsigned format, unsigned type) {
  boost::shared_ptr<TextureResource> texture;
  if (!Image::CreateTexture(static_cast<int>(format), width, height, format, type, nullptr, texture)) return nullptr;
  std::shared_ptr<AtlasPage> page(new AtlasPage(std::move(texture), width, height, largest, format, type));
  int x = 0, y = 0;
  // No lock is taken, as no other thread has the page yet. This place stays counted as a cell,
  // which keeps its shelf from being given back or reused for another height.
  page->ReserveLocked(kWhiteSide, kWhiteSide, &x, &y);  // the first place: the top-left corner
  const std::vector<uint16_t> white(kWhiteSide * kWhiteSide, 0xFFFF);
  if (!page->Upload(x, y, kWhiteSide, kWhiteSide, white.data())) return nullptr;
  return page;
}

AtlasPage::AtlasPage(boost::shared_ptr<TextureResource> texture, int width, int height, int largest, unsigned format,
                     unsigned type)
    : m_texture(std::move(texture)),
      m_width(width),
      m_height(height),
      m_largest(largest),
      m_inverseWidth(1.0f / static_cast<float>(width)),
      m_inverseHeight(1.0f / static_cast<float>(height)),
      m_format(format),
      m_type(type) {
  // With both sides at the largest no copy is kept. A failed calloc leaves null too, and the page
  // then works but can't grow.
  if (width < largest || height < largest)
    m_texels.reset(static_cast<uint16_t*>(std::calloc(static_cast<size_t>(width) * height, sizeof(uint16_t))));
}

AtlasPage::~AtlasPage() = default;

size_t AtlasPage::Cells() const {
  std::lock_guard<std::mutex> guard(m_lock);
  size_t cells = 0;
  for (const Shelf& shelf : m_shelves) cells += static_cast<size_t>(shelf.cells);
  return cells - 1;  // the white block
}

// Takes the left end of the first span wide enough: width 10 from {0, 256} gives x 0 and leaves
// {10, 246}. On false nothing has changed.
bool AtlasPage::Carve(Shelf& shelf, int width, int* x) {
  for (auto span = shelf.free.begin(); span != shelf.free.end(); ++span) {
    if (span->width < width) continue;
    // A shelf of n cells has at most n + 1 free spans, and a freed cell's span goes in before it
    // joins its neighbours: room for n + 2 is made now, as freeing must not allocate.
    const ptrdiff_t at = span - shelf.free.begin();
    // The new cell isn't counted yet, so its n + 2 is cells + 3 here. The vector may move, so the
    // iterator is made again from its index.
    MakeRoom(shelf.free, static_cast<size_t>(shelf.cells) + 3);
    span = shelf.free.begin() + at;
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
  if (width <= 0 || height <= 0 || width > m_width || height > m_height) return false;
  // A cell is freed by its owner's destruction, which must not allocate: room to keep every cell
  // freed while the page is pinned is made as each is reserved.
  size_t cells = 1;
  for (const Shelf& shelf : m_shelves) cells += static_cast<size_t>(shelf.cells);
  // Places freed under a pin stay in the shelves' counts until Unpin, so this room covers them
  // too.
  MakeRoom(m_freedWhilePinned, cells);
  for (Shelf& shelf : m_shelves) {
    if (shelf.cellHeight == height && Carve(shelf, width, x)) {
      *y = shelf.y;
      return true;
    }
  }
  if (m_bottom + height <= m_height) {
    Shelf shelf{m_bottom, height, height, 0, {Span{0, m_width}}};
    MakeRoom(shelf.free, 3);
    MakeRoom(m_shelves, m_shelves.size() + 1);
    m_shelves.push_back(std::move(shelf));
    m_bottom += height;
    Carve(m_shelves.back(), width, x);
    *y = m_shelves.back().y;
    return true;
  }
  // A shelf that has emptied takes cells of another height that fit in its rows.
  for (Shelf& shelf : m_shelves) {
    // An empty shelf's spans have joined into one of full width, so Carve can't fail. Only
    // cellHeight changes: cells of 12 on a 20-row shelf leave 8 rows idle, and once empty it can
    // take 20 again.
    if (shelf.cells != 0 || shelf.height < height) continue;
    shelf.cellHeight = height;
    Carve(shelf, width, x);
    *y = shelf.y;
    return true;
  }
  return false;
}

bool AtlasPage::MakeTexture(int width, int height, int rows, boost::shared_ptr<TextureResource>* texture) const {
  boost::shared_ptr<TextureResource> made;
  if (!Image::CreateTexture(static_cast<int>(m_format), width, height, m_format, m_type, nullptr, made)) return false;
  // The upload goes to the bound texture, so CreateTexture must have left the new one bound, and
  // width must be the row length of m_texels.
  if (rows > 0) {
    ClearGLErrors();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, rows, m_format, m_type, m_texels.get());
    if (glGetError() != GL_NO_ERROR) return false;
  }
  *texture = std::move(made);
  return true;
}

bool AtlasPage::Grow(int width, int height) {
  if (!m_texels) return false;
  int bottom = 0;
  {
    // Another thread's Free can only lower m_bottom after this, so the rows copied still cover the
    // cells. The sides change only in this method, so it reads them without the lock.
    std::lock_guard<std::mutex> guard(m_lock);
    bottom = m_bottom;
  }
  const bool rowsTaken = bottom + height > m_height;
  bool wider = m_width < width || !rowsTaken;
  // A side at its largest passes the doubling to the other; if both are, the test below refuses.
  if (wider ? m_width == m_largest : m_height == m_largest) wider = !wider;
  const int newWidth = wider ? 2 * m_width : m_width;
  const int newHeight = wider ? m_height : 2 * m_height;
  if (newWidth > m_largest || newHeight > m_largest) return false;
  std::unique_ptr<uint16_t[], FreeTexels> texels(
      static_cast<uint16_t*>(std::calloc(static_cast<size_t>(newWidth) * newHeight, sizeof(uint16_t))));
  if (!texels) return false;
  // Wider pages have longer rows, so each row moves: from width 256 to 512, row 3 goes from index
  // 768 to 1536.
  for (int row = 0; row < bottom; ++row)
    std::memcpy(&texels[static_cast<size_t>(row) * newWidth], &m_texels[static_cast<size_t>(row) * m_width],
                static_cast<size_t>(m_width) * sizeof(uint16_t));
  // MakeTexture reads m_texels, so the new layout goes in first; on failure the swap back leaves
  // the page as it was.
  std::swap(m_texels, texels);
  boost::shared_ptr<TextureResource> texture;
  if (!MakeTexture(newWidth, newHeight, bottom, &texture)) {
    std::swap(m_texels, texels);
    Debug::Trace(u"[Orvanta][Error] texture atlas page %d x %d failed\n", newWidth, newHeight);
    return false;
  }
  m_texture = std::move(texture);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (wider) {
      for (Shelf& shelf : m_shelves) {
        // From 256 to 512, a last span {200, 56} becomes {200, 312}, and a shelf taken up to its
        // edge gets {256, 256}. m_width must keep its old value until the loop ends.
        if (!shelf.free.empty() && shelf.free.back().x + shelf.free.back().width == m_width)
          shelf.free.back().width += newWidth - m_width;
        else
          shelf.free.push_back(Span{m_width, newWidth - m_width});
      }
    }
    m_width = newWidth;
    m_height = newHeight;
  }
  m_inverseWidth = 1.0f / static_cast<float>(newWidth);
  m_inverseHeight = 1.0f / static_cast<float>(newHeight);
  if (newWidth == m_largest && newHeight == m_largest) m_texels.reset();
  return true;
}

bool AtlasPage::Upload(int x, int y, int width, int height, const uint16_t* texels) {
  // Source rows are padded to even widths, 5 texels to a pitch of 6; the copy below steps by pitch
  // there and by m_width in the page, leaving the padding out.
  const int pitch = WordAlignedPitch(width);
  ClearGLErrors();
  BindTextureForUpload(Name());
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, m_format, m_type, texels);
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    Debug::Trace(u"[Orvanta][Error] texture atlas cell %d x %d failed(Err: %X)\n", width, height,
                 static_cast<unsigned>(error));
    return false;
  }
  if (m_texels) {
    for (int row = 0; row < height; ++row)
      std::memcpy(&m_texels[static_cast<size_t>(y + row) * m_width + x], &texels[static_cast<size_t>(row) * pitch],
                  static_cast<size_t>(width) * sizeof(uint16_t));
  }
  return true;
}

void AtlasPage::Free(int x, int y, int width, int height) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pins != 0)
    m_freedWhilePinned.push_back(Place{x, y, width, height});
  else
    FreeLocked(Place{x, y, width, height});
}

void AtlasPage::Pin() {
  std::lock_guard<std::mutex> guard(m_lock);
  ++m_pins;
}

void AtlasPage::Unpin() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (--m_pins != 0) return;
  for (const Place& place : m_freedWhilePinned) FreeLocked(place);
  // clear keeps the vector's capacity, so the room that reservations made still serves later
  // frees.
  m_freedWhilePinned.clear();
}

void AtlasPage::FreeLocked(const Place& place) {
  const auto shelf =
      std::find_if(m_shelves.begin(), m_shelves.end(), [&place](const Shelf& s) { return s.y == place.y; });
  if (shelf == m_shelves.end() || shelf->cellHeight != place.height) return;
  // The span goes back in order, joined with the free spans it touches.
  auto next =
      std::find_if(shelf->free.begin(), shelf->free.end(), [&place](const Span& s) { return s.x > place.x; });
  // Spans stay in x order, so only the two neighbours can touch the new one. With {0, 10} and {30,
  // 226} free, freeing {10, 20} joins right to {10, 246}, then left to {0, 256}.
  next = shelf->free.insert(next, Span{place.x, place.width});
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
    // Also takes shelves that emptied earlier but had others below them; the white block's cell
    // stops the loop at the latest.
    m_bottom = m_shelves.back().y;
    m_shelves.pop_back();
  }
}

AtlasCell::AtlasCell(std::shared_ptr<AtlasPage> page, int x, int y, int width, int height, int textureWidth,
                     int textureHeight, Bstrlib::BString key)
    : page(std::move(page)),
      x(x),
      y(y),
      width(width),
      height(height),
      textureWidth(textureWidth),
      textureHeight(textureHeight),
      key(std::move(key)) {}

// The body runs before the page member lets go, so the page outlives this call even if this was
// its last holder.
AtlasCell::~AtlasCell() { page->Free(x, y, width, height); }

}  // namespace tessel7
