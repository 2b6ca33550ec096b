// QuenroPictorium.cpp - the album object: its life, picture requests, the posts to the UI thread,
// its conveniences for the scripts, and the panel test and outline smoothing of its sprites.
#include "QuenroPictorium.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "CountedAlloc.h"
#include "PhotoLog.h"
#include "PictoriumServiceObject.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "tessel7/foundation/ThreadDispatcher.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/scene/Component.h"
#include "tessel7/scene/INamespace.h"
#include "tessel7/scene/MovieClip.h"

namespace {

// The programs the album starts are the device's indexer and album program; on this platform they
// are the stand-ins built beside the running program, registered once for the process.
void RegisterPrograms() {
  // The initialiser runs at the first call only, and C++ makes any other thread wait for it, so
  // several albums can be constructed without registering twice.
  static const bool registered = [] {
    platform::process::RegisterStandIn(u"\\windows\\Scoutling.exe", "Scoutling");
    platform::process::RegisterStandIn(u"\\windows\\QuenroAlbum.exe", "QuenroAlbum");
    return true;
  }();
  (void)registered;
}

// -1 until the metrics have been read, then 0 or 1.
std::atomic<int> g_panelHvga{-1};

// The smoothing parameters, converted once for the process.
struct Smoothing {
  ostrim::fixed p0028 = ostrim::FixedFromFloat(0.0028f);
  ostrim::fixed p0078 = ostrim::FixedFromFloat(0.0078f);
  ostrim::fixed p0038 = ostrim::FixedFromFloat(0.0038f);
  ostrim::fixed p004 = ostrim::FixedFromFloat(0.004f);
  ostrim::fixed p002 = ostrim::FixedFromFloat(0.002f);
  // Mind the names: p02 is 0.2, a hundred times p002. It serves as the offset, while the smaller
  // values are shrinks.
  ostrim::fixed p02 = ostrim::FixedFromFloat(0.2f);
};
const Smoothing& Parameters() {
  static const Smoothing parameters;
  return parameters;
}

// The node's sprite of that name, or null when there is none of that type.
tessel7::GLESSprite2D* SpriteNamed(tessel7::Asset* owner, const char16_t* name) {
  tessel7::INamespace* names = owner->GetNamespace();
  tessel7::Asset* found = nullptr;
  // The type is tested before the cast below, so another kind of object under the same name gives
  // null and not a bad pointer.
  if (!names || !names->FindObject(name, &found) || !found || !found->TypeOf(u"GLESSprite2D")) return nullptr;
  return static_cast<tessel7::GLESSprite2D*>(found);
}

// Smoothing on with the third and fourth parameters (the U and V shrinks), or off.
void Smooth(tessel7::GLESSprite2D* sprite, bool on, ostrim::fixed uShrink = {}, ostrim::fixed vShrink = {}) {
  sprite->SetMultiSampling(on);
  // Switching off leaves the shrinks as they were; they are set afresh the next time smoothing
  // goes on.
  if (!on) return;
  sprite->GetOverDrawingUShrink().Set(uShrink);
  sprite->GetOverDrawingVShrink().Set(vShrink);
}


constexpr char16_t kAlbumKey[] = u"Software\\Quenro\\QuenroAlbum";
constexpr char16_t kSource[] = u".\\Pictorium";
constexpr int kDefaultWidth = 480, kDefaultHeight = 800;

// An error record: the value, the source and the line it stands for.
void ErrorLog(int value, int line) { PhotoLog(u"elog %d %s %d", value, kSource, line); }
void ErrorLog(int line) { PhotoLog(u"elog %s %d", kSource, line); }

bool WindowOfClassExists(const char16_t* className) { return platform::window::Find(className) != nullptr; }

}  // namespace

// Reads the screen metrics once and keeps the answer for the process, so a later change of metrics
// is not noticed until ForgetPanelForTest. Both 320 x 480 and 480 x 320 count, so the way the
// screen is held makes no difference.
bool QuenroPictorium::IsPanelHVGA() {
  int kept = g_panelHvga.load(std::memory_order_acquire);
  if (kept < 0) {
    const int width = platform::process::GetMetric(platform::process::kScreenWidth);
    const int height = platform::process::GetMetric(platform::process::kScreenHeight);
    const int answer = (width == 320 && height == 480) || (width == 480 && height == 320) ? 1 : 0;
    // A second thread racing the first read keeps whichever answer was stored first.
    g_panelHvga.compare_exchange_strong(kept, answer, std::memory_order_acq_rel);
    // Read back instead of returning the local answer, so that racing threads all report the
    // stored one.
    kept = g_panelHvga.load(std::memory_order_acquire);
  }
  return kept == 1;
}

