// TextureResource.h - one GL texture name, always held through boost::shared_ptr.
// Whoever releases the last reference, on whatever thread, queues the name for deletion on the UI
// thread (Movie::DeleteTexture); the GL name is never deleted here. Textures are made only by the
// image uploads (Image::CreateTexture), the compressed-texture loader (Qualcomm::LoadTexture) and
// the texture atlas of the resource cache.
// A texture of the atlas is a picture's or a text's cell in a page that other small pictures and
// texts share: its name is the page's (a page that grows takes a new name), its texture coordinates
// are mapped into the cell (AtlasCell), and releasing it gives the cell back to its page, which goes
// when its last cell does. Only drawing that knows about cells is handed one (sprites, through the
// resource cache, and texts).
#pragma once

#include <cstdint>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "tessel7/foundation/Export.h"

namespace tessel7 {
struct AtlasCell;
}

class TESSEL7_API TextureResource {
 public:
  // Takes the name; its room in the deletion queue is made here, so the destruction allocates
  // nothing. Throws std::bad_alloc without memory for it, the name then staying the caller's.
  explicit TextureResource(uint32_t name);
  // A cell of an atlas page; it holds the page.
  explicit TextureResource(std::unique_ptr<tessel7::AtlasCell> cell);
  ~TextureResource();
  TextureResource(const TextureResource&) = delete;
  TextureResource& operator=(const TextureResource&) = delete;

  uint32_t GetName() const { return m_cell ? CellName() : m_name; }
  // The cell of a texture of the atlas; null for a texture of its own.
  const tessel7::AtlasCell* GetAtlasCell() const { return m_cell.get(); }

 private:
  uint32_t CellName() const;

  uint32_t m_name;
  std::unique_ptr<tessel7::AtlasCell> m_cell;
};
