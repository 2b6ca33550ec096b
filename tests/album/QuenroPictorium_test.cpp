// Tests of the album object over a media list of pictures the tests write: the placeholder for an
// item not decoded yet, undecodable items dropped by a synchronous thumbnail request, the full
// picture's turn and fit, the list queries, the indexer started and told to close, the posts to the
// UI thread (after DeInit, without a dispatcher, and still queued when the album goes), the
// screen-off features, GetRandom and the outline smoothing of a time slot; and the panel test: the
// HVGA sizes either way up, another size, and the answer kept after the metrics change.
#include "QuenroPictorium.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "InstalledLogger.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/window.h"
#include "support/Eventually.h"
#include "support/UiDispatcher.h"
#include "support/Utf16File.h"
#include "tessel7/foundation/ThreadDispatcher.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/scene/Component.h"
#include "tessel7/scene/ComponentClipCharacter.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/ObjectNamespace.h"
#include "TestPictures.h"

namespace {

namespace files = platform::files;
namespace registry = platform::registry;
using t7test::Eventually;

constexpr char16_t kAlbumKey[] = u"Software\\Quenro\\QuenroAlbum";

// One picture of the list: its size, or 0 x 0 for a file that is no picture.
struct Picture {
  int width, height;
};

std::u16string PicturePath(size_t index) {
  return u"\\pictures\\p" + platform::Utf8ToUtf16(std::to_string(index)) + u".jpg";
}

class Album : public ::testing::Test {
 protected:
  Album() { platform::process::SetScreenSize(480, 800); }
  ~Album() override {
    m_album.reset();
    platform::process::SetScreenSize(480, 640);
  }