void QuenroPictorium::ForgetPanelForTest() { g_panelHvga.store(-1, std::memory_order_release); }

// Switches outline smoothing by the node's height: on while its y, as a whole number, is below
// zero, and off otherwise. Nodes without the named sprites are left alone.
void QuenroPictorium::PhotoItemMultiSampling(tessel7::Node* node) {
  if (!node) return;
  const Smoothing& p = Parameters();
  const bool behind = node->GetPosition().Get().y.ToInt() < 0;
  const bool hvga = IsPanelHVGA();
  // The video sprite is looked at only when a WhiteBoard exists but is hidden, so at most one of
  // the two is changed.
  if (tessel7::GLESSprite2D* board = SpriteNamed(node, u"WhiteBoard")) {
    if (board->GetVisible()) {
      Smooth(board, behind, p.p0028, hvga ? p.p0078 : p.p0038);
      if (behind && hvga) board->GetOverDrawingOffset().Set(p.p02);
    } else if (tessel7::GLESSprite2D* video = SpriteNamed(node, u"videoBKSprit"); video && video->GetVisible()) {
      Smooth(video, behind, p.p0028, p.p004);
    }
  }
  if (tessel7::GLESSprite2D* picture = SpriteNamed(node, u"TmpPic")) {
    const Size size = picture->GetSize().Get();
    if (hvga) {
      Smooth(picture, behind, p.p004, p.p004);
      if (behind) picture->GetOverDrawingOffset().Set(p.p02);
    } else if (size.height > size.width) {
      Smooth(picture, behind, p.p004, p.p002);
    } else {
      Smooth(picture, behind, p.p002, p.p004);
    }
  }
}

// --- Life.

QuenroPictorium::QuenroPictorium() {
  PhotoLog(u"Orvanta::Services::Pictorium::QuenroPictorium::QuenroPictorium");
  PhotoLog(u"Platform %d", GetPlatform());
  const int width = platform::process::GetMetric(platform::process::kScreenWidth);
  const int height = platform::process::GetMetric(platform::process::kScreenHeight);
  // Kept as long and short sides, whichever way the screen is turned; GetFullImage builds its box
  // from them.
  m_ScreenLong = std::max(width, height);
  m_ScreenShort = std::min(width, height);
  PhotoLog(u"Screen: %d %d", m_ScreenLong, m_ScreenShort);
  RegisterPrograms();
}

QuenroPictorium::~QuenroPictorium() {
  PhotoLog(u"Orvanta::Services::Pictorium::QuenroPictorium::~QuenroPictorium");
  // The indexer is asked to close only when this album was set to use it. It is found by its
  // window, so one that was already running before the album is asked too.
  if (m_LaunchMode == kLaunchIndexer) {
    if (platform::window::Handle indexer = platform::window::Find(u"Scoutling")) {
      platform::window::Post(indexer, kCloseIndexerMessage, 0, 0);
      PhotoLog(u"Close Scoutling.");
    }
  }
  if (!m_ScreenOffState.featuresEnabled) EnableScreenOffFeatures(&m_ScreenOffState);
  // Nothing posts any more once the decode thread has stopped and the notifications are gone; what
  // was posted before must not run on the album after it.
  m_ImageProvider.Deinit();
  m_Notifications.RemoveAll();
  // Taken only after the decode thread has stopped: that thread takes the same lock to post, so
  // holding it during Deinit could leave each waiting for the other. The queued posts carry a
  // plain pointer to this album, which is why each remaining id must be cancelled.
  std::lock_guard<std::mutex> hold(m_PostLock);
  if (CThreadDispatcher* ui = CThreadDispatcher::GetDispatcherForThreadNoThrow(ThreadID_UI))
    for (unsigned id : m_PostIds) ui->CancelOperation(id);
}

