// ShareImageCacher.cpp - thumbnails as checked entries of the shared cache.
#include "ShareImageCacher.h"

#include <cstring>
#include <new>
#include <string>

#include "CountedAlloc.h"
#include "PhotoLog.h"
#include "Session.h"
#include "platform/clock.h"

namespace {

// Turns a request's 5-6-5 pixels into a JPEG entry for the file cache, and a cached entry back
// into a request's JPEG. Both ways go through Begin, which opens the cache on demand through Init.
// A store lays out ten header words in front of the data; a fetch tests size, sign, checksum,
// quality and dimensions before it changes the request. The word order must stay the same on both
// sides.
constexpr const char16_t* kSource = u".\\ShareImageCacher";
// memcpy lets the entry have any alignment; the words are kept in the processor's own byte order.
uint32_t Word(const uint8_t* entry, int i) {
  uint32_t v;
  std::memcpy(&v, entry + 4 * i, 4);
  return v;
}

void PutWord(uint8_t* entry, int i, uint32_t v) { std::memcpy(entry + 4 * i, &v, 4); }

uint32_t Checksum(const uint8_t* entry) {
  uint32_t sum = 0;
  // Words 0 to 8 only, since word 9 holds the sum itself; the unsigned addition wraps on overflow,
  // the same when storing and fetching.
  for (int i = 0; i < 9; ++i) sum += Word(entry, i);
  return sum;
}

}  // namespace

bool ShareImageCacher::Init() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pFileCache) return true;
  m_pFileCache.reset(new (std::nothrow) FileCache);
  if (!m_pFileCache) {
    PhotoLog(u"elog %s %d", kSource, 91);
    return false;
  }
  platform::files::CreateDirectories(kCacheFolder);
  const std::u16string folder = kCacheFolder;
  if (!m_pFileCache->Open(folder + u"PG_IC_C", folder + u"PG_IC_R", folder + u"PG_IC_L", cacheindex::kMaxFileCount,
                          cacheindex::kSlotSize)) {
    PhotoLog(u"elog %s %d", kSource, 100);
    // An unopened cache must not stay in the pointer: the next Init would take it for a ready one
    // and return true.
    m_pFileCache.reset();
    return false;
  }
  return true;
}

bool ShareImageCacher::Begin(const char16_t* record, std::u16string_view path) {
  PhotoLog(record, std::u16string(path).c_str());
  if (Init()) return true;
  PhotoLog(u"ShareImageCacher invalid.");
  return false;
}

void ShareImageCacher::Release() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pFileCache.reset();
}

bool ShareImageCacher::SaveImageCache(std::u16string_view path, uint32_t timeLow, uint32_t timeHigh,
                                      CacheRequest* request) {
  const uint32_t start = platform::TickCount();
  if (!Begin(u"SaveImageCache %s", path)) return false;
  Session session;
  const caps::KitPicture pixels{request->m_Output.Kit(), request->m_OutputWidth, request->m_OutputHeight,
                                request->m_Output.m_Stride, caps::kColourRgb565};
  if (!session.OpenRaw(pixels)) {
    PhotoLog(u"elog %s %d", kSource, 153);
    return false;
  }
  caps::KitBuffer* jpeg = nullptr;
  request->ReplaceCached(nullptr);
  if (caps::KitBufferCreate(0, &jpeg) != caps::CERR_OK) {
    PhotoLog(u"elog %s %d", kSource, 165);
    return false;
  }
  // Handed over before encoding, so the early returns below do not destroy it; the request keeps
  // the JPEG even when the push into the cache fails.
  request->ReplaceCached(jpeg);
  const caps::KitResult encoded = session.Kit()->EncodeJpeg(jpeg, request->m_OutputWidth, request->m_OutputHeight);
  if (encoded != caps::CERR_OK) {
    PhotoLog(u"elog %d %s %d", static_cast<int>(encoded), u".\\caps\\Session", 693);
    PhotoLog(u"elog %s %d", kSource, 171);
    return false;
  }
  session.Close();

  // Added in 64 bits: 0xFFFFFFF0 plus 40 would wrap to 24 in 32 bits and pass the limit check.
  const uint64_t entrySize = uint64_t{kEntryHeaderSize} + jpeg->size;
  auto* entry = entrySize <= caps::kMaxKitBytes ? static_cast<uint8_t*>(CountedAlloc(entrySize)) : nullptr;
  if (!entry) {
    PhotoLog(u"elog %s %d", kSource, 184);
    return false;
  }
  const int fields[] = {request->m_Quality,      request->m_Width,       request->m_Height,
                        request->m_SourceWidth,  request->m_SourceHeight, request->m_OutputWidth,
                        request->m_OutputHeight};
  PutWord(entry, 0, kEntrySign);
  for (int i = 0; i < 7; ++i) PutWord(entry, 1 + i, static_cast<uint32_t>(fields[i]));
  PutWord(entry, 8, jpeg->size);
  PutWord(entry, 9, Checksum(entry));
  std::memcpy(entry + kEntryHeaderSize, jpeg->data, jpeg->size);
  const uint32_t encodedAt = platform::TickCount();
  const bool pushed = m_pFileCache->Push(path, timeLow, timeHigh, entry, static_cast<uint32_t>(entrySize));
  if (pushed) {
    PhotoLog(u"Cache Size: %d", static_cast<int>(entrySize));
    PhotoLog(u"SaveImageCache %u %u", encodedAt - start, platform::TickCount() - encodedAt);
  } else {
    PhotoLog(u"elog %s %d", kSource, 211);
  }
  CountedFree(entry);
  return pushed;
}

