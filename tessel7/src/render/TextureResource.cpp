// TextureResource.cpp - the texture name's hand-over to the UI thread's deletion queue, and a cell's
// return to its atlas page.
#include "tessel7/TextureResource.h"

#include "TextureAtlas.h"
#include "tessel7/Movie.h"

TextureResource::TextureResource(uint32_t name) : m_name(name) {}

TextureResource::TextureResource(std::unique_ptr<tessel7::AtlasCell> cell)
    : m_name(cell->page->Name()), m_cell(std::move(cell)) {}

TextureResource::~TextureResource() {
  if (m_cell) {
    m_cell.reset();  // the page's name is the page's to delete
  } else if (m_name != 0) {
    tessel7::Movie::DeleteTexture(m_name);
  }
  m_name = 0;
}
