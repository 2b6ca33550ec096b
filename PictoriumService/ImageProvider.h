// ImageProvider.h - the album's decode engine: a worker thread that keeps 16-bit thumbnails of the
// album's items (at most 99) in the fixed pool of decode buffers, decoding them in small time
// slices around the item the user looks at, and that serves the album with ready pictures as
// in-memory bitmap files. The main task decodes the thumbnails of the items near the current one
// (the window of m_SensitiveCount items); the full-image task decodes the current item once more
// without cropping. The album asks for pictures from its own thread without a lock: a buffer is
// read only while its codes say it holds the item's finished picture (see DecodeBuffer).
// Also the provider's helpers: the texture resolutions setting that chooses thumbnail sizes, the
// white border drawn around thumbnails, and the bitmap files.
#pragma once

#include <atomic>
#include <cstdint>

#include "AcThread.h"
#include "BufferSource.h"
#include "QTask_ImageDecode.h"
#include "QTask_VideoDecode.h"

class CQuenroVideoThumnail;
class ShareImageCacher;

// What the provider decodes: the media list's items.
class IImageItemSource {
 public:
  virtual ~IImageItemSource() = default;
  virtual unsigned GetItemCount() = 0;
  // The item's file (260 characters at most, with its null) and type: 1 is a video, any other a
  // picture.
  virtual bool GetItemFileInfo(unsigned index, char16_t* path, int* type) = 0;
  // True only when the media list names a prepared thumbnail file for the item, with its size.
  virtual bool GetItemThumbnailInfo(unsigned index, char16_t* path, int* width, int* height) = 0;
};

// Told on the decode thread when an item of the window has been decoded.
class IDecodeFinishListener {
 public:
  virtual ~IDecodeFinishListener() = default;
  virtual void OnDecodeFinished(unsigned index, bool hasPicture) = 0;
};

class ImageProvider : public AcThread {
 public:
  static constexpr unsigned kMaxItems = 99;
  static constexpr uint32_t kPoolBuffers = 15;
  static constexpr uint32_t kMinPoolBuffers = 7;
  enum SlotState : unsigned { kNotDecoded = 0, kDecoded = 1, kDecodeFailed = 2 };

  struct Slot {
    // Written by the decode thread, read by the album's IsImageCorrupt while it runs.
    std::atomic<unsigned> m_State{kNotDecoded};
    std::atomic<DecodeBuffer*> m_pBuffer{nullptr};
    bool m_Cropped = true;
  };

  // The thumbnails of the window: one item at a time, picture or video.
  struct MainDecodeTask {
    ImageProvider* m_pProvider;
    QTask_ImageDecode m_ImageTask;
    QTask_VideoDecode m_VideoTask;
    QDecodeTask* m_pRunningTask = nullptr;
    int m_Index = 0;
    Slot* m_pSlot = nullptr;
    bool m_Notify = false;
    uint32_t m_InitTick = 0;
    uint32_t m_FinishTick = 0;

    // Starts the decode of `index`, or of the next item that needs one when index is -1 (false
    // when none does).
    bool InitTask(int index, ShareImageCacher* cacher);
    bool FinishTask();
    void CancelTask();
    bool RunningOn(int index) const { return m_pRunningTask && m_Index == index; }

   private:
    // The next item to decode around `current` within lo..hi, else outside it; false when none.
    bool FindNextItemToDecode(int current, int lo, int hi, int* index);
    // A pool buffer for the slot, evicting the one farthest outside lo..hi when the pool is
    // empty, else the temporary buffer.
    DecodeBuffer* TakeBuffer(int lo, int hi);
  };

  // The current item once more, uncropped, into the full-image buffer.
  struct FullImageDecodeTask {
    enum State : int { kNone = 0, kRunning = 1, kDone = 2, kFailed = 3 };
    ImageProvider* m_pProvider;
    int m_Index = 0;
    DecodeBuffer* m_pBuffer = nullptr;
    QTask_ImageDecode m_Task;
    int m_State = kNone;
    int m_DisplayWidth = 1;
    int m_DisplayHeight = 1;

