// TextureResource.cpp - the texture name's hand-over to the UI thread's deletion queue, and a cell's
// return to its atlas page.
#include "tessel7/render/TextureResource.h"

#include "tessel7/scene/Movie.h"
#include "TextureAtlas.h"

TextureResource::TextureResource(uint32_t name) : m_name(name) {
  // The destructor queues the name: its room is made now, so that it allocates nothing.
  if (m_name != 0) tessel7::Movie::ReserveTextureDeletion();
}

TextureResource::TextureResource(std::unique_ptr<tessel7::AtlasCell> cell) : m_name(0), m_cell(std::move(cell)) {}

uint32_t TextureResource::CellName() const { return m_cell->page->Name(); }

TextureResource::~TextureResource() {
  // A cell's name is its page's, the page's to delete.
  if (m_name != 0) tessel7::Movie::DeleteReservedTexture(m_name);
  m_name = 0;
}
