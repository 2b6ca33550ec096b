// ImageProvider.cpp - the image provider: its decode thread's step, the main and the full-image
// task, the album's requests, and the settings and drawing helpers.
#include "ImageProvider.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "BitmapFile.h"
#include "CountedAlloc.h"
#include "PhotoLog.h"
#include "QuenroVideoThumnail.h"
#include "platform/clock.h"
#include "platform/registry.h"

namespace {

constexpr const char16_t* kSource = u".\\ImageProvider";
// The decode thread works in slices of a few milliseconds, so a pause, a stop or a new current
// item is noticed between slices and not after a whole decode.
constexpr uint32_t kMainSliceMs = 5;
constexpr uint32_t kFullSliceMs = 3;
constexpr int kVideoType = 1;

// Guards g_resolutions. An empty optional means the registry has not been read yet, which a stored
// 0 could not tell apart from a missing value.
std::mutex g_resolutionsLock;
std::optional<uint32_t> g_resolutions;

}  // namespace

// The first call reads the registry and later calls return the kept value. A failure is kept as 0
// too, so a value written to the registry afterwards is not seen until the kept one is forgotten.
uint32_t ImageProvider::GetTextureResolutions() {
  namespace reg = platform::registry;
  std::lock_guard<std::mutex> hold(g_resolutionsLock);
  if (!g_resolutions) {
    uint32_t value = 0;
    reg::Key key{};
    long result = reg::OpenKey(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", &key);
    if (result == reg::kSuccess) {
      uint32_t type = 0;
      uint32_t size = sizeof(value);
      result = reg::QueryValue(key, u"rezor_photo_texture_resolutions", &type, &value, &size);
      // A value of another size may have filled only part of `value`, so it counts as missing.
      if (result != reg::kSuccess || size != sizeof(value)) value = 0;
      reg::CloseKey(key);
    }
    PhotoLog(u"rezor_photo_texture_resolutions:%08X  %08X", value, static_cast<uint32_t>(result));
    g_resolutions = value;
  }
  return *g_resolutions;
}

void ImageProvider::ForgetTextureResolutionsForTest() {
  std::lock_guard<std::mutex> hold(g_resolutionsLock);
  g_resolutions.reset();
}

// The pixels are 16 bits wide and each row is padded to a multiple of four bytes: a width of 5
// gives 10 bytes of pixels and a stride of 12.
void ImageProvider::DrawWhiteBorder(uint8_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return;
  const size_t stride = (size_t(width) * 2 + 3) & ~size_t{3};
  // The first and last rows are filled over the full stride, padding included. The loop then sets
  // just the outer two bytes on either side of a row, which for a width of 5 are bytes 0, 1, 8 and
  // 9.
  std::memset(pixels, 0xFF, stride);
  std::memset(pixels + stride * (height - 1), 0xFF, stride);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels + stride * y;
    row[0] = row[1] = 0xFF;
    row[size_t(width) * 2 - 2] = row[size_t(width) * 2 - 1] = 0xFF;
  }
}

bool ImageProvider::MakeBitmapFile(int width, int height, const uint8_t* pixels, uint8_t** bitmap, uint32_t* size) {
  if (WriteBitmapFile(width, height, pixels, 3, kSource, 1024, bitmap, size)) return true;
  // Bad arguments fail without this message, so it is logged only when the size and the pixels
  // were usable.
  if (width > 0 && height > 0 && pixels) PhotoLog(u"No Memory !!!");
  return false;
}

// The provider.

ImageProvider::ImageProvider() : AcThread(u"ImageProvider", 4) {
  m_MainTask.m_pProvider = this;
  m_FullTask.m_pProvider = this;
  PhotoLog(u"ImageProvider::ImageProvider");
}

// The thread's step uses the members of this object, so it has to be stopped before they are
// destroyed. Deinit copes with a provider that was never set up or is already down.
ImageProvider::~ImageProvider() {
  PhotoLog(u"ImageProvider::~ImageProvider");
  Deinit();
}

