// Buffer.cpp - the album's memory blocks over the counted heap.
#include "Buffer.h"

#include <memory>
#include <string>

#include "CountedAlloc.h"
#include "PhotoLog.h"
#include "platform/files.h"

namespace {

constexpr const char16_t* kSource = u".\\caps\\Buffer";

}  // namespace

void Buffer::Release() {
  // Outside-owned memory is only let go of. The flag is cleared afterwards, so a block allocated
  // next counts as owned and will be freed.
  if (!m_OutsideOwned) CountedFree(m_pData);
  m_Size = 0;
  m_pData = nullptr;
  m_Stride = 0;
  m_OutsideOwned = false;
}

bool Buffer::Create(int width, int height, int) {
  Release();
  // Negative sizes count as 0 here and are refused below. A width of 101 gives 202 bytes, rounded
  // up to 204.
  const uint64_t stride = (uint64_t(width < 0 ? 0 : width) * 2 + 3) & ~uint64_t{3};
  const uint64_t size = stride * uint64_t(height < 0 ? 0 : height);
  if (width > 0 && height > 0 && size <= caps::kMaxKitBytes) {
    m_pData = static_cast<uint8_t*>(CountedAllocGuarded(static_cast<size_t>(size), kSource, 42));
  }
  // Release left the pointer null, so this one test catches both a refused size and a failed
  // allocation. The size and stride are set only after it, which keeps a failed buffer empty.
  if (!m_pData) {
    PhotoLog(u"elog %s %d", kSource, 48);
    return false;
  }
  m_Size = static_cast<uint32_t>(size);
  m_Stride = static_cast<int>(stride);
  return true;
}

bool Buffer::Allocate(uint32_t size) {
  Release();
  if (size <= caps::kMaxKitBytes) m_pData = static_cast<uint8_t*>(CountedAllocGuarded(size, kSource, 118));
  if (!m_pData) {
    PhotoLog(u"elog %s %d", kSource, 124);
    Release();
    return false;
  }
  m_Size = size;
  return true;
}

bool Buffer::LoadFile(std::u16string_view path) {
  Release();
  // The log needs a terminated string, which a view does not promise.
  const std::u16string name(path);
  const auto file = platform::files::File::Open(path, platform::files::kRead, platform::files::kOpenExisting);
  if (!file) {
    // Read before any logging, which could replace the last error.
    const long error = platform::files::LastError();
    PhotoLog(u"elog %s %s %d", name.c_str(), kSource, 64);
    PhotoLog(u"elog %d %s %d", static_cast<int>(error), kSource, 65);
    return false;
  }
  const uint64_t size = file->Size();
  if (size <= caps::kMaxKitBytes) {
    m_pData = static_cast<uint8_t*>(CountedAllocGuarded(static_cast<size_t>(size), kSource, 77));
  }
  if (!m_pData) {
    PhotoLog(u"elog %s %s %d", name.c_str(), kSource, 83);
    PhotoLog(u"elog %d %s %d", static_cast<int>(size), kSource, 84);
    return false;
  }
  m_Size = static_cast<uint32_t>(size);
  uint32_t done = 0;
  // A short read counts as a failure too: the block is released, so a caller never sees a partly
  // filled file.
  if (!file->Read(m_pData, m_Size, &done) || done != m_Size) {
    PhotoLog(u"elog %s %s %d", name.c_str(), kSource, 94);
    PhotoLog(u"elog %d %s %d", static_cast<int>(size), kSource, 95);
    Release();
    return false;
  }
  return true;
}
