// ResourceCache.cpp - the texture table shared by path, the persistent textures and the failures
// remembered until their files change.
#include "tessel7/ResourceCache.h"

#include <string_view>

#include "platform/files.h"
#include "tessel7/Image.h"
#include "tessel7/NameHash.h"
#include "tessel7/ProblemTally.h"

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

bool ResourceCache::FileStamp::operator==(const FileStamp& other) const {
  return exists == other.exists && size == other.size && lastWriteTime == other.lastWriteTime;
}

ResourceCache::FileStamp ResourceCache::FileStamp::Of(const BString& path) {
  FileStamp stamp;
  const std::u16string_view devicePath(path.CStr(), static_cast<size_t>(path.length()));
  if (const auto info = platform::files::GetFileInfo(devicePath)) {
    stamp.exists = true;
    stamp.size = info->size;
    stamp.lastWriteTime = info->lastWriteTime;
  }
  return stamp;
}

bool ResourceCache::GetTexture(BString path, boost::shared_ptr<TextureResource>& texture) {
  return FindTexture(std::move(path), texture) == Outcome::Texture;
}

ResourceCache::Outcome ResourceCache::FindTexture(BString path, boost::shared_ptr<TextureResource>& texture) {
  const std::u16string asWritten(path.CStr(), static_cast<size_t>(path.length()));
  path.toupper();
  auto found = m_textures.find(path);
  if (found != m_textures.end()) {
    if (boost::shared_ptr<TextureResource> live = found->second.lock()) {
      texture = live;
      return Outcome::Texture;
    }
  }
  auto failed = m_failures.find(path);
  const FileStamp stamp = FileStamp::Of(path);
  if (failed != m_failures.end() && failed->second == stamp) return Outcome::StillFailing;
  Image image;
  image.TextureOnly(true);
  boost::shared_ptr<TextureResource> loaded;
  if (!image.LoadFile(path) || !image.GetTexture(loaded) || !loaded) {
    m_failures[path] = stamp;
    ProblemTally::Note(ProblemTally::kPictureNotFound, asWritten);
    return Outcome::Failed;
  }
  if (failed != m_failures.end()) m_failures.erase(failed);
  m_textures[path] = loaded;
  texture = loaded;
  return Outcome::Texture;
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