// On failure Deinit undoes the partial set-up, so the pointers stored here are null again when
// false is returned.
bool ImageProvider::Init(IImageItemSource* source, IDecodeFinishListener* listener,
                         CQuenroVideoThumnail* videoThumbnailer, ShareImageCacher* imageCacher) {
  PhotoLog(u"ImageProvider::Init");
  m_pItemSource = source;
  m_pFinishListener = listener;
  m_pVideoThumbnailer = videoThumbnailer;
  m_pImageCacher = imageCacher;
  const uint32_t count = m_Buffers.Create(BufferSource::kBufferSize, kPoolBuffers);
  if (count < kMinPoolBuffers) {
    PhotoLog(u"Can not create enough buffers ! %u", count);
    Deinit();
    return false;
  }
  // These two buffers are taken before any decode and stay marked in use until Deinit, so the main
  // task's Acquire does not hand them out for a slot.
  m_pTempBuffer = m_Buffers.Acquire();
  m_pFullImageBuffer = m_Buffers.Acquire();
  // The window of items kept decoded around the current one may not need more buffers than the
  // pool has left. It is made odd so that the current item has as many neighbours on both sides:
  // 10 buffers leave 8, which becomes 7, or three on each side.
  m_SensitiveCount = count - 2;
  if (m_SensitiveCount % 2 == 0) --m_SensitiveCount;
  PhotoLog(u"Sensitive Buffers Count = %u", m_SensitiveCount);
  return true;
}

void ImageProvider::Deinit() {
  PhotoLog(u"ImageProvider::Deinit");
  // A video thumbnail under way on the thread gives up rather than holding the stop; the grabber
  // serves the UI thread again afterwards.
  if (m_pVideoThumbnailer) m_pVideoThumbnailer->SetStopped(true);
  // The thread must have stopped before the tasks are cancelled, since both would otherwise work
  // on the same task objects and slots.
  Stop();
  if (m_pVideoThumbnailer) m_pVideoThumbnailer->SetStopped(false);
  // Cancelling hands a half-filled buffer back through its slot, so it has to come before the
  // slots are cleared and the pool is destroyed.
  CancelAllTasks();
  // Set directly because GiveBack leaves the reserved buffers in use.
  if (m_pTempBuffer) m_pTempBuffer->m_InUse = false;
  if (m_pFullImageBuffer) m_pFullImageBuffer->m_InUse = false;
  m_pTempBuffer = nullptr;
  m_pFullImageBuffer = nullptr;
  // The slots let go of their buffers before the pool goes: a later Init must not find them.
  for (Slot& slot : m_Slots) {
    slot.m_State = kNotDecoded;
    slot.m_pBuffer = nullptr;
  }
  m_Buffers.Destroy();
  m_Active = true;
  m_LastMainDone = -1;
  m_LastFullDone = -1;
  m_SensitiveCount = 0;
  m_pItemSource = nullptr;
  m_pFinishListener = nullptr;
  m_pVideoThumbnailer = nullptr;
  m_pImageCacher = nullptr;
  m_ItemCount = 0;
  m_CurrentItem = 0;
}

void ImageProvider::CancelAllTasks() {
  PhotoLog(u"CancelAllTasks");
  m_MainTask.CancelTask();
  m_FullTask.CancelTask();
}

// Drops every decoded picture and takes the new item count, at most kMaxItems. The tasks go first
// because a running one still points into a slot. The loop runs over the old count, which covers
// the slots that were in use.
void ImageProvider::ResetItems() {
  if (!m_pItemSource) return;
  CancelAllTasks();
  const unsigned count = m_pItemSource->GetItemCount();
  for (unsigned i = 0; i < m_ItemCount; ++i) {
    Slot& slot = m_Slots[i];
    slot.m_State = kNotDecoded;
    GiveBack(slot.m_pBuffer.exchange(nullptr));
  }
  m_ItemCount = std::min(count, kMaxItems);
  PhotoLog(u"ImageProvider itemsCount %u", m_ItemCount);
  // The caller keeps the thread paused through its work on the new items (the leading decodes
  // run on its own thread) and resumes it itself.
  SelectItem(0);
}

// Decodes up to four items to the end on the calling thread, through the same main task the decode
// thread uses, so that thread must stay paused meanwhile. The listener is called on the calling
// thread too.
void ImageProvider::DecodeLeadingItems() {
  if (!m_pItemSource) return;
  for (unsigned i = 0; i < std::min(m_ItemCount, 4u); ++i) {
    m_MainTask.InitTask(static_cast<int>(i), m_pImageCacher);
    m_MainTask.m_pRunningTask->RunToEnd();
    m_MainTask.FinishTask();
  }
}

// The thread pauses itself when the current item has nothing left to do, so a new choice has to
// wake it.
void ImageProvider::SetCurrentItem(unsigned index) {
  if (SelectItem(index)) ResumeIfActive();
}

