// Tests of the movie's construction, settings and destruction: the frame interval read from the
// registry once per process, the UI thread fixed by the first movie, the dispatcher it makes or is
// given, and what its destruction deletes.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include "MovieTest.h"
#include "platform/thread.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/ThreadDispatcher.h"
#include "tessel7/scene/Platform.h"

namespace t7test {
namespace {

using tessel7::Movie;

// Constructs real movies against the seeded registry and checks the process-wide values and
// objects they leave behind. The fixture puts the frame interval back to -1 and the trigger
// threshold to 0 before each test, so a test has to write its settings before it constructs the
// movie that should read them. Deletion is observed from outside the movie, through flags and a
// shared count that outlive it. The texture queue is process-wide as well, and the fixture drains
// what a test leaves in it.
struct IntervalCase {
  const char* name;
  std::optional<uint32_t> limit;  // none: the value is missing
  int32_t interval;
};
void PrintTo(const IntervalCase& c, std::ostream* out) { *out << c.name; }

class FrameInterval : public MovieTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(FrameInterval, ComesFromTheRenderingUpperLimit) {
  // This asks whether a limit is present, not whether it is non-zero: "zero" still writes 0, and
  // only "missing" leaves the value out.
  if (GetParam().limit) SetFrameLimit(*GetParam().limit);
  Movie movie;
  EXPECT_EQ(GetParam().interval, Movie::s_nFrameInterval);
}

// The expected intervals are 65536 divided by the limit, rounded down: 65536 / 60 gives 1092 and
// 65536 / 1000 gives 65. A missing or zero limit gives the same interval as 30, and a limit above
// 1000 the same as 1.
INSTANTIATE_TEST_SUITE_P(Limits, FrameInterval,
                         ::testing::Values(IntervalCase{"missing", std::nullopt, 2184}, IntervalCase{"zero", 0u, 2184},
                                           IntervalCase{"one", 1u, 0x10000}, IntervalCase{"two", 2u, 32768},
                                           IntervalCase{"thirty", 30u, 2184}, IntervalCase{"sixty", 60u, 1092},
                                           IntervalCase{"thousand", 1000u, 65},
                                           IntervalCase{"aboveThousand", 1001u, 0x10000},
                                           IntervalCase{"allBits", 0xFFFFFFFFu, 0x10000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovieTest, AStringLimitCountsAsMissing) {
  // If the text were parsed as 60 the interval would be 1092; 2184 is what a missing value gives.
  m_registry.SetString(platform::registry::kCurrentUser, kSettingsKey, u"tessel7RenderingUpperLimit", u"60");
  Movie movie;
  EXPECT_EQ(2184, Movie::s_nFrameInterval);
}

TEST_F(MovieTest, TheIntervalIsReadOnceAndTheTriggerThresholdUntilItIsSet) {
  SetFrameLimit(60);
  { Movie first; }
  // A limit of 10 would give 6553, so the 1092 expected below shows that the second movie did not
  // read it.
  SetFrameLimit(10);
  // The first movie found no threshold and left it at 0, which still counts as unset. The second
  // therefore picks up 250, and the third ignores 500.
  m_registry.SetDword(platform::registry::kLocalMachine, kSettingsKey, u"TriggerThreshold", 250);
  { Movie second; }
  EXPECT_EQ(1092, Movie::s_nFrameInterval);
  EXPECT_EQ(250u, Movie::s_dwTriggerThreshold);
  m_registry.SetDword(platform::registry::kLocalMachine, kSettingsKey, u"TriggerThreshold", 500);
  { Movie third; }
  EXPECT_EQ(250u, Movie::s_dwTriggerThreshold);
}

TEST_F(MovieTest, TheDimensionsAndPlatformAreInThePropertyList) {
  Movie movie;
  // The cast yields null for a missing name and for a property of another type, so the assertion
  // rules out both before the pointer is used.
  auto* dimensions = dynamic_cast<SizeProperty*>(movie.GetPropertyList()->Find(NameHash(u"Dimensions")));
  ASSERT_NE(nullptr, dimensions);
  // The height is 640 although the fixture's screen is 800 high, so the dimensions do not come
  // from the screen size.
  EXPECT_EQ(480, dimensions->Get().width.ToInt());
  EXPECT_EQ(640, dimensions->Get().height.ToInt());
  EXPECT_NE(nullptr, dynamic_cast<StringProperty*>(movie.GetPropertyList()->Find(NameHash(u"Platform"))));
}

TEST_F(MovieTest, TheFirstMovieFixesTheUIThread) {
  Movie here;
  const uint32_t uiThread = Movie::g_dwThreadId;
  EXPECT_NE(0u, uiThread);
  EXPECT_TRUE(Movie::IsUIThread());
  // Starting at -1 lets the 0 expected below prove that the thread ran and got false. The join
  // makes the value safe to read.
  int elsewhere = -1;
  std::thread([&] {
    Movie there;
    elsewhere = Movie::IsUIThread();
  }).join();
  EXPECT_EQ(0, elsewhere);
  EXPECT_EQ(uiThread, Movie::g_dwThreadId);
}

TEST_F(MovieTest, GetDispatcherMakesOneOnceOrReturnsTheHostsOwn) {
  Movie own;
  own.Initialize(m_window);
  CThreadDispatcher* made = own.GetDispatcher();
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(made, own.GetDispatcher());

  // Declared before the movie that borrows it, so it is destroyed after that movie.
  CThreadDispatcher hosts;
  Movie given;
  given.Initialize(m_window, &hosts);
  EXPECT_EQ(&hosts, given.GetDispatcher());
}

class RecordingPlatform : public tessel7::Platform {
 public:
  explicit RecordingPlatform(bool* deleted) : m_deleted(deleted) {}
  // The flag is written during the movie's destruction, so it must outlive the movie.
  ~RecordingPlatform() override { *m_deleted = true; }
  bool RegisterPlugins() override { return true; }
  bool CreateStage(tessel7::Stage**) override { return false; }
  bool CreateAsset(const char16_t*, tessel7::Asset**) override { return false; }
  bool CreateCharacter(const char16_t*, boost::intrusive_ptr<tessel7::BaseCharacter>&) override { return false; }
  bool OpenScriptBindings(lua_State*) override { return false; }

 private:
  bool* m_deleted;
};

class PlatformMovie : public TestMovie {
 public:
  explicit PlatformMovie(bool* deleted) { m_pPlatform = new RecordingPlatform(deleted); }
};

TEST_F(MovieTest, DestructionDeletesThePlatformScenesAndDispatcherAndAtMost200Textures) {
  bool platformDeleted = false;
  bool firstDeleted = false;
  bool secondDeleted = false;
  // The queued lambda holds a second reference. The count falls back to 1 only when the lambda is
  // destroyed, whether or not it ever ran.
  auto operationState = std::make_shared<int>(0);
  {
    // Never initialised: the dispatcher it makes for a caller is still its own to delete.
    PlatformMovie movie(&platformDeleted);
    movie.AddScene(&firstDeleted);
    // The first scene became the active one and this one did not, so the two flags cover both an
    // active and an inactive scene.
    movie.AddScene(&secondDeleted);
    movie.GetDispatcher()->Post([operationState] {});
    // With 250 names queued and at most 200 deleted, names 250 down to 51 go and 1 to 50 stay.
    for (uint32_t name = 1; name <= 250; ++name) Movie::DeleteTexture(name);
  }
  EXPECT_TRUE(platformDeleted);
  EXPECT_TRUE(firstDeleted);
  EXPECT_TRUE(secondDeleted);
  EXPECT_EQ(1, operationState.use_count()) << "the queued operation was not destroyed with the dispatcher";
  // Newest first: the 50 oldest names wait for the next frame steps.
  ASSERT_EQ(50u, Movie::g_FreeTexture.size());
  EXPECT_EQ(1u, Movie::g_FreeTexture.front());
  EXPECT_EQ(50u, Movie::g_FreeTexture.back());
}

}  // namespace
}  // namespace t7test
