// TextureAtlas.cpp - placing a picture's texels, with their border, in a page of their kind.
#include "TextureAtlas.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "TextureBinding.h"
#include "tessel7/Debug.h"
#include "tessel7/QuadBatch.h"

namespace tessel7 {

namespace {

bool Sixteen(unsigned format, unsigned type) {
  return (format == GL_RGB && type == GL_UNSIGNED_SHORT_5_6_5) ||
         (format == GL_RGBA && type == GL_UNSIGNED_SHORT_4_4_4_4);
}

}  // namespace

boost::shared_ptr<TextureResource> TextureAtlas::Place(const Image::Texels& texels, const Bstrlib::BString& key) {
  const unsigned format = texels.format, type = texels.type;
  if (!Sixteen(format, type)) return nullptr;
  const int w = texels.width;
  const int h = texels.height;
  if (w < 1 || h < 1 || w > kLargestPicture || h > kLargestPicture) return nullptr;
  int x = 0, y = 0;
  std::shared_ptr<AtlasPage> page = PageFor(format, type, w + 2, h + 2, &x, &y);
  if (!page) return nullptr;
  auto cell = std::make_unique<AtlasCell>(page, x, y, w, h, key);

  // The cell's rows, each a whole number of 32-bit words as GL reads them: row j is the picture's
  // row j - 1, column i its column i - 1, both taken round the picture's edges.
  const int pitch = (w + 2 + 1) & ~1;
  std::vector<uint16_t> cellTexels(static_cast<size_t>(pitch) * (h + 2));
  for (int j = 0; j < h + 2; ++j) {
    const uint16_t* row = &texels.data[static_cast<size_t>((j + h - 1) % h) * static_cast<size_t>(texels.pitch)];
    uint16_t* target = &cellTexels[static_cast<size_t>(j) * pitch];
    target[0] = row[w - 1];
    std::copy(row, row + w, target + 1);
    target[w + 1] = row[0];
  }
  // Quads waiting to be drawn with this page are drawn before it changes.
  QuadBatch::FlushPending();
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }
  BindTextureForUpload(page->Name());
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w + 2, h + 2, format, type, cellTexels.data());
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    Debug::Trace(u"[Orvanta][Error] texture atlas cell %d x %d failed(Err: %X)\n", w, h, static_cast<unsigned>(error));
    return nullptr;
  }
  return boost::shared_ptr<TextureResource>(new TextureResource(std::move(cell)));
}

std::shared_ptr<AtlasPage> TextureAtlas::PageFor(unsigned format, unsigned type, int width, int height, int* x,
                                                 int* y) {
  m_pages.erase(std::remove_if(m_pages.begin(), m_pages.end(), [](const auto& page) { return page.expired(); }),
                m_pages.end());
  for (const std::weak_ptr<AtlasPage>& held : m_pages) {
    std::shared_ptr<AtlasPage> page = held.lock();
    if (page && page->Format() == format && page->Type() == type && page->Reserve(width, height, x, y)) return page;
  }
  if (m_side == 0) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    m_side = std::min(kPageSide, static_cast<int>(largest));
  }
  if (width > m_side || height > m_side) return nullptr;
  std::shared_ptr<AtlasPage> page = AtlasPage::Create(m_side, format, type);
  if (!page || !page->Reserve(width, height, x, y)) return nullptr;
  m_pages.push_back(page);
  return page;
}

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