// Connects the image provider, loads the list and queues the first decodes. The order matters:
// ResetItems has to follow ReadMediaList to match the new list, and only then can leading items be
// chosen. The decode thread is started later, from OnRezorNavComplete.
bool QuenroPictorium::Init(int32_t launchMode) {
  PhotoLog(u"Orvanta::Services::Pictorium::QuenroPictorium::Init");
  m_LaunchMode = launchMode;
  m_ImageProvider.Init(&m_AlbumModule, &m_DecodeListener, &m_AlbumModule.m_VideoThumbnail,
                       m_AlbumModule.ImageCacher());
  m_AlbumModule.ReadMediaList();
  m_ImageProvider.ResetItems();
  m_ImageProvider.DecodeLeadingItems();
  // The launch mode chooses which registry value announces a new media list. An unknown mode
  // watches nothing and returns false, although the rest of the set-up has been done.
  const char16_t* watched = launchMode == kLaunchNothing || launchMode == kLaunchAlbum ? u"tickcount"
                            : launchMode == kLaunchIndexer                              ? u"sg_update"
                                                                                        : nullptr;
  if (watched) m_Notifications.Add(platform::registry::kLocalMachine, kAlbumKey, watched, this);
  m_ScreenOffState.activated = true;
  UpdateScreenOffFeatures(&m_ScreenOffState);
  return watched != nullptr;
}

void QuenroPictorium::DeInit() {
  PhotoLog(u"Orvanta::Services::Pictorium::QuenroPictorium::DeInit");
  m_ImageProvider.Deinit();
  // From here on a registry change is ignored, and so is a list update already queued, because
  // MainThreadDBUpdate tests the flag again. The queued posts themselves are cancelled only by the
  // destructor.
  m_Deinitialized = true;
  m_Notifications.RemoveAll();
}

bool QuenroPictorium::LaunchEngine() {
  PhotoLog(u"Orvanta::Services::Pictorium::QuenroPictorium::LaunchEngine");
  // The programs are started minimised with the shell's window as owner; on this platform a started
  // program places its own window, so the owner is only asked for.
  ApplicationService* application = GetApplicationService();
  if (application) application->GetOwnerWindow();
  bool launched = false;
  // The answer differs by mode. For the album it is true even when its window was already there;
  // for the indexer it is true only when this call started it. An unknown mode gives false.
  switch (m_LaunchMode) {
    case kLaunchNothing:
      launched = true;
      break;
    case kLaunchAlbum:
      if (!WindowOfClassExists(u"QuenroAlbumClass")) platform::process::Start(u"\\windows\\QuenroAlbum.exe", u"-mode:rezor -show:mini");
      launched = true;
      break;
    case kLaunchIndexer:
      if (!WindowOfClassExists(u"Scoutling")) {
        platform::process::Start(u"\\windows\\Scoutling.exe", u"");
        launched = true;
      }
      break;
    default:
      break;
  }
  // Gives back the service obtained above, on the one way out that every mode shares.
  ReleaseInterface(application);
  return launched;
}

void QuenroPictorium::OnRezorNavComplete() {
  // Runs at every completed navigation, and the window tests in LaunchEngine keep a running
  // program from being started twice.
  LaunchEngine();
  // Only a stopped provider is started, so a repeated navigation does not start its thread again.
  if (m_ImageProvider.GetState() != AcThread::Stopped) return;
  m_ImageProvider.Start();
}

void QuenroPictorium::OnOrvantaActivate() {
  // A repeated activation does nothing, so each Resume here answers one Pause in
  // OnOrvantaDeactivate.
  if (m_Active) return;
  PhotoLog(u"QuenroPictorium::OnOrvantaActivate");
  m_Active = true;
  m_ImageProvider.m_Active = true;
  PhotoLog(u"ImageProvider::Activate");
  // The provider's own m_Active is already set at this point, so the resumed work finds it true.
  m_ImageProvider.Resume();
  m_ScreenOffState.activated = true;
  UpdateScreenOffFeatures(&m_ScreenOffState);
}

void QuenroPictorium::OnOrvantaDeactivate() {
  if (!m_Active) return;
  PhotoLog(u"QuenroPictorium::OnOrvantaDeactivate");
  m_Active = false;
  // Cleared before the pause, the mirror of the activation. While m_Active is false,
  // ResumeIfActive leaves the provider paused as well.
  m_ImageProvider.m_Active = false;
  PhotoLog(u"ImageProvider::Deactivate");
  m_ImageProvider.Pause(false);
  m_ScreenOffState.activated = false;
  UpdateScreenOffFeatures(&m_ScreenOffState);
}