    bool InitTask(int index);
    bool FinishTask();
    void CancelTask();
    bool ExistsFor(int index) const { return m_State != kNone && m_Index == index; }
    bool Ended() const { return m_State == kDone || m_State == kFailed; }
  };

  ImageProvider();
  ~ImageProvider() override;

  bool Init(IImageItemSource* source, IDecodeFinishListener* listener, CQuenroVideoThumnail* videoThumbnailer,
            ShareImageCacher* imageCacher);
  void Deinit();
  // Takes the item source's items anew, the first as the current item. The thread is left as it
  // is: the caller pauses it (waiting) before and resumes it once its work on the items is done.
  void ResetItems();
  void DecodeLeadingItems();
  // Makes `index` the current item and wakes the thread when active.
  void SetCurrentItem(unsigned index);
  void RemoveItem(unsigned index);

  // The item's thumbnail as a bitmap file, only when it is decoded already. The bitmap is the
  // service's counted memory and belongs to the caller.
  bool GetImageBitmap(unsigned index, uint8_t** bitmap, uint32_t* size, int* sourceWidth, int* sourceHeight);
  // The same, decoding the item at once on the calling thread when needed.
  bool ForceGetImageBitmap(unsigned index, uint8_t** bitmap, uint32_t* size, int* sourceWidth, int* sourceHeight);
  // The item's uncropped picture and the size it is shown at.
  bool GetFullImageBitmap(unsigned index, uint8_t** bitmap, uint32_t* size, int* sourceWidth, int* sourceHeight,
                          int* displayWidth, int* displayHeight);
  void Activate();
  void Deactivate();

  // The DWORD "rezor_photo_texture_resolutions" of HKLM "Software\Quenro\QuenroAlbum" (0 when it
  // can't be read), read and logged at the first call and kept for the life of the process.
  static uint32_t GetTextureResolutions();
  // Forgets the kept value, so that the next call reads the registry again (for tests).
  static void ForgetTextureResolutionsForTest();
  // Whites the first and last rows and the first and last pixel of every row of a 5-6-5 picture
  // whose rows are width x 2 bytes rounded up to four.
  static void DrawWhiteBorder(uint8_t* pixels, int width, int height);
  // A bitmap file of top-down 5-6-5 rows (width x 2 bytes rounded up to four): the 66-byte headers
  // with the three colour masks, then the rows bottom-up. The memory is the service's counted heap
  // and belongs to the caller. False for an empty size or when the memory can't be had.
  static bool MakeBitmapFile(int width, int height, const uint8_t* pixels, uint8_t** bitmap, uint32_t* size);

  IImageItemSource* m_pItemSource = nullptr;
  IDecodeFinishListener* m_pFinishListener = nullptr;
  CQuenroVideoThumnail* m_pVideoThumbnailer = nullptr;
  ShareImageCacher* m_pImageCacher = nullptr;
  BufferSource m_Buffers;
  DecodeBuffer* m_pTempBuffer = nullptr;
  DecodeBuffer* m_pFullImageBuffer = nullptr;
  unsigned m_SensitiveCount = 0;
  Slot m_Slots[kMaxItems];
  unsigned m_ItemCount = 0;
  std::atomic<unsigned> m_CurrentItem{0};
  std::atomic<int> m_LastMainDone{-1};
  std::atomic<int> m_LastFullDone{-1};
  MainDecodeTask m_MainTask;
  FullImageDecodeTask m_FullTask;
  std::atomic<bool> m_Active{true};

 protected:
  // The decode thread's step: slices of the main and the full-image task until the work for the
  // current item is done, then the thread pauses itself.
  bool RunOnce() override;

 private:
  void CancelAllTasks();
  // Makes `index` (cut to the last item) the current item with its work still to do; false, with
  // the current item 0, when there are no items.
  bool SelectItem(unsigned index);
  void CancelTasksDueToItemRemove(unsigned index);
  // Whether every item within two of `current` has its thumbnail finished or has failed.
  bool NeighbourhoodReady(unsigned current) const;
  void MainSlice();
  void FullImageSlice();
  // Gives a buffer taken by a slot or a task back: the temporary and the full-image buffer stay
  // taken.
  void GiveBack(DecodeBuffer* buffer);
  void ResumeIfActive();
};