bool ShareImageCacher::GetImageCache(std::u16string_view path, uint32_t timeLow, uint32_t timeHigh,
                                     CacheRequest* request) {
  const uint32_t start = platform::TickCount();
  if (!Begin(u"GetImageCache %s", path)) return false;
  uint8_t* entry = nullptr;
  uint32_t size = 0;
  if (!m_pFileCache->GetCacheDirect(path, timeLow, timeHigh, &entry, &size)) {
    PhotoLog(u"elog %s %d", kSource, 242);
    return false;
  }
  // The refusals below leave through this, so that the entry read from the cache is freed.
  const auto refuse = [&](const char16_t* why) {
    PhotoLog(why);
    CountedFree(entry);
    return false;
  };
  // The entry's own data size must fit in what was read.
  if (size < kEntryHeaderSize || size > cacheindex::kSlotSize || Word(entry, 8) > size - kEntryHeaderSize) {
    // The header test comes first, as a shorter entry has no complete header and would make the
    // subtraction wrap. An entry of 100 bytes may hold at most 60 of data.
    return refuse(u"Cache data size is NG.");
  }
  if (Word(entry, 0) != kEntrySign) return refuse(u"Cache header sign is NG.");
  if (Word(entry, 9) != Checksum(entry)) return refuse(u"Cache header checksum is NG.");
  // A lower number is the better quality: a stored 2 serves a request for 3, a stored 3 does not
  // serve one for 2.
  if (static_cast<int>(Word(entry, 1)) > request->m_Quality) return refuse(u"Cache quality is not good.");
  // Both sides must reach the request: a stored 320x240 serves 240x240 but not 240x320.
  if (static_cast<int>(Word(entry, 2)) < request->m_Width || static_cast<int>(Word(entry, 3)) < request->m_Height) {
    return refuse(u"Cache size is smaller.");
  }
  request->m_SourceWidth = static_cast<int>(Word(entry, 4));
  request->m_SourceHeight = static_cast<int>(Word(entry, 5));
  request->m_OutputWidth = static_cast<int>(Word(entry, 6));
  request->m_OutputHeight = static_cast<int>(Word(entry, 7));
  caps::KitBuffer* jpeg = nullptr;
  if (caps::KitBufferCreateCopy(entry + kEntryHeaderSize, Word(entry, 8), &jpeg) != caps::CERR_OK) {
    PhotoLog(u"elog %s %d", kSource, 315);
    CountedFree(entry);
    return false;
  }
  request->ReplaceCached(jpeg);
  // The request now takes the entry's values in place of those asked for: asked for 240x240, it
  // may come back with 320x240.
  request->m_Quality = static_cast<int>(Word(entry, 1));
  request->m_Width = static_cast<int>(Word(entry, 2));
  request->m_Height = static_cast<int>(Word(entry, 3));
  PhotoLog(u"GetImageCache %u", platform::TickCount() - start);
  CountedFree(entry);
  return true;
}