bool ImageProvider::SelectItem(unsigned index) {
  if (m_ItemCount == 0) {
    m_CurrentItem = 0;
    return false;
  }
  // An index past the end selects the last item: 12 in a list of 10 becomes 9.
  m_CurrentItem = std::min(index, m_ItemCount - 1);
  // No item has the index -1, so both slices look for work again, even when the same item is
  // selected twice.
  m_LastMainDone = -1;
  m_LastFullDone = -1;
  PhotoLog(u"ImageProvider currentItem %u", m_CurrentItem.load());
  return true;
}

// Closes the gap by moving the later slots down one place, buffers included, so their pictures
// need no new decode.
void ImageProvider::RemoveItem(unsigned index) {
  if (index >= m_ItemCount) return;
  PhotoLog(u"RemoveItem %u", index);
  CancelTasksDueToItemRemove(index);
  m_Slots[index].m_State = kNotDecoded;
  GiveBack(m_Slots[index].m_pBuffer.exchange(nullptr));
  for (unsigned i = index + 1; i < m_ItemCount; ++i) {
    Slot& from = m_Slots[i];
    Slot& to = m_Slots[i - 1];
    DecodeBuffer* buffer = from.m_pBuffer.load();
    // A buffer carries the index of its item, and HoldsPicture and EndsAt compare that with the
    // slot's. Without this step the picture moved from slot 5 to slot 4 would be taken for a stale
    // one.
    if (buffer) buffer->MoveDown();
    to.m_State = from.m_State.load();
    to.m_Cropped = from.m_Cropped;
    to.m_pBuffer = buffer;
  }
  // The last slot's buffer now belongs to the slot before it, so the pointer is just cleared;
  // giving it back would free a buffer still in use. When the last item itself was removed, its
  // slot is already empty.
  if (index != m_ItemCount - 1) {
    Slot& last = m_Slots[m_ItemCount - 1];
    last.m_State = kNotDecoded;
    last.m_pBuffer = nullptr;
  }
  --m_ItemCount;
  if (m_ItemCount == 0) {
    m_CurrentItem = 0;
  } else if (m_CurrentItem >= m_ItemCount) {
    m_CurrentItem = m_ItemCount - 1;
    m_LastMainDone = -1;
    m_LastFullDone = -1;
  }
}

// The removed item and those behind it change place, so a task on one of them would finish under
// the wrong index. Removing item 3 cancels a task on 3 or 7 and leaves one on 2 running.
void ImageProvider::CancelTasksDueToItemRemove(unsigned index) {
  PhotoLog(u"CancelTasksDueToItemRemove");
  // A cancelled task has index 0, which is also a real item, so the index counts only together
  // with a running task.
  if (m_MainTask.m_pRunningTask && m_MainTask.m_Index >= static_cast<int>(index)) {
    PhotoLog(u"Cancel main decode task.");
    m_MainTask.CancelTask();
  }
  if (m_FullTask.m_State != FullImageDecodeTask::kNone && m_FullTask.m_Index >= static_cast<int>(index)) {
    PhotoLog(u"Cancel full image decode task.");
    m_FullTask.CancelTask();
  }
}

// Returns a buffer to the pool, except for the two reserved ones, which stay in use. Null is
// accepted, so callers can pass whatever an exchange returned.
void ImageProvider::GiveBack(DecodeBuffer* buffer) {
  if (!buffer) return;
  if (buffer == m_pTempBuffer) {
    PhotoLog(u"Give back temp buffer.");
  } else if (buffer == m_pFullImageBuffer) {
    PhotoLog(u"Give back full image buffer.");
  } else {
    buffer->m_InUse = false;
  }
}

// Lets a request that paused the thread, or changed its work, start it again without undoing a
// Deactivate.
void ImageProvider::ResumeIfActive() {
  if (m_Active) Resume();
}

void ImageProvider::Activate() {
  m_Active = true;
  PhotoLog(u"ImageProvider::Activate");
  Resume();
}

void ImageProvider::Deactivate() {
  m_Active = false;
  PhotoLog(u"ImageProvider::Deactivate");
  Pause(false);
}

// The decode thread.

// The thread pauses itself only through PauseUnlessWoken, with the wake-up count read before the
// items and the current item are looked at: a ResetItems or SetCurrentItem (and its Resume) that
// comes after that read keeps the thread from pausing, so a new current item is never left waiting.
bool ImageProvider::RunOnce() {
  unsigned wakeCount = WakeCount();
  if (m_ItemCount == 0) {
    PauseUnlessWoken(wakeCount);
    return true;
  }
  if (m_PauseRequested) return true;
  // Alternates a slice of the main task with one of the full-image task, so neither holds up the
  // other for a whole decode.
  for (; !m_StopRequested; wakeCount = WakeCount()) {
    MainSlice();
    if (m_PauseRequested || m_StopRequested) return true;
    FullImageSlice();
    // The current item is read afresh: if it changed during the slices, the markers do not match
    // it and the loop goes on.
    const int current = static_cast<int>(m_CurrentItem.load());
    if (m_LastMainDone == current && m_LastFullDone == current) {
      PhotoLog(u"Finish all decode task for current.");
      PauseUnlessWoken(wakeCount);
      return true;
    }
    if (m_PauseRequested) return true;
  }
  return true;
}

