// ResourceCache.cpp - the texture table shared by path, and the persistent textures.
#include "tessel7/ResourceCache.h"

#include <string_view>

#include "tessel7/Image.h"
#include "tessel7/NameHash.h"

using Bstrlib::BString;

namespace tessel7 {

boost::scoped_ptr<ResourceCache> ResourceCache::m_Instance;

size_t ResourceCache::PathHash::operator()(const BString& path) const {
  return NameHash(std::u16string_view(path.CStr(), static_cast<size_t>(path.length())));
}

ResourceCache::ResourceCache() : m_textures(100) { m_textures.max_load_factor(1.0f); }

ResourceCache::~ResourceCache() = default;

ResourceCache& ResourceCache::Instance() {
  if (!m_Instance) m_Instance.reset(new ResourceCache());
  return *m_Instance;
}

void ResourceCache::Destroy() { m_Instance.reset(); }

bool ResourceCache::GetTexture(BString path, boost::shared_ptr<TextureResource>& texture) {
  path.toupper();
  auto found = m_textures.find(path);
  if (found != m_textures.end()) {
    if (boost::shared_ptr<TextureResource> live = found->second.lock()) {
      texture = live;
      return true;
    }
  }
  Image image;
  if (!image.LoadFile(path)) return false;
  boost::shared_ptr<TextureResource> loaded;
  if (!image.GetTexture(loaded) || !loaded) return false;
  m_textures[path] = loaded;
  texture = loaded;
  return true;
}

void ResourceCache::GarbageCollect() {
  std::vector<BString> dead;
  for (const auto& entry : m_textures) {
    if (entry.second.expired()) dead.push_back(entry.first);
  }
  for (const BString& key : dead) m_textures.erase(key);
}

bool ResourceCache::AddPersistentTexture(const BString& path) {
  boost::shared_ptr<TextureResource> texture;
  if (!GetTexture(path, texture)) return false;
  m_persistent.push_back(texture);
  return true;
}

}  // namespace tessel7