void QuenroPictorium::OnEnterPresentationMode() {
  // Stored first, because UpdateScreenOffFeatures works from the whole state: presentation mode
  // and activation are kept side by side in it.
  m_ScreenOffState.presentationMode = 90;
  UpdateScreenOffFeatures(&m_ScreenOffState);
}

void QuenroPictorium::OnLeavePresentationMode() {
  m_ScreenOffState.presentationMode = 0;
  UpdateScreenOffFeatures(&m_ScreenOffState);
}

// A negative index turns into a very large unsigned one: -1 is passed on as 4294967295.
void QuenroPictorium::SetCurrent(int index) { m_ImageProvider.SetCurrentItem(static_cast<unsigned>(index)); }

void QuenroPictorium::ResumeIfActive() {
  // List changes pause the provider whether or not the album is active. This keeps a change made
  // in the background from setting it going again before the next activation.
  if (m_Active) m_ImageProvider.Resume();
}

// --- Posts to the UI thread.

template <typename F, typename... Args>
void QuenroPictorium::PostToUiDispatcher(F&& f, Args&&... args) {
  // With no dispatcher for the UI thread the call is logged and lost; it is not kept for later.
  CThreadDispatcher* ui = CThreadDispatcher::GetDispatcherForThreadNoThrow(ThreadID_UI);
  if (!ui) {
    PhotoLog(u"QuenroPictorium: no UI dispatcher, the post is dropped");
    return;
  }
  // Held until both calls are queued. Forget needs the same lock, so it can't remove the id on the
  // UI thread before this is done, and the destructor sees either nothing or the complete pair.
  std::lock_guard<std::mutex> hold(m_PostLock);
  const unsigned id = ui->GetNextID();
  // Recorded before anything is queued, so there is no moment when a post exists that the
  // destructor doesn't know of.
  m_PostIds.insert(id);
  // Both calls run in turn on the UI thread; a cancel withdraws them together.
  ui->Post(id, &QuenroPictorium::Forget, this, id);
  ui->Post(id, std::forward<F>(f), std::forward<Args>(args)...);
}

void QuenroPictorium::Forget(unsigned id) {
  std::lock_guard<std::mutex> hold(m_PostLock);
  // Keeps the set down to posts still waiting; without this it would grow with every decode.
  m_PostIds.erase(id);
}

void QuenroPictorium::OnRegistryChanged(uint32_t, const void*, uint32_t) {
  // The changed data is not read: the notice only means that the list should be loaded again, so
  // the value passed on is 1 each time.
  if (m_Deinitialized) return;
  PostToUiDispatcher(&QuenroPictorium::MainThreadDBUpdate, this, 1);
}

void QuenroPictorium::DecodeListener::OnDecodeFinished(unsigned index, bool hasPicture) {
  // Only hands the result over, so that the script event fires on the UI thread and not on the
  // thread that decoded.
  m_pAlbum->PostToUiDispatcher(&QuenroPictorium::MainThreadFinishDecode, m_pAlbum, static_cast<int>(index),
                               hasPicture ? 1 : 0);
}

void QuenroPictorium::MainThreadDBUpdate(int value) {
  PhotoLog(u"Orvanta::Services::Pictorium::QuenroPictorium::MainThreadDBUpdate");
  // Tested again because DeInit may have run between the post and this call.
  if (m_Deinitialized) return;
  // The provider must stand still while the list is replaced, as its slots go by item index. The
  // event fires before the resume, so its handlers see the new list with decoding still paused.
  m_ImageProvider.Pause(true);
  m_AlbumModule.ReadMediaList();
  m_ImageProvider.ResetItems();
  m_ImageProvider.DecodeLeadingItems();
  m_OnDBUpdate.Fire(value);
  ResumeIfActive();
}

void QuenroPictorium::MainThreadFinishDecode(QuenroPictorium* album, int index, int decoded) {
  album->m_OnFinishDecode.Fire(index, decoded);
}

// --- Pictures.

bool QuenroPictorium::LoadBitmap(uint8_t* bitmap, uint32_t size) {
  // Takes over the bitmap: it is freed whether or not it loads, so a caller must neither use nor
  // free it afterwards.
  const bool loaded = m_Image.LoadMemory(bitmap, size);
  CountedFree(bitmap);
  return loaded;
}

