// TextureResource.h - one GL texture name, always held through boost::shared_ptr.
// Whoever releases the last reference, on whatever thread, queues the name for deletion on the UI
// thread (Movie::DeleteTexture); the GL name is never deleted here. Textures are made only by the
// image uploads (Image::CreateTexture) and the compressed-texture loader (Qualcomm::LoadTexture).
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "tessel7/Export.h"

class TESSEL7_API TextureResource {
 public:
  explicit TextureResource(uint32_t name) : m_name(name) {}
  ~TextureResource();
  TextureResource(const TextureResource&) = delete;
  TextureResource& operator=(const TextureResource&) = delete;

  uint32_t GetName() const { return m_name; }

 private:
  uint32_t m_name;
};
