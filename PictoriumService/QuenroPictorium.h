// QuenroPictorium.h - the album object: one per album scene, made and driven by the album's
// scripts. It owns the media list, the image provider with its decode thread, the picture lent to
// the scripts (refilled by every request) and the placeholder shown for an item not decoded yet,
// and it watches the indexer's registry value. It starts the album program or the indexer, answers
// picture requests at once on the UI thread, and brings the results of the decode thread and the
// indexer's changes back to the UI thread (through the UI dispatcher), where it fires OnDBUpdate and
// OnFinishDecode. Also its presentation helpers: the panel test, the outline smoothing of the
// album's sprites, and small conveniences for the scripts.
// Every operation runs on the UI thread, except OnRegistryChanged and the decode listener, which
// only post. The posts still queued when the album goes are cancelled, so none runs on a dead album.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "CQuenroAlbumModule.h"
#include "ImageProvider.h"
#include "RegistryNotificationList.h"
#include "ScreenOffState.h"
#include "tessel7/render/Image.h"
#include "tessel7/script/event.h"

namespace tessel7 {
class Node;
}

class QuenroPictorium final : public RegistryChangeTarget {
 public:
  enum LaunchMode : int32_t { kLaunchNothing = 0, kLaunchAlbum = 1, kLaunchIndexer = 2 };
  // The placeholder picture.
  static constexpr int kBlankWidth = 256, kBlankHeight = 512;
  static constexpr uint16_t kBlankPixel = 0x7BEF;
  // The window message that tells the indexer the album is gone.
  static constexpr uint32_t kCloseIndexerMessage = 0x466;

  QuenroPictorium();
  ~QuenroPictorium();
  QuenroPictorium(const QuenroPictorium&) = delete;
  QuenroPictorium& operator=(const QuenroPictorium&) = delete;

  // --- Life.
  // Sets the provider up over the media list, reads the list and watches the indexer's value;
  // true for the modes 0, 1 and 2.
  bool Init(int32_t launchMode);
  // Stops the provider; registry changes reach the album no more, pending list updates do nothing.
  void DeInit();
  // Starts the program of the launch mode unless its window exists; false for mode 2 when the
  // indexer's window exists, and for an unknown mode.
  bool LaunchEngine();
  // LaunchEngine, then the decode thread unless it runs.
  void OnRezorNavComplete();
  void OnOrvantaActivate();
  void OnOrvantaDeactivate();
  void OnEnterPresentationMode();
  void OnLeavePresentationMode();
  void SetCurrent(int index);

  // --- Pictures, lent to the caller (the album keeps them).
  tessel7::Image* GetThumbnailImage(int index);
  tessel7::Image* GetImage(int index);
  tessel7::Image* GetFullImage(int index);
  tessel7::Image* GetVideoThumbnail(const char16_t* path);
  tessel7::Image* LoadImageFromFile(const char16_t* path);
  void RemoveItem(int index);

  // --- The media list.
  int GetImageCount();
  // The item's path, or empty; the text stays valid until the next call.
  const char16_t* GetImageFilePath(int index);
  int GetImageFileType(int index);
  bool IsItemPlayable(int index);
  const char16_t* GetItemPropertyAsString(int kind, int index);
  int GetItemPropertyAsInt(int kind, int index);
  int GetEnableSlideshow();
  bool IsDBExists();

  // --- The provider and the last picture's sizes.
  int IsImageCorrupt(int index);
  int IsImageBlank() const { return m_IsBlank; }
  int GetActualWidth() const { return m_ActualWidth; }
  int GetActualHeight() const { return m_ActualHeight; }
  int GetCropWidth() const { return m_CropWidth; }
  int GetCropHeight() const { return m_CropHeight; }
  int GetRotateToAlbum() const { return m_RotateToAlbum; }
  int GetDisplayWidthInAlbum() const { return m_DisplayWidth; }
  int GetDisplayHeightInAlbum() const { return m_DisplayHeight; }