// Decodes the item at once if need be, and may shorten the album while doing so. The result points
// to m_Image, which the next picture request clears and fills again, so only the latest picture is
// valid.
tessel7::Image* QuenroPictorium::GetThumbnailImage(int index) {
  const uint32_t start = platform::TickCount();
  PhotoLog(u"QuenroPictorium::GetThumbnailImage %d", index);
  m_Image.Clear();
  if (m_AlbumModule.Items().Count() == 0) {
    // An empty album is answered before the index is examined; the image returned is empty, not
    // null.
    ErrorLog(336);
    return &m_Image;
  }
  if (index < 0) {
    PhotoLog(u"Reject illegal index ! %d", index);
    return &m_Image;
  }
  // An item that can't be decoded leaves the album; the same index then names the next one.
  for (;;) {
    // Checked on each round, as removals shrink the list. With 5 items and index 3, a first
    // failure brings the old item 4 to index 3; if that fails too, 3 items are left and the loop
    // ends here with an empty image.
    if (index >= m_AlbumModule.Items().Count()) {
      PhotoLog(u"Reject illegal index ! %d", index);
      break;
    }
    uint8_t* bitmap = nullptr;
    uint32_t size = 0;
    if (m_ImageProvider.ForceGetImageBitmap(index, &bitmap, &size, &m_ActualWidth, &m_ActualHeight)) {
      LoadBitmap(bitmap, size);
      break;
    }
    // Removing the item both drops the bad picture and makes sure the loop ends, since every round
    // either returns a picture or leaves one item fewer.
    RemoveItem(index);
  }
  PhotoLog(u"QuenroPictorium::GetThumbnailImage - %u", platform::TickCount() - start);
  return &m_Image;
}

// Unlike GetThumbnailImage this removes nothing: a bad index, an empty album or a picture the
// provider doesn't deliver all give the blank image, with m_IsBlank set so that scripts can tell.
tessel7::Image* QuenroPictorium::GetImage(int index) {
  const uint32_t start = platform::TickCount();
  PhotoLog(u"GetImage %d", index);
  m_Image.Clear();
  const int count = m_AlbumModule.Items().Count();
  if (count == 0) {
    ErrorLog(513);
  } else if (index < 0 || index >= count) {
    ErrorLog(index, 520);
    ErrorLog(count, 521);
  } else {
    uint8_t* bitmap = nullptr;
    uint32_t size = 0;
    if (m_ImageProvider.GetImageBitmap(index, &bitmap, &size, &m_ActualWidth, &m_ActualHeight)) {
      LoadBitmap(bitmap, size);
      m_IsBlank = 0;
      PhotoLog(u"GetImage - %u", platform::TickCount() - start);
      return &m_Image;
    }
  }
  // Made at first need and then kept. If making it failed the size is still zero, and the next
  // request tries again.
  if (m_BlankImage.GetWidth() == 0 || m_BlankImage.GetHeight() == 0) MakePlaceholderImage();
  // The blank reports the default 480 x 800 as its actual size, not the size of its own bitmap.
  m_ActualWidth = kDefaultWidth;
  m_ActualHeight = kDefaultHeight;
  m_IsBlank = 1;
  PhotoLog(u"GetImage blank - %u", platform::TickCount() - start);
  return &m_BlankImage;
}

void QuenroPictorium::MakePlaceholderImage() {
  // Bytes in a row, rounded up to a multiple of four. A width of 5 would give 10 bytes and a
  // stride of 12, so the vector holds 6 pixels a row; counting by the width alone would make it
  // too small.
  const int stride = (kBlankWidth * 2 + 3) & ~3;
  std::vector<uint16_t> pixels(stride / 2 * kBlankHeight, kBlankPixel);
  uint8_t* rows = reinterpret_cast<uint8_t*>(pixels.data());
  ImageProvider::DrawWhiteBorder(rows, kBlankWidth, kBlankHeight);
  uint8_t* bitmap = nullptr;
  uint32_t size = 0;
  if (!ImageProvider::MakeBitmapFile(kBlankWidth, kBlankHeight, rows, &bitmap, &size)) return;
  m_BlankImage.LoadMemory(bitmap, size);
  CountedFree(bitmap);
}