// Does one step for the current item: it starts a task if none is running, then runs it for a
// slice. An unfinished task stays in m_pRunningTask and goes on in the next call.
void ImageProvider::MainSlice() {
  const int current = static_cast<int>(m_CurrentItem.load());
  if (m_LastMainDone == current) return;
  if (!m_MainTask.m_pRunningTask && !m_MainTask.InitTask(-1, m_pImageCacher)) {
    // The search was made around `current`. If another item has been selected meanwhile, its
    // result says nothing about the new one, so nothing is marked as done.
    if (static_cast<int>(m_CurrentItem.load()) == current) {
      m_LastMainDone = current;
      PhotoLog(u"Finish main decode task for current. %d", current);
    }
    return;
  }
  QDecodeTask* task = m_MainTask.m_pRunningTask;
  task->RunUntil(platform::TickCount() + kMainSliceMs);
  if (task->m_State == QTask::kEnded) m_MainTask.FinishTask();
}

// Looks at up to two items on each side of the current one, cut off at the ends of the list: for
// item 1 of 10 that is items 0 to 3.
bool ImageProvider::NeighbourhoodReady(unsigned current) const {
  if (m_ItemCount == 0) return false;
  const unsigned first = current >= 2 ? current - 2 : 0;
  const unsigned last = std::min(current + 2, m_ItemCount - 1);
  for (unsigned i = first; i <= last; ++i) {
    // An item that failed to decode never gets a picture: waiting for it would spin for good.
    if (m_Slots[i].m_State == kDecodeFailed) continue;
    const DecodeBuffer* buffer = m_Slots[i].m_pBuffer.load();
    if (!buffer || !buffer->EndsAt(static_cast<int>(i))) return false;
  }
  return true;
}

// Each call takes one step: start the task, run it for a slice, or record that it has ended. The
// full image waits until the neighbours have their pictures, so moving to the next item is served
// first.
void ImageProvider::FullImageSlice() {
  const unsigned current = m_CurrentItem.load();
  const int c = static_cast<int>(current);
  if (m_LastFullDone == c) return;
  if (!NeighbourhoodReady(current)) {
    // A full image begun for an earlier item is of no more use, but one for the current item is
    // kept until the neighbours are ready.
    if (m_FullTask.m_State != FullImageDecodeTask::kNone && m_FullTask.m_Index != c) {
      PhotoLog(u"Current index not match. Cancel FullImageDecodeTask.");
      m_FullTask.CancelTask();
    }
    return;
  }
  if (!m_FullTask.ExistsFor(c)) {
    m_FullTask.InitTask(c);
  } else if (m_FullTask.Ended()) {
    m_LastFullDone = c;
    PhotoLog(u"Finish full image decode task for current. %d", c);
  } else {
    m_FullTask.m_Task.RunUntil(platform::TickCount() + kFullSliceMs);
    if (m_FullTask.m_Task.m_State == QTask::kEnded) m_FullTask.FinishTask();
  }
}

// The main task.

