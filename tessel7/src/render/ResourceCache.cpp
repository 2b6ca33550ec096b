// ResourceCache.cpp - the texture table shared by path, the persistent textures and the failures
// remembered until their files change (the most recent ones, within their bounds).
#include "tessel7/render/ResourceCache.h"

#include <string_view>

#include "luart/limits.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/render/Image.h"
#include "tessel7/render/QuadBatch.h"
#include "tessel7/render/TextureMemory.h"
#include "TextureAtlas.h"

using Bstrlib::BString;

namespace tessel7 {

// Gives out one shared texture for each path, loading the file when no live texture is known. The
// tables hold weak references, so a texture lives as long as its users, or as long as the cache if
// it was added as persistent. FindTexture ties the parts together: it tries the table, then the
// remembered failures and the frame's decoding budget, and only then loads, recording either the
// texture or the failure. BeginFrame has to be called once a frame, since both the budget and the
// once-a-frame look at a failure are measured from it.
boost::scoped_ptr<ResourceCache> ResourceCache::m_Instance;

namespace {
// 0 lifts the limit: FindTexture then never answers Waiting.
uint64_t g_decodeBudget = ResourceCache::kDecodeBudget;
}  // namespace

void ResourceCache::SetDecodeBudget(uint64_t bytes) { g_decodeBudget = bytes; }

size_t ResourceCache::PathHash::operator()(const BString& path) const {
  return NameHash(path.View());
}

ResourceCache::ResourceCache() : m_textures(100), m_placed(100), m_atlas(std::make_shared<TextureAtlas>()) {
  m_textures.max_load_factor(1.0f);
  m_placed.max_load_factor(1.0f);
}

ResourceCache::~ResourceCache() = default;

// Made on first use. After Destroy the next call makes a new, empty cache, so a reference kept
// from before must not be used.
ResourceCache& ResourceCache::Instance() {
  if (!m_Instance) m_Instance.reset(new ResourceCache());
  return *m_Instance;
}

void ResourceCache::Destroy() { m_Instance.reset(); }

// Two looks at a file that stays missing compare equal, so its failure stands until the file
// appears.
bool ResourceCache::FileStamp::operator==(const FileStamp& other) const {
  return exists == other.exists && size == other.size && lastWriteTime == other.lastWriteTime;
}

ResourceCache::FileStamp ResourceCache::FileStamp::Of(const BString& path) {
  FileStamp stamp;
  const std::u16string_view devicePath = path.View();
  if (const auto info = platform::files::GetFileInfo(devicePath)) {
    stamp.exists = true;
    stamp.size = info->size;
    stamp.lastWriteTime = info->lastWriteTime;
  }
  return stamp;
}

bool ResourceCache::GetTexture(BString path, boost::shared_ptr<TextureResource>& texture, Placement placement) {
  return FindTexture(std::move(path), texture, placement) == Outcome::Texture;
}

ResourceCache::Outcome ResourceCache::FindTexture(BString path, boost::shared_ptr<TextureResource>& texture,
                                                  Placement placement, Asking asking) {
  // Copied before the path is upper-cased, so that problems are reported in the caller's spelling.
  // The upper-case form is both the key and the name opened, so spellings that differ only in case
  // share a texture.
  const std::u16string asWritten(path.View());
  path.toupper();
  // Textures asked for the atlas have a table of their own, because they may be cells of a page; a
  // caller that did not ask for that must not be handed one. With batching off, both kinds of
  // request use m_textures.
  const bool atlas = placement == Placement::Atlas && QuadBatch::IsEnabled();
  Table& table = atlas ? m_placed : m_textures;
  auto found = table.find(path);
  if (found != table.end()) {
    // An entry whose texture has died counts as missing; the load below overwrites it.
    if (boost::shared_ptr<TextureResource> live = found->second.lock()) {
      texture = live;
      return Outcome::Texture;
    }
  }
  const bool forFrame = asking == Asking::ForFrame;
  auto failed = m_failures.find(path);
  // A failure already looked at in this frame is answered without touching the file, however many
  // sprites ask for it.
  if (forFrame && failed != m_failures.end() && failed->lookedAt == m_frame) return Outcome::StillFailing;
  // Compared before the load, whose cost is not yet known, so the last load may overrun: with a
  // budget of 1000 and 999 spent, one more picture of any size is loaded and the next waits for
  // BeginFrame.
  if (forFrame && g_decodeBudget > 0 && m_decodeSpent >= g_decodeBudget) return Outcome::Waiting;
  FileStamp stamp;
  if (failed != m_failures.end()) {
    if (StillFails(*failed, stamp)) return Outcome::StillFailing;
  } else {
    stamp = LookAt(path);
  }

  // The stamp dates from before the load, so a file rewritten meanwhile differs at the next look
  // and is tried again.
  Failure failure{path, stamp};
  failure.heldBefore = luart::MemoryInUse();
  failure.limit = luart::MemoryLimit();
  failure.lookedAt = m_frame;
  // Compared with the count after the load to tell a refusal of texture memory from a bad file.
  const uint64_t texturesRefused = TextureMemory::Refusals();
  Image image;
  image.TextureOnly(true);
  boost::shared_ptr<TextureResource> loaded;
  ++m_loads;
  const bool made = image.LoadFile(path) && MakeTexture(image, path, atlas, loaded) && loaded;
  // Failed loads are charged too, and the fixed kLoadCost makes many tiny ones use up the budget
  // as well.
  m_decodeSpent += kLoadCost + image.LoadBytes();
  if (!made) {
    failure.forMemory = image.RefusedForMemory() || TextureMemory::Refusals() != texturesRefused;
    RememberFailure(failure);
    if (failure.forMemory) {
      ProblemTally::Note(ProblemTally::kRefusedForMemory, u"the picture " + asWritten);
    } else if (!stamp.exists) {
      ProblemTally::Note(ProblemTally::kPictureNotFound, asWritten);
    } else {
      const std::string& why = image.LoadProblem().empty() ? "no texture was made of it" : image.LoadProblem();
      ProblemTally::Note(ProblemTally::kPictureNotDecoded, asWritten + u" (" + platform::Utf8ToUtf16(why) + u")");
    }
    return Outcome::Failed;
  }
  if (failed != m_failures.end()) ForgetFailure(failed);
  table[path] = loaded;
  texture = loaded;
  return Outcome::Texture;
}

void ResourceCache::BeginFrame() {
  ++m_frame;
  m_decodeSpent = 0;
}

// Fills `stamp` whenever it returns false, which is when the caller needs it for a new attempt;
// the early return leaves it alone. For a memory failure with 900 held and a limit of 1000,
// holding 850 now is enough to try again, even if the file is unchanged.
bool ResourceCache::StillFails(const Failure& failure, FileStamp& stamp) {
  failure.lookedAt = m_frame;
  // What memory refused then is refused now as long as no less is held and no more allowed.
  if (failure.forMemory && luart::MemoryInUse() >= failure.heldBefore && luart::MemoryLimit() <= failure.limit)
    return true;
  stamp = LookAt(failure.path);
  if (failure.forMemory) return false;
  return stamp == failure.stamp;
}

ResourceCache::FileStamp ResourceCache::LookAt(const BString& path) {
  ++m_fileLooks;
  return FileStamp::Of(path);
}

// A picture that the atlas does not take, for its size, its format or lack of room, falls back to
// a texture of its own.
bool ResourceCache::MakeTexture(Image& image, const BString& key, bool atlas, boost::shared_ptr<TextureResource>& out) {
  // Only a bitmap small enough is worth its texels' copy (a compressed texture has none).
  if (atlas && Image::TextureSide(image.GetWidth()) <= TextureAtlas::kLargestPicture &&
      Image::TextureSide(image.GetHeight()) <= TextureAtlas::kLargestPicture) {
    Image::Texels texels;
    if (image.GetTexels(texels)) {
      out = m_atlas->Place(texels, key);
      if (out) return true;
    }
  }
  return image.GetTexture(out);
}

// Keeps both the number of failures and the total length of their paths within bounds. An older
// record of the same path goes first, so its units are not counted twice. A single path longer
// than kFailureUnitsKept ends up dropping itself too.
void ResourceCache::RememberFailure(Failure failure) {
  if (const auto known = m_failures.find(failure.path); known != m_failures.end()) ForgetFailure(known);
  // Read before the move below empties the path.
  const size_t units = failure.path.View().size();
  m_failures.insert(std::move(failure));
  m_failureUnits += units;
  auto& oldestFirst = m_failures.get<1>();
  while (m_failures.size() > kFailuresKept || m_failureUnits > kFailureUnitsKept)
    ForgetFailure(m_failures.project<0>(oldestFirst.begin()));
}

// The units come off first, as the erase invalidates the iterator.
void ResourceCache::ForgetFailure(Failures::iterator failure) {
  m_failureUnits -= failure->path.View().size();
  m_failures.erase(failure);
}

// Null when batching is off or the atlas could not place the bitmap, so the caller must be ready
// to do without a cell.
boost::shared_ptr<TextureResource> ResourceCache::PlaceBitmap(const uint16_t* bitmap, int pitch, int textureWidth,
                                                             int textureHeight, int width, int height) {
  if (!QuadBatch::IsEnabled()) return nullptr;
  return m_atlas->PlaceBitmap(bitmap, pitch, textureWidth, textureHeight, width, height);
}

ResourceCache::Figures ResourceCache::GetFigures() const {
  const TextureAtlas::Figures atlas = m_atlas->GetFigures();
  Figures figures;
  figures.atlasPages = atlas.pages;
  figures.atlasBytes = atlas.bytes;
  figures.atlasPictures = atlas.pictures;
  figures.failures = m_failures.size();
  figures.fileLooks = m_fileLooks;
  figures.loads = m_loads;
  return figures;
}

// Drops the entries of textures that have already died; it frees no live texture. The keys are
// collected first because erasing inside the loop would invalidate its iterator.
void ResourceCache::GarbageCollect() {
  for (Table* table : {&m_textures, &m_placed}) {
    std::vector<BString> dead;
    for (const auto& entry : *table) {
      if (entry.second.expired()) dead.push_back(entry.first);
    }
    for (const BString& key : dead) table->erase(key);
  }
}

// The strong reference in m_persistent keeps the texture alive when nobody draws it.
bool ResourceCache::AddPersistentTexture(const BString& path) {
  boost::shared_ptr<TextureResource> texture;
  if (!GetTexture(path, texture)) return false;
  m_persistent.push_back(texture);
  return true;
}

}  // namespace tessel7