// Loads the whole picture, then works out the size to show it at and whether to turn it. A failed
// load still goes through the layout below, starting from the defaults set here, and returns an
// empty image.
tessel7::Image* QuenroPictorium::GetFullImage(int index) {
  m_ActualWidth = m_CropWidth = m_DisplayWidth = kDefaultWidth;
  m_ActualHeight = m_CropHeight = m_DisplayHeight = kDefaultHeight;
  m_RotateToAlbum = 0;
  m_Image.Clear();
  uint8_t* bitmap = nullptr;
  uint32_t size = 0;
  if (m_ImageProvider.GetFullImageBitmap(index, &bitmap, &size, &m_ActualWidth, &m_ActualHeight, &m_CropWidth,
                                         &m_CropHeight))
    LoadBitmap(bitmap, size);
  else
    PhotoLog(u"GetFullImageBitmap NG %d", index);
  const int w = m_ActualWidth, h = m_ActualHeight;
  // A square or landscape picture is shown turned, in a landscape box.
  const bool turned = h <= w;
  // A picture as wide as it is high, or wider, is turned by 270 degrees and measured against the
  // screen's long side as its width.
  m_RotateToAlbum = turned ? 270 : 0;
  const int boxWidth = turned ? m_ScreenLong : m_ScreenShort;
  const int boxHeight = turned ? m_ScreenShort : m_ScreenLong;
  // Only a picture larger than the box is scaled; a smaller one keeps its size and is never
  // enlarged. The tests for zero guard the divisions below.
  if ((w > boxWidth || h > boxHeight) && w > 0 && h > 0) {
    const float r = static_cast<float>(w) / static_cast<float>(h);
    const float W = static_cast<float>(boxWidth), H = static_cast<float>(boxHeight);
    // Compares the shapes to find the side that touches the box first. On a 480 x 800 screen, 1600
    // x 1200 is turned, so its box is 800 x 480; 1.33 is not above 1.67, so the height becomes 480
    // and the width 640.
    if (r > W / H) {
      m_DisplayWidth = boxWidth;
      m_DisplayHeight = static_cast<int>(W / r);
    } else {
      m_DisplayWidth = static_cast<int>(H * r);
      m_DisplayHeight = boxHeight;
    }
  } else {
    m_DisplayWidth = w;
    m_DisplayHeight = h;
  }
  PhotoLog(u"GetFullImage %d - %d,%d  %d,%d  %d  %d,%d", index, m_ActualWidth, m_ActualHeight, m_CropWidth,
           m_CropHeight, m_RotateToAlbum, m_DisplayWidth, m_DisplayHeight);
  return &m_Image;
}

tessel7::Image* QuenroPictorium::GetVideoThumbnail(const char16_t* path) {
  m_Image.Clear();
  uint8_t* bitmap = nullptr;
  uint32_t size = 0;
  // A null path or a failed thumbnail gives an empty image. The actual size members are left
  // alone; the video's size stays in the album module.
  if (path && m_AlbumModule.GetVideoThumbnailBitmap(path, &bitmap, &size)) LoadBitmap(bitmap, size);
  return &m_Image;
}

tessel7::Image* QuenroPictorium::LoadImageFromFile(const char16_t* path) {
  m_Image.Clear();
  uint8_t* bitmap = nullptr;
  uint32_t size = 0;
  // The actual size changes only when the bitmap was both made and loaded, so after a failure it
  // still describes an earlier picture.
  if (path && m_AlbumModule.GetImageBitmap(path, &bitmap, &size) && LoadBitmap(bitmap, size)) {
    m_ActualWidth = m_AlbumModule.LastSourceWidth();
    m_ActualHeight = m_AlbumModule.LastSourceHeight();
  }
  return &m_Image;
}

void QuenroPictorium::RemoveItem(int index) {
  const uint32_t start = platform::TickCount();
  PhotoLog(u"QuenroPictorium::RemoveItem %d", index);
  const int count = m_AlbumModule.Items().Count();
  if (count == 0) {
    ErrorLog(706);
    return;
  }
  if (index < 0 || index >= count) {
    ErrorLog(712);
    return;
  }
  // The provider's slots and the media list are shortened one after the other. Pausing first keeps
  // the decode thread from using an index while the two disagree.
  m_ImageProvider.Pause(true);
  const uint32_t paused = platform::TickCount();
  m_ImageProvider.RemoveItem(index);
  m_AlbumModule.RemoveItem(index);
  // Leaves the provider paused when the album is inactive. The log line then gives the time spent
  // waiting for the pause and the time of the removal separately.
  ResumeIfActive();
  PhotoLog(u"QuenroPictorium::RemoveItem - %u %u", paused - start, platform::TickCount() - paused);
}