  // Writes the pictures and the media list naming them, then makes the album in the launch mode.
  void MakeAlbum(const std::vector<Picture>& pictures, int launchMode = QuenroPictorium::kLaunchNothing) {
    ASSERT_TRUE(files::CreateDirectories(u"\\pictures"));
    std::u16string list;
    for (size_t i = 0; i < pictures.size(); ++i) {
      const albumtest::Bytes bytes = pictures[i].width
                                         ? albumtest::PlainJpeg(pictures[i].width, pictures[i].height, {200, 40, 40})
                                         : albumtest::Bytes{'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'g'};
      ASSERT_TRUE(files::WriteWholeFile(PicturePath(i), bytes.data(), bytes.size()));
      list += PicturePath(i) + u"\r\n";
    }
    const std::string bytes = t7test::Utf16File(list);
    ASSERT_TRUE(files::CreateDirectories(u"\\Application Data\\Quenro\\QUENRO ALBUM"));
    ASSERT_TRUE(files::WriteWholeFile(CQuenroAlbumModule::kMediaListPath, bytes.data(), bytes.size()));
    m_album = std::make_unique<QuenroPictorium>();
    EXPECT_TRUE(m_album->Init(launchMode));
  }
  // Counts the firings of the album's events.
  void Listen() {
    m_album->m_OnDBUpdate.ConnectMember(this, &Album::OnDBUpdate);
    m_album->m_OnFinishDecode.ConnectMember(this, &Album::OnFinishDecode);
  }
  void OnDBUpdate(int value) { m_dbUpdates.push_back(value); }
  void OnFinishDecode(int index, int decoded) { m_finished.push_back({index, decoded}); }

 public:
  void NoteThreadState(int) { m_threadStates.push_back(m_album->m_ImageProvider.GetState()); }

 protected:
  // Changes the indexer's value that an album of launch mode 0 watches.
  void ChangeTickCount(uint32_t value) {
    ASSERT_EQ(registry::WriteDword(registry::kLocalMachine, kAlbumKey, u"tickcount", value), 0);
  }

  albumtest::InstalledLogger m_log;
  t7test::UiDispatcher m_ui;
  std::unique_ptr<QuenroPictorium> m_album;
  std::vector<int> m_dbUpdates;
  std::vector<std::pair<int, int>> m_finished;
  std::vector<unsigned> m_threadStates;
};

TEST_F(Album, AnItemNotDecodedYetGivesThePlaceholderBuiltOnce) {
  // The first four items are decoded by Init; the decode thread is not started.
  MakeAlbum({{64, 48}, {64, 48}, {64, 48}, {64, 48}, {64, 48}, {64, 48}});
  tessel7::Image* blank = m_album->GetImage(5);
  EXPECT_EQ(blank->GetWidth(), QuenroPictorium::kBlankWidth);
  EXPECT_EQ(blank->GetHeight(), QuenroPictorium::kBlankHeight);
  EXPECT_EQ(m_album->IsImageBlank(), 1);
  EXPECT_EQ(m_album->GetActualWidth(), 480);
  EXPECT_EQ(m_album->GetActualHeight(), 800);
  FIBITMAP* built = blank->GetBitmap();
  RGBQUAD inside{}, border{};
  ASSERT_TRUE(FreeImage_GetPixelColor(built, 10, 10, &inside));
  ASSERT_TRUE(FreeImage_GetPixelColor(built, 0, 10, &border));
  EXPECT_TRUE(albumtest::Near({inside.rgbRed, inside.rgbGreen, inside.rgbBlue}, {123, 125, 123}, 8));
  EXPECT_TRUE(albumtest::Near({border.rgbRed, border.rgbGreen, border.rgbBlue}, albumtest::kWhite, 8));

  tessel7::Image* decoded = m_album->GetImage(0);
  EXPECT_NE(decoded, blank);
  EXPECT_GT(decoded->GetWidth(), 0);
  EXPECT_EQ(m_album->IsImageBlank(), 0);
  EXPECT_EQ(m_album->GetActualWidth(), 64);

  EXPECT_EQ(m_album->GetImage(99), blank) << "no such item";
  EXPECT_EQ(blank->GetBitmap(), built) << "built once";
  EXPECT_TRUE(m_log.HasRecord("elog 99 .\\Pictorium 520"));
}

TEST_F(Album, AThumbnailAskedForAtOnceDropsTheItemsThatCanNotBeDecoded) {
  MakeAlbum({{64, 48}, {64, 48}, {64, 48}, {64, 48}, {64, 48}, {0, 0}, {0, 0}, {40, 60}});
  tessel7::Image* image = m_album->GetThumbnailImage(5);
  EXPECT_GT(image->GetWidth(), 0);
  EXPECT_EQ(m_album->GetImageCount(), 6);
  EXPECT_EQ(std::u16string(m_album->GetImageFilePath(5)), PicturePath(7));
  EXPECT_EQ(m_album->GetActualWidth(), 40);
  EXPECT_EQ(m_album->GetActualHeight(), 60);

  EXPECT_EQ(m_album->GetThumbnailImage(6)->GetWidth(), 0);
  EXPECT_TRUE(m_log.HasRecord("Reject illegal index ! 6"));
}

TEST_F(Album, AFullPictureIsTurnedWhenSquareOrWideAndFittedIntoTheScreen) {
  const struct {
    Picture picture;
    int rotation, displayWidth, displayHeight;
  } cases[] = {
      {{1000, 1000}, 270, 480, 480},  // the box is 800 x 480
      {{400, 300}, 270, 400, 300},    // fits
      {{1600, 480}, 270, 800, 240},   // wider than the box
      {{600, 1000}, 0, 480, 800},     // upright, as tall as the box is
      {{300, 400}, 0, 300, 400},
  };
  std::vector<Picture> pictures;
  for (const auto& c : cases) pictures.push_back(c.picture);
  MakeAlbum(pictures);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    m_album->GetFullImage(static_cast<int>(i));
    EXPECT_EQ(m_album->GetActualWidth(), c.picture.width) << i;
    EXPECT_EQ(m_album->GetRotateToAlbum(), c.rotation) << i;
    EXPECT_EQ(m_album->GetDisplayWidthInAlbum(), c.displayWidth) << i;
    EXPECT_EQ(m_album->GetDisplayHeightInAlbum(), c.displayHeight) << i;
  }
  // A failed decode keeps the upright screen's size.
  m_album->GetFullImage(40);
  EXPECT_EQ(m_album->GetRotateToAlbum(), 0);
  EXPECT_EQ(m_album->GetDisplayWidthInAlbum(), 480);
  EXPECT_EQ(m_album->GetDisplayHeightInAlbum(), 800);
  EXPECT_TRUE(m_log.HasRecord("GetFullImageBitmap NG 40"));
}

TEST_F(Album, TheListQueriesAnswerForBadIndexesWithTheirRecords) {
  MakeAlbum({{64, 48}});
  EXPECT_EQ(m_album->GetImageFileType(0), 0);
  EXPECT_EQ(m_album->GetImageFileType(3), -1);
  EXPECT_TRUE(m_log.HasRecord("elog 3 .\\Pictorium 264"));
  EXPECT_EQ(std::u16string(m_album->GetImageFilePath(-1)), u"");
  EXPECT_TRUE(m_log.HasRecord("elog -1 .\\Pictorium 223"));
  EXPECT_EQ(m_album->GetItemPropertyAsInt(5, 0), 0);
  EXPECT_TRUE(m_log.HasRecord("elog 5 .\\Pictorium 192"));
  EXPECT_EQ(std::u16string(m_album->GetItemPropertyAsString(1, 0)), u"");
  EXPECT_FALSE(m_album->IsItemPlayable(1));
  EXPECT_EQ(m_album->IsImageCorrupt(-1), 0);
  EXPECT_TRUE(m_log.HasRecord("ImageProvider::IsImageCorrupt NG index: 4294967295/1"));
  EXPECT_TRUE(m_album->IsDBExists());
  m_album->RemoveItem(1);
  EXPECT_TRUE(m_log.HasRecord("elog .\\Pictorium 712"));
  m_album->RemoveItem(0);
  EXPECT_EQ(m_album->GetImageCount(), 0);
  EXPECT_EQ(m_album->GetImage(0)->GetWidth(), QuenroPictorium::kBlankWidth);
  EXPECT_TRUE(m_log.HasRecord("elog .\\Pictorium 513"));
}

TEST_F(Album, TheIndexerIsStartedUnlessItsWindowIsThereAndToldToCloseWhenTheAlbumGoes) {
  MakeAlbum({{64, 48}}, QuenroPictorium::kLaunchIndexer);
  ASSERT_EQ(platform::window::Find(u"Scoutling"), nullptr);
  EXPECT_TRUE(m_album->LaunchEngine());
  ASSERT_TRUE(Eventually([] { return platform::window::Find(u"Scoutling") != nullptr; }));
  EXPECT_FALSE(m_album->LaunchEngine()) << "its window is there";
  m_album.reset();
  EXPECT_TRUE(m_log.HasRecord("Close Scoutling."));
  EXPECT_TRUE(Eventually([] { return platform::window::Find(u"Scoutling") == nullptr; }));
}

TEST_F(Album, AnIndexerChangeReadsTheListAgainOnTheUiThreadUntilDeInit) {
  MakeAlbum({{64, 48}});
  Listen();
  ChangeTickCount(1);
  ASSERT_TRUE(Eventually([&] { return !m_ui.Empty(); }));
  EXPECT_TRUE(m_dbUpdates.empty()) << "only on the UI thread";
  m_ui.RunOperations();
  EXPECT_EQ(m_dbUpdates, std::vector<int>{1});

  m_album->DeInit();
  ChangeTickCount(2);
  m_album->OnRegistryChanged(0, nullptr, 0);
  m_ui.RunOperations();
  EXPECT_EQ(m_dbUpdates, std::vector<int>{1});
}

// The indexer rewrites the list while the decode thread works around a new current item, over and
// over: each update decodes the leading items on the UI thread while the decode thread stays paused,
// and the thread goes on only once the update is done (the script's handler runs before that).
TEST_F(Album, ListUpdatesWhileTheDecodeThreadRunsKeepItPausedUntilTheUpdateIsDone) {
  MakeAlbum(std::vector<Picture>(24, {320, 240}));
  m_album->m_OnDBUpdate.ConnectMember(this, &Album::NoteThreadState);
  m_album->OnRezorNavComplete();
  constexpr int kUpdates = 30;
  for (int i = 0; i < kUpdates; ++i) {
    m_album->SetCurrent((i * 7) % 24);
    m_album->OnRegistryChanged(0, nullptr, 0);
    m_ui.RunOperations();
  }
  EXPECT_EQ(m_threadStates, std::vector<unsigned>(kUpdates, AcThread::Paused));
  EXPECT_FALSE(m_log.HasRecord("Fetal! Item not match."));
  m_album->SetCurrent(12);
  EXPECT_TRUE(Eventually([&] {
    m_ui.RunOperations();
    return m_album->m_ImageProvider.GetState() == AcThread::Paused && m_album->GetImage(12) && !m_album->IsImageBlank();
  }));
}

// The scripts ask whether items failed while the decode thread decodes them (a data race the
// thread sanitizer reports, were the slot's state a plain word).
TEST_F(Album, CorruptItemsCanBeAskedForWhileTheDecodeThreadDecodesThem) {
  std::vector<Picture> pictures(12, {320, 240});
  pictures[6] = pictures[9] = {0, 0};
  MakeAlbum(pictures);
  m_album->OnRezorNavComplete();
  m_album->SetCurrent(8);
  int corrupt = 0;
  ASSERT_TRUE(Eventually([&] {
    corrupt = 0;
    for (int i = 0; i < 12; ++i) corrupt += m_album->IsImageCorrupt(i);
    return m_album->m_ImageProvider.GetState() == AcThread::Paused && corrupt == 2;
  }));
  EXPECT_EQ(m_album->IsImageCorrupt(6) + m_album->IsImageCorrupt(9), 2);
}

TEST_F(Album, AnAlbumDestroyedWithPostsQueuedRunsNoneOfThem) {
  MakeAlbum({{64, 48}, {64, 48}, {64, 48}, {64, 48}, {64, 48}, {64, 48}});
  Listen();
  m_album->OnRegistryChanged(0, nullptr, 0);
  m_album->OnRezorNavComplete();
  m_album->SetCurrent(5);
  ASSERT_TRUE(Eventually([&] { return m_album->m_ImageProvider.GetState() == AcThread::Paused; }));
  ASSERT_FALSE(m_ui.Empty());
  m_album.reset();
  m_log.Clear();
  m_ui.RunOperations();
  EXPECT_TRUE(m_dbUpdates.empty());
  EXPECT_TRUE(m_finished.empty());
  EXPECT_FALSE(m_log.HasRecord("Orvanta::Services::Pictorium::QuenroPictorium::MainThreadDBUpdate"));
}

TEST_F(Album, DecodedItemsAreReportedOnTheUiThread) {
  MakeAlbum({{64, 48}, {64, 48}, {64, 48}, {64, 48}, {64, 48}, {0, 0}});
  Listen();
  m_album->OnRezorNavComplete();
  m_album->SetCurrent(5);
  const auto reported = [&](int index, int decoded) {
    return std::find(m_finished.begin(), m_finished.end(), std::make_pair(index, decoded)) != m_finished.end();
  };
  EXPECT_TRUE(Eventually([&] {
    m_ui.RunOperations();
    return reported(4, 1) && reported(5, 0);
  }));
}

TEST_F(Album, APostWithoutAUiDispatcherIsDroppedWithARecord) {
  MakeAlbum({{64, 48}});
  m_ui.ClearOperation();  // the reports of the items Init decoded
  CThreadDispatcher::UnregisterDispatcher(ThreadID_UI, &m_ui);
  m_album->OnRegistryChanged(0, nullptr, 0);
  EXPECT_TRUE(m_log.HasRecord("QuenroPictorium: no UI dispatcher, the post is dropped"));
  EXPECT_TRUE(m_ui.Empty());
}

TEST_F(Album, TheScreenOffFeaturesAreOffWhileTheAlbumIsActiveAndPresenting) {
  MakeAlbum({{64, 48}});
  const ScreenOffState& state = m_album->ScreenOff();
  EXPECT_TRUE(state.featuresEnabled);
  m_album->OnEnterPresentationMode();
  EXPECT_FALSE(state.featuresEnabled);
  m_album->OnOrvantaDeactivate();
  EXPECT_TRUE(state.featuresEnabled);
  EXPECT_TRUE(m_log.HasRecord("ImageProvider::Deactivate"));
  m_album->OnOrvantaActivate();
  EXPECT_FALSE(state.featuresEnabled);
  m_log.Clear();
  m_album.reset();
  EXPECT_TRUE(m_log.HasRecord("SO_FEATURE_ENABLE_ALL")) << "the album leaves them on";
}

// A time slot component whose clip names its frame and touch panel, the frame wide or tall.
struct TimeSlot {
  explicit TimeSlot(bool wideFrame) {
    tessel7::ObjectContext context;
    context.m_pNamespace = new tessel7::ObjectNamespace;
    component.SetComponentClipCharacter(new tessel7::ComponentClipCharacter);
    component.OnAttached(context);
    frame.GetSize().Set(wideFrame ? Size{ostrim::fixed::FromInt(40), ostrim::fixed::FromInt(30)}
                                  : Size{ostrim::fixed::FromInt(30), ostrim::fixed::FromInt(40)});
    component.GetComponentClip()->GetNamespace()->RegisterName(u"WhiteFrame", &frame);
    component.GetComponentClip()->GetNamespace()->RegisterName(u"TouchPanel", &panel);
  }
  // Scales X by `x` and Y by `y`, then smooths.
  void ScaleAndSmooth(float x, float y) {
    component.GetScale().Set(Vector3(ostrim::FixedFromFloat(x), ostrim::FixedFromFloat(y), ostrim::fixed::FromInt(1)));
    QuenroPictorium::TimeSlotMultiSampling(&component);
  }
  tessel7::GLESSprite2D frame, panel;
  tessel7::Component component;
};

TEST(AlbumTimeSlot, TheFrameAndPanelAreSmoothedBelowAScaleOfEightTenthsByTheFramesShape) {
  const auto fixed = [](float f) { return ostrim::FixedFromFloat(f); };
  const struct {
    bool wide;
    float x, y;
    bool on;
    float frameOffset, panelOffset, panelU, panelV;
  } cases[] = {
      {true, 0.5f, 1.0f, true, 0.4f, 0.4f, 0.002f, 0.004f},     // wide: the X scale counts
      {true, 1.0f, 0.5f, false, 0, 0, 0, 0},
      {false, 1.0f, 0.5f, true, 0.4f, 0.34f, 0.004f, 0.002f},   // tall: the Y scale counts
      {false, 0.5f, 0.9f, false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wide << " " << c.x << " x " << c.y);
    TimeSlot slot(c.wide);
    slot.ScaleAndSmooth(c.x, c.y);
    EXPECT_EQ(slot.frame.GetMultiSampling(), c.on);
    EXPECT_EQ(slot.panel.GetMultiSampling(), c.on);
    if (!c.on) continue;
    EXPECT_EQ(slot.frame.GetOverDrawingOffset().Get(), fixed(c.frameOffset));
    EXPECT_EQ(slot.frame.GetOverDrawingUShrink().Get(), fixed(0.004f));
    EXPECT_EQ(slot.frame.GetOverDrawingVShrink().Get(), fixed(0.004f));
    EXPECT_EQ(slot.panel.GetOverDrawingOffset().Get(), fixed(c.panelOffset));
    EXPECT_EQ(slot.panel.GetOverDrawingUShrink().Get(), fixed(c.panelU));
    EXPECT_EQ(slot.panel.GetOverDrawingVShrink().Get(), fixed(c.panelV));
  }
}

TEST(AlbumRandom, ANumberOfTheRangeAndLoWhenTheRangeIsEmpty) {
  platform::SeedRandom(7);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(QuenroPictorium::GetRandom(3, 3), 3);
    EXPECT_EQ(QuenroPictorium::GetRandom(3, 2), 3);
    const int r = QuenroPictorium::GetRandom(-2, 4);
    EXPECT_GE(r, -2);
    EXPECT_LE(r, 4);
  }
  platform::SeedRandom(7);
  platform::Random();
  const int second = platform::Random();
  platform::SeedRandom(7);
  EXPECT_EQ(QuenroPictorium::GetRandom(0, 99), second % 100) << "the second of two numbers";
}