bool ImageProvider::MainDecodeTask::InitTask(int index, ShareImageCacher* cacher) {
  ImageProvider& p = *m_pProvider;
  m_InitTick = platform::TickCount();
  PhotoLog(u"InitTask %d", index);
  // Besides freeing the slot of an unfinished task, this clears m_Notify, which is set again below
  // just for items inside the window.
  CancelTask();
  const int count = static_cast<int>(p.m_ItemCount);
  const int current = static_cast<int>(p.m_CurrentItem.load());
  const int sensitive = static_cast<int>(p.m_SensitiveCount);
  // The window is cut at the list's ends. With 7 buffers, current item 10 gives 7 to 13, while
  // current item 1 gives 0 to 6, so the places missing on the left are used on the right.
  const int lo = std::max(current - sensitive / 2, 0);
  const int hi = std::min(lo + sensitive - 1, count - 1);
  PhotoLog(u"Range %d %d %d", lo, current, hi);
  if (index == -1) {
    if (!FindNextItemToDecode(current, lo, hi, &index)) {
      PhotoLog(u"No item need to decode.");
      return false;
    }
  } else {
    m_Notify = lo <= index && index <= hi;
  }
  m_Index = index;
  m_pSlot = &p.m_Slots[index];
  DecodeBuffer* buffer = m_pSlot->m_pBuffer.load();
  // A slot that already has a buffer is decoded into the same one, so a repeated decode does not
  // take a second from the pool.
  if (!buffer) {
    buffer = TakeBuffer(lo, hi);
    m_pSlot->m_pBuffer = buffer;
  }
  // The buffer is stamped before its pixels change, and Finish completes it after the decode,
  // which lets GetImageBitmap turn down a picture that is still being written.
  buffer->Stamp(index);
  int type = 0;
  if (!p.m_pItemSource->GetItemFileInfo(static_cast<unsigned>(index), buffer->m_Path, &type)) {
    PhotoLog(u"Fetal. Can not get file info %d/%d !", index, count);
  }
  PhotoLog(u"%d %s  %d", index, buffer->m_Path, type);

  char16_t thumbnail[260] = {};
  int thumbnailWidth = 0, thumbnailHeight = 0;
  // Only items 0 to 4 are asked for a ready-made thumbnail. When there is one, the image task
  // decodes it even for a video, and the source size comes from the item source.
  const bool prepared = index <= 4 && p.m_pItemSource->GetItemThumbnailInfo(static_cast<unsigned>(index), thumbnail,
                                                                             &thumbnailWidth, &thumbnailHeight);
  QDecodeTask* task = !prepared && type == kVideoType ? static_cast<QDecodeTask*>(&m_VideoTask) : &m_ImageTask;
  task->Reset();
  if (prepared) {
    m_ImageTask.m_ThumbnailPath = thumbnail;
    m_ImageTask.m_CacheRequest.m_SourceWidth = thumbnailWidth;
    m_ImageTask.m_CacheRequest.m_SourceHeight = thumbnailHeight;
  } else {
    task->m_pImageCacher = cacher;
    m_VideoTask.m_pVideoThumbnailer = p.m_pVideoThumbnailer;
  }
  task->m_Path = buffer->m_Path;
  Buffer& out = task->m_CacheRequest.m_Output;
  // The decoder writes straight into the pool buffer's memory, so a finished picture needs no
  // copying.
  out.m_pData = buffer->m_pPixels;
  out.m_Size = BufferSource::kBufferSize;
  out.m_OutsideOwned = true;
  m_pRunningTask = task;
  return true;
}

// Searches outwards from the current item, right before left. With a window of 7 to 13 around 10
// the order is 10, 11, 9, 12, 8, 13, 7, then 14, 6, 15, 5 and so on.
bool ImageProvider::MainDecodeTask::FindNextItemToDecode(int current, int lo, int hi, int* index) {
  const ImageProvider& p = *m_pProvider;
  // Inside the window an item needs a picture in memory, so one that was decoded but has lost its
  // buffer is decoded again.
  const auto wanted = [&p](int i) { return !p.m_Slots[i].m_pBuffer.load() && p.m_Slots[i].m_State != kDecodeFailed; };
  // Outside the window one decode is enough, whether or not its buffer was kept; asking for a
  // buffer here would decode the far items over and over.
  const auto never = [&p](int i) { return p.m_Slots[i].m_State == kNotDecoded; };
  const int count = static_cast<int>(p.m_ItemCount);
  m_Notify = true;
  if (wanted(current)) {
    *index = current;
    return true;
  }
  for (int j = 1; j <= std::max(hi - current, current - lo); ++j) {
    if (current + j <= hi && wanted(current + j)) {
      *index = current + j;
      return true;
    }
    if (current - j >= lo && wanted(current - j)) {
      *index = current - j;
      return true;
    }
  }
  // Items outside the window are decoded ahead of need, so the listener is not told about them.
  m_Notify = false;
  for (int k = 1; k <= std::max(count - hi - 1, lo); ++k) {
    if (hi + k < count && never(hi + k)) {
      *index = hi + k;
      return true;
    }
    if (lo - k >= 0 && never(lo - k)) {
      *index = lo - k;
      return true;
    }
  }
  return false;
}