// --- The media list.

MediaItem* QuenroPictorium::ItemAt(int index) {
  MediaItem* item = nullptr;
  // Every item getter comes through here, and an index the list refuses gives null, so callers
  // must test the result.
  return m_AlbumModule.Items().Get(index, &item) ? item : nullptr;
}

int QuenroPictorium::GetImageCount() { return m_AlbumModule.Items().Count(); }

const char16_t* QuenroPictorium::GetImageFilePath(int index) {
  MediaItem* item = ItemAt(index);
  if (!item) ErrorLog(index, 223);
  // Copied into a member so that the returned pointer outlives the item. It stays valid until the
  // next call of this method, and a bad index gives an empty string.
  m_FilePath = item ? item->path : u"";
  return m_FilePath.c_str();
}

int QuenroPictorium::GetImageFileType(int index) {
  if (MediaItem* item = ItemAt(index)) return static_cast<int>(item->type);
  ErrorLog(index, 264);
  // Stands for no such item, so a caller has to test for it before using the type.
  return -1;
}

bool QuenroPictorium::IsItemPlayable(int index) {
  MediaItem* item = ItemAt(index);
  return item && item->playable;
}

const char16_t* QuenroPictorium::GetItemPropertyAsString(int kind, int index) {
  MediaItem* item = ItemAt(index);
  // Text exists only for kind 2. A wrong kind and a bad index share one path, which logs both
  // values and returns an empty string.
  if (kind != 2 || !item) {
    ErrorLog(kind, 171);
    ErrorLog(index, 172);
    return u"";
  }
  return item->text;
}

int QuenroPictorium::GetItemPropertyAsInt(int kind, int index) {
  MediaItem* item = ItemAt(index);
  // Kind 0 is the width and kind 1 the height. An error returns 0, which a caller can't tell from
  // a stored 0.
  if ((kind != 0 && kind != 1) || !item) {
    ErrorLog(kind, 192);
    ErrorLog(index, 193);
    return 0;
  }
  return kind == 0 ? item->width : item->height;
}

int QuenroPictorium::GetEnableSlideshow() { return m_AlbumModule.HasPicture() ? 1 : 0; }

bool QuenroPictorium::IsDBExists() { return platform::files::Exists(CQuenroAlbumModule::kMediaListPath); }

int QuenroPictorium::IsImageCorrupt(int index) {
  const unsigned count = m_ImageProvider.m_ItemCount;
  // The cast lets one comparison catch both ends: -1 becomes 4294967295, which is never below the
  // count. An index out of range is reported as not corrupt.
  if (static_cast<unsigned>(index) >= count) {
    PhotoLog(u"ImageProvider::IsImageCorrupt NG index: %u/%u", static_cast<unsigned>(index), count);
    return 0;
  }
  // Reads the state left by an earlier decode and starts none, so a picture not yet tried gives 0.
  return m_ImageProvider.m_Slots[index].m_State == ImageProvider::kDecodeFailed ? 1 : 0;
}

// --- Conveniences.

int QuenroPictorium::GetRandom(int lo, int hi) {
  // A reversed range gives its lower argument instead of a remainder by zero or by a negative
  // number.
  if (hi < lo) return lo;
  // One number is drawn and thrown away, so each call moves the generator on by two.
  platform::Random();
  const int r = platform::Random();
  // Both ends can come up: for 5 and 7 the remainder by 3 is 0 to 2, giving 5 to 7. The span is
  // computed in 64 bits because 0 to 2147483647 has one value more than an int can hold.
  return lo + static_cast<int>(r % (static_cast<int64_t>(hi) - lo + 1));
}

uint32_t QuenroPictorium::GetTickCount() { return platform::TickCount(); }

void QuenroPictorium::StartTickCount() { m_StartTick = static_cast<int32_t>(platform::TickCount()); }

// Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x00000010 is 32
// ticks. Storing the start as a signed number keeps the same bits.
uint32_t QuenroPictorium::TickCountDelta() const { return platform::TickCount() - static_cast<uint32_t>(m_StartTick); }