class PanelTest : public ::testing::Test {
 protected:
  ~PanelTest() override {
    platform::process::SetScreenSize(480, 640);
    QuenroPictorium::ForgetPanelForTest();
  }
  static bool PanelOf(int width, int height) {
    platform::process::SetScreenSize(width, height);
    QuenroPictorium::ForgetPanelForTest();
    return QuenroPictorium::IsPanelHVGA();
  }
};

TEST_F(PanelTest, HvgaEitherWayUpAndNothingElse) {
  const struct {
    int width, height;
    bool hvga;
  } cases[] = {{320, 480, true}, {480, 320, true}, {480, 800, false}, {320, 320, false}};
  for (const auto& c : cases) EXPECT_EQ(PanelOf(c.width, c.height), c.hvga) << c.width << " x " << c.height;
}

TEST_F(PanelTest, TheFirstAnswerIsKeptAfterTheMetricsChange) {
  ASSERT_TRUE(PanelOf(320, 480));
  platform::process::SetScreenSize(480, 800);
  EXPECT_TRUE(QuenroPictorium::IsPanelHVGA());
  ASSERT_FALSE(PanelOf(480, 800));
  platform::process::SetScreenSize(320, 480);
  EXPECT_FALSE(QuenroPictorium::IsPanelHVGA());
}

}  // namespace