// When the pool is empty, one buffer is taken from the item farthest outside the window. With 100
// items and a window of 47 to 53 the search starts at item 0, then tries 99 and 1. Items inside
// the window keep theirs.
DecodeBuffer* ImageProvider::MainDecodeTask::TakeBuffer(int lo, int hi) {
  ImageProvider& p = *m_pProvider;
  if (DecodeBuffer* buffer = p.m_Buffers.Acquire()) return buffer;
  const int count = static_cast<int>(p.m_ItemCount);
  const auto evict = [&p](int i) {
    DecodeBuffer* held = p.m_Slots[i].m_pBuffer.exchange(nullptr);
    if (held) p.GiveBack(held);
    return held != nullptr;
  };
  for (int k = std::max(count - hi - 1, lo); k >= 1; --k) {
    if ((hi + k < count && evict(hi + k)) || (lo - k >= 0 && evict(lo - k))) break;
  }
  if (DecodeBuffer* buffer = p.m_Buffers.Acquire()) return buffer;
  PhotoLog(u"Use temp buffer.");
  return p.m_pTempBuffer;
}

// Records the result in the slot and the buffer, tells the listener and clears the task.
bool ImageProvider::MainDecodeTask::FinishTask() {
  ImageProvider& p = *m_pProvider;
  Slot* slot = m_pSlot;
  if (&p.m_Slots[m_Index] != slot) PhotoLog(u"Fetal! Item not match.");
  DecodeBuffer* buffer = slot->m_pBuffer.load();
  // This refers into the running task, which CancelTask resets, so everything needed from it is
  // read before that call.
  const CacheRequest& r = m_pRunningTask->m_CacheRequest;
  const bool succeeded = m_pRunningTask->m_Result == QDecodeTask::kSucceeded;
  if (succeeded) {
    buffer->m_Width = r.m_OutputWidth;
    buffer->m_Height = r.m_OutputHeight;
    buffer->m_SourceWidth = r.m_SourceWidth;
    buffer->m_SourceHeight = r.m_SourceHeight;
    slot->m_State = kDecoded;
    PhotoLog(u"Decode OK  %d,%d  %d,%d", r.m_SourceWidth, r.m_SourceHeight, r.m_OutputWidth, r.m_OutputHeight);
  } else {
    slot->m_State = kDecodeFailed;
    PhotoLog(u"Decode NG");
  }
  // The temporary buffer only filled the shared cache; a failed decode leaves nothing to keep.
  if (buffer == p.m_pTempBuffer || !succeeded) {
    slot->m_pBuffer = nullptr;
    p.GiveBack(buffer);
  }
  if (m_pRunningTask == &m_VideoTask) {
    slot->m_Cropped = false;
  } else if (succeeded) {
    slot->m_Cropped = m_ImageTask.m_TargetRatio != m_ImageTask.m_Ratio;
  }
  // Null when the buffer was dropped above, and the listener then gets null. Otherwise the buffer
  // is finished before the listener is called, so a request made from there finds a complete
  // picture.
  DecodeBuffer* held = slot->m_pBuffer.load();
  if (held) held->Finish(m_Index);
  if (m_Notify && p.m_pFinishListener) p.m_pFinishListener->OnDecodeFinished(static_cast<unsigned>(m_Index), held);
  const uint32_t runTime = m_pRunningTask->m_EndTick - m_pRunningTask->m_StartTick;
  // With the slot still set, CancelTask would mark the item as not decoded and take away the
  // picture just finished.
  m_pSlot = nullptr;
  CancelTask();
  m_FinishTick = platform::TickCount();
  PhotoLog(u"FinishTask %u,%u", runTime, m_FinishTick - m_InitTick);
  return true;
}

void ImageProvider::MainDecodeTask::CancelTask() {
  if (m_pRunningTask) m_pRunningTask->Reset();
  m_pRunningTask = nullptr;
  if (m_pSlot) {
    PhotoLog(u"CancelTask");
    // Back to not decoded and without a buffer, the item is found again by a later search.
    m_pSlot->m_State = kNotDecoded;
    m_pProvider->GiveBack(m_pSlot->m_pBuffer.exchange(nullptr));
  }
  m_Index = 0;
  m_pSlot = nullptr;
  m_Notify = false;
}

// The full-image task.

bool ImageProvider::FullImageDecodeTask::InitTask(int index) {
  ImageProvider& p = *m_pProvider;
  CancelTask();
  m_Index = index;
  m_pBuffer = p.m_pFullImageBuffer;
  m_pBuffer->Stamp(index);
  int type = 0;
  if (!p.m_pItemSource->GetItemFileInfo(static_cast<unsigned>(index), m_pBuffer->m_Path, &type)) {
    PhotoLog(u"Fetal. Can not get file info %d/%d !", index, static_cast<int>(p.m_ItemCount));
  }
  m_Task.Reset();
  m_Task.m_Path = m_pBuffer->m_Path;
  Buffer& out = m_Task.m_CacheRequest.m_Output;
  out.m_pData = m_pBuffer->m_pPixels;
  out.m_Size = BufferSource::kBufferSize;
  out.m_OutsideOwned = true;
  m_Task.m_FullImage = true;
  m_State = kRunning;
  PhotoLog(u"FullImageDecodeTask InitTask %u %s", static_cast<unsigned>(index), m_pBuffer->m_Path);
  return true;
}