bool QuenroPictorium::IsCameraEnabled() {
  // A missing value is read as 1, so the camera counts as enabled unless the registry holds an
  // explicit 0.
  return platform::registry::ReadDword(platform::registry::kLocalMachine, u"Drivers\\BuiltIn\\Camera", u"SensorType")
             .value_or(1) != 0;
}

std::u16string QuenroPictorium::GetForegroundWindowClassName() {
  platform::window::Handle foreground = platform::window::GetForeground();
  // Cuts the name to 63 characters; with no foreground window the result is empty.
  return foreground ? platform::window::ClassName(foreground).substr(0, 63) : std::u16string();
}

void QuenroPictorium::CreateProcessW(const char16_t* program, const char16_t* commandLine) {
  PhotoLog(u"%s(%s,%s)", u"Orvanta::Services::Pictorium::QuenroPictorium::CreateProcessW", program ? program : u"",
           commandLine ? commandLine : u"");
  // A null program is logged but starts nothing, and a null command line is passed on as an empty
  // one. Whether the start worked is not reported.
  if (program) platform::process::Start(program, commandLine ? commandLine : u"");
}

bool QuenroPictorium::SetRegDWORDValue(int root, const char16_t* subkey, const char16_t* valueName, uint32_t data) {
  namespace reg = platform::registry;
  // Any number other than 1, 2 or 3 means the local machine, so a mistaken root is not refused but
  // written there.
  const reg::Key key = root == 1   ? reg::kClassesRoot
                       : root == 2 ? reg::kCurrentUser
                       : root == 3 ? reg::kUsers
                                   : reg::kLocalMachine;
  // A null subkey or value name writes nothing and becomes an error code, so it is logged and
  // returned like any other failure.
  const long result = subkey && valueName ? reg::WriteDword(key, subkey, valueName, data) : reg::kInvalidParameter;
  // The root is named by its number: 0x80000000 HKEY_CLASSES_ROOT to 0x80000003 HKEY_USERS.
  const uint32_t rootId = 0x80000000u + (root == 1 ? 0 : root == 2 ? 1 : root == 3 ? 3 : 2);
  PhotoLog(u"[PG] SetRegDWORDValue hResult = 0x%08x, hKey = 0x%08x, szSubKey = [%s], szValueName = [%s], dwData = %d",
           static_cast<uint32_t>(result), rootId, subkey ? subkey : u"", valueName ? valueName : u"",
           static_cast<int>(data));
  return result == 0;
}

// Smooths the frame and touch panel of a time slot that is drawn small. A node that is not a
// component, or whose clip lacks either sprite, is left as it is.
void QuenroPictorium::TimeSlotMultiSampling(tessel7::Node* node) {
  auto* component = dynamic_cast<tessel7::Component*>(node);
  tessel7::MovieClip* clip = component ? component->GetComponentClip() : nullptr;
  if (!clip) return;
  tessel7::GLESSprite2D* frame = SpriteNamed(clip, u"WhiteFrame");
  tessel7::GLESSprite2D* panel = SpriteNamed(clip, u"TouchPanel");
  if (!frame || !panel) return;
  const Size frameSize = frame->GetSize().Get();
  const bool wide = frameSize.width > frameSize.height;
  const Vector3 scale3 = node->GetScale().Get();
  // The scale is taken along the frame's longer side: x for a wide frame, y for an upright or
  // square one.
  const float scale = (wide ? scale3.GetX() : scale3.GetY()).ToFloat();
  // From 0.8 up the outlines are left unsmoothed. Both sprites are switched off explicitly, since
  // an earlier call at a smaller scale may have switched them on.
  if (scale >= 0.8f) {
    frame->SetMultiSampling(false);
    panel->SetMultiSampling(false);
    return;
  }
  const Smoothing& p = Parameters();
  Smooth(frame, true, p.p004, p.p004);
  // Divided by the scale so that the offset keeps its size once the node is shrunk: at 0.5 it is
  // 0.4, which comes to 0.2 after scaling.
  frame->GetOverDrawingOffset().Set(ostrim::FixedFromFloat(0.2f / scale));
  Smooth(panel, true, wide ? p.p002 : p.p004, wide ? p.p004 : p.p002);
  // An upright panel starts from 0.17 instead of 0.2, so at a scale of 0.5 it gets 0.34 where a
  // wide one gets 0.4.
  panel->GetOverDrawingOffset().Set(ostrim::FixedFromFloat((wide ? 0.2f : 0.17f) / scale));
}