  // --- Conveniences for the scripts.
  // lo plus a pseudo-random number of lo..hi; lo itself when hi is below lo.
  static int GetRandom(int lo, int hi);
  static uint32_t GetTickCount();
  void StartTickCount();
  uint32_t TickCountDelta() const;
  static int EnableScaladoCodec() { return 1; }
  static void SetDecodeThreadPriority(int) {}
  static bool IsCameraEnabled();
  static std::u16string GetForegroundWindowClassName();
  static void CreateProcessW(const char16_t* program, const char16_t* commandLine);
  // Root 1 HKEY_CLASSES_ROOT, 2 HKEY_CURRENT_USER, 3 HKEY_USERS, any other HKEY_LOCAL_MACHINE.
  static bool SetRegDWORDValue(int root, const char16_t* subkey, const char16_t* valueName, uint32_t data);

  // --- Outline smoothing and the panel.
  // The sprites "WhiteFrame" and "TouchPanel" of a time slot component's clip: smoothing on while
  // the component is scaled below 0.8, with parameters by the scale and the frame's shape.
  static void TimeSlotMultiSampling(tessel7::Node* component);
  // True when the screen metrics read 320 x 480 or 480 x 320 at the first call; that answer is
  // kept for the life of the process.
  static bool IsPanelHVGA();
  // Forgets the kept answer, so that the next call reads the metrics again (for tests).
  static void ForgetPanelForTest();
  // Switches the outline smoothing ("MultiSampling") of the item's sprites "WhiteBoard",
  // "videoBKSprit" and "TmpPic" on for an item in the stack behind the front (Y below 0) and off in
  // front, with the smoothing parameters by the sprite's shape and the panel.
  static void PhotoItemMultiSampling(tessel7::Node* node);
  static int GetPlatform() { return 1; }

  // --- Reached from other threads.
  // The indexer changed its value: a list update is posted to the UI thread.
  void OnRegistryChanged(uint32_t handle, const void* data, uint32_t size) override;
  // On the UI thread: reads the list again and fires OnDBUpdate.
  void MainThreadDBUpdate(int value);
  static void MainThreadFinishDecode(QuenroPictorium* album, int index, int decoded);

  ostrim::event<void (*)(int)> m_OnDBUpdate;
  ostrim::event<void (*)(int, int)> m_OnFinishDecode;
  CQuenroAlbumModule m_AlbumModule;
  ImageProvider m_ImageProvider;
  // Whether the screen-off features are activated, presenting and enabled.
  const ScreenOffState& ScreenOff() const { return m_ScreenOffState; }

 private:
  class DecodeListener : public IDecodeFinishListener {
   public:
    explicit DecodeListener(QuenroPictorium* album) : m_pAlbum(album) {}
    void OnDecodeFinished(unsigned index, bool hasPicture) override;

   private:
    QuenroPictorium* m_pAlbum;
  };

  // Posts the call to the UI dispatcher under an id the album keeps until it runs; dropped with a
  // record when there is no UI dispatcher.
  template <typename F, typename... Args>
  void PostToUiDispatcher(F&& f, Args&&... args);
  // Runs on the UI thread in place of a posted call: forgets its id, then calls it.
  void Forget(unsigned id);
  // Fills m_Image with a bitmap file and frees the bitmap.
  bool LoadBitmap(uint8_t* bitmap, uint32_t size);
  void MakePlaceholderImage();
  void ResumeIfActive();
  MediaItem* ItemAt(int index);

  std::u16string m_FilePath;
  RegistryNotificationList m_Notifications;
  tessel7::Image m_Image;
  int32_t m_StartTick = 0;
  int32_t m_ActualWidth = 0;
  int32_t m_ActualHeight = 0;
  int32_t m_LaunchMode = 0;
  std::atomic<bool> m_Deinitialized{false};
  DecodeListener m_DecodeListener{this};
  tessel7::Image m_BlankImage;
  int32_t m_IsBlank = 0;
  int32_t m_ScreenLong = 0;
  int32_t m_ScreenShort = 0;
  int32_t m_CropWidth = 0, m_CropHeight = 0, m_RotateToAlbum = 0, m_DisplayWidth = 0, m_DisplayHeight = 0;
  bool m_Active = true;
  ScreenOffState m_ScreenOffState;
  // The ids of the posts not run yet.
  std::mutex m_PostLock;
  std::set<unsigned> m_PostIds;
};