bool ImageProvider::FullImageDecodeTask::FinishTask() {
  const CacheRequest& r = m_Task.m_CacheRequest;
  if (m_Task.m_Result == QDecodeTask::kSucceeded) {
    m_pBuffer->m_Width = r.m_OutputWidth;
    m_pBuffer->m_Height = r.m_OutputHeight;
    m_pBuffer->m_SourceWidth = r.m_SourceWidth;
    m_pBuffer->m_SourceHeight = r.m_SourceHeight;
    // A picture cropped to the target ratio is shown at the size of the crop; otherwise the
    // display size is that of the source.
    const bool cropped = m_Task.m_TargetRatio != m_Task.m_Ratio;
    m_DisplayWidth = cropped ? m_Task.m_Crop.width : r.m_SourceWidth;
    m_DisplayHeight = cropped ? m_Task.m_Crop.height : r.m_SourceHeight;
    m_pBuffer->Finish(m_Index);
    m_State = kDone;
  } else {
    m_State = kFailed;
  }
  PhotoLog(u"FullImageDecodeTask FinishTask %d,%d %d,%d %d,%d", r.m_SourceWidth, r.m_SourceHeight, r.m_OutputWidth,
           r.m_OutputHeight, m_DisplayWidth, m_DisplayHeight);
  // The result stays in m_State, m_Index and the buffer, so GetFullImageBitmap can serve the same
  // item again without decoding. The reset comes last because `r` refers into the task.
  m_Task.Reset();
  return true;
}

void ImageProvider::FullImageDecodeTask::CancelTask() {
  PhotoLog(u"FullImageDecodeTask CancelTask");
  m_Task.Reset();
  m_DisplayWidth = 1;
  m_DisplayHeight = 1;
  m_Index = 0;
  m_pBuffer = nullptr;
  // The buffer is reserved and needs no giving back; the state alone says that no full image
  // exists.
  m_State = kNone;
}

// The album's requests.

namespace {

// Whether a width and a height read from a buffer fit its memory: sizes read across a refill may
// pair two pictures' sides.
bool FitsBuffer(int width, int height) {
  // The sum is done in 64 bits, so no pair of int sizes can overflow it. A width of 5 and a height
  // of 3 need 12 * 3 = 36 bytes.
  const uint64_t stride = (uint64_t(std::max(width, 0)) * 2 + 3) & ~uint64_t{3};
  return stride * uint64_t(std::max(height, 0)) <= BufferSource::kBufferSize;
}

}  // namespace

// Copies a decoded picture without pausing the decode thread, which may refill the buffer at any
// moment. The buffer is therefore checked before and after the copy. The source sizes may be
// written even when false is returned, so they count only with true.
bool ImageProvider::GetImageBitmap(unsigned index, uint8_t** bitmap, uint32_t* size, int* sourceWidth,
                                   int* sourceHeight) {
  const uint32_t start = platform::TickCount();
  PhotoLog(u"GetImageBitmap %u", index);
  if (index >= m_ItemCount) {
    PhotoLog(u"elog %s %d", kSource, 374);
    return false;
  }
  DecodeBuffer* buffer = m_Slots[index].m_pBuffer.load();
  if (!buffer) {
    PhotoLog(u"Not decoded.");
    return false;
  }
  // The generation is taken before anything else is read, so that a refill starting later shows up
  // in the second check.
  const uint32_t generation = buffer->BeginRead();
  if (!buffer->HoldsPicture(static_cast<int>(index))) {
    PhotoLog(u"Buffer begin code invalid.");
    return false;
  }
  *sourceWidth = buffer->m_SourceWidth;
  *sourceHeight = buffer->m_SourceHeight;
  // The sizes are copied once, so the values that are checked are the ones used for the bitmap.
  const int width = buffer->m_Width;
  const int height = buffer->m_Height;
  const bool made = FitsBuffer(width, height) && MakeBitmapFile(width, height, buffer->m_pPixels, bitmap, size);
  // Sizes and pixels read across a refill may come from two pictures, so the result counts only if
  // the buffer still holds the same item in the same generation.
  if (!buffer->StillHolds(static_cast<int>(index), generation)) {
    PhotoLog(u"Buffer end code invalid.");
    CountedFree(*bitmap);
    *bitmap = nullptr;
    *size = 0;
    return false;
  }
  if (!made) {
    PhotoLog(u"elog %s %d", kSource, 405);
    return false;
  }
  PhotoLog(u"GetImageBitmap %u", platform::TickCount() - start);
  return true;
}

// Tries the quick copy first, and pauses the thread to decode on the caller's own thread only when
// that fails.
bool ImageProvider::ForceGetImageBitmap(unsigned index, uint8_t** bitmap, uint32_t* size, int* sourceWidth,
                                        int* sourceHeight) {
  if (GetImageBitmap(index, bitmap, size, sourceWidth, sourceHeight)) return true;
  if (index >= m_ItemCount) {
    PhotoLog(u"elog %s %d", kSource, 437);
    return false;
  }
  PhotoLog(u"ForceGetImageBitmap %u", index);
  const uint32_t start = platform::TickCount();
  Pause(true);
  const uint32_t paused = platform::TickCount();
  const int i = static_cast<int>(index);
  Slot& slot = m_Slots[index];
  const auto valid = [&slot, i] {
    const DecodeBuffer* buffer = slot.m_pBuffer.load();
    return buffer && buffer->HoldsPicture(i);
  };
  // The thread may have finished the item between the quick try and the pause, so the slot is
  // looked at again.
  if (!valid()) {
    // A decode already begun for this item is carried on from where it stands; one for another
    // item is cancelled and left for the thread to find later.
    if (!m_MainTask.RunningOn(i)) m_MainTask.InitTask(i, m_pImageCacher);
    m_MainTask.m_pRunningTask->RunToEnd();
    m_MainTask.FinishTask();
  }
  bool result = false;
  // FinishTask empties the slot after a failed decode, or when only the temporary buffer was to be
  // had, so having run the task does not prove that there is a picture.
  if (valid()) {
    const DecodeBuffer* buffer = slot.m_pBuffer.load();
    *sourceWidth = buffer->m_SourceWidth;
    *sourceHeight = buffer->m_SourceHeight;
    result = MakeBitmapFile(buffer->m_Width, buffer->m_Height, buffer->m_pPixels, bitmap, size);
  }
  const uint32_t decoded = platform::TickCount();
  // The thread may refill or evict this buffer as soon as it runs, so the copy has to be complete
  // by now.
  ResumeIfActive();
  const uint32_t end = platform::TickCount();
  PhotoLog(u"ForceGetImageBitmap %d - %u %u %u", result ? 1 : 0, paused - start, decoded - paused, end - decoded);
  return result;
}

// Serves the kept full image if it is this item's, finishes the decode if it is under way, and
// otherwise starts a new one, all on the calling thread.
bool ImageProvider::GetFullImageBitmap(unsigned index, uint8_t** bitmap, uint32_t* size, int* sourceWidth,
                                       int* sourceHeight, int* displayWidth, int* displayHeight) {
  PhotoLog(u"GetFullImageBitmap %u", index);
  if (index >= m_ItemCount) {
    PhotoLog(u"elog %s %d", kSource, 506);
    return false;
  }
  const uint32_t start = platform::TickCount();
  Pause(true);
  const uint32_t paused = platform::TickCount();
  const int i = static_cast<int>(index);
  if (!m_FullTask.ExistsFor(i)) m_FullTask.InitTask(i);
  if (!m_FullTask.Ended()) {
    if (m_FullTask.m_State == FullImageDecodeTask::kRunning) m_FullTask.m_Task.RunToEnd();
    m_FullTask.FinishTask();
  }
  // A failed decode has ended too, so the state is checked for success before the buffer is read.
  const bool done = m_FullTask.m_State == FullImageDecodeTask::kDone;
  bool made = false;
  if (done) {
    const DecodeBuffer* buffer = m_FullTask.m_pBuffer;
    *sourceWidth = buffer->m_SourceWidth;
    *sourceHeight = buffer->m_SourceHeight;
    *displayWidth = m_FullTask.m_DisplayWidth;
    *displayHeight = m_FullTask.m_DisplayHeight;
    made = MakeBitmapFile(buffer->m_Width, buffer->m_Height, buffer->m_pPixels, bitmap, size);
  }
  const uint32_t decoded = platform::TickCount();
  // Resumed only after the copy, since the thread may reuse the one full-image buffer for the
  // current item.
  ResumeIfActive();
  const uint32_t end = platform::TickCount();
  PhotoLog(u"GetFullImageBitmap %d %d - %u %u %u", done ? 1 : 0, made ? 1 : 0, paused - start, decoded - paused,
           end - decoded);
  return done && made;
}
