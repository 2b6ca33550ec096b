// Tests of sound nodes against the sound service's record: a sound plays from the update that
// loads it until its frame span ends or it is detached or destroyed, stays silent while hidden,
// restarts with a new file, leaves other sounds playing, and its volume is stored only.
#include "tessel7/scene/Sound.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneTreeTest.h"
#include "support/WaveFile.h"

namespace t7test {
namespace {

namespace sound = platform::sound;
using sound::Action;
using tessel7::MovieClip;
using tessel7::Sound;

// One recorded request, reduced to the action and path that the tests compare. The record's value
// is dropped, so a test of flags or scope has to read sound::Recorded() itself.
struct Call {
  Action action;
  std::u16string path;
  bool operator==(const Call& other) const { return action == other.action && path == other.path; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Call's namespace.
// Without it a failed comparison would show no readable calls.
void PrintTo(const Call& call, std::ostream* out) {
  // Indexed by the action's numeric value, so the names must keep the order of the enumerators.
  static const char* const kNames[] = {"open", "play", "stop", "close"};
  *out << kNames[static_cast<int>(call.action)] << " " << std::string(call.path.begin(), call.path.end());
}

class SoundTest : public SceneTreeTest {
 protected:
  SoundTest() {
    m_registry.Root().Write("s/a.wav", WaveFile(800));
    m_registry.Root().Write("s/b.wav", WaveFile(400));
    m_clip.Stop();
    AttachScene(m_clip);
    // The record outlives a test, and m_clip is destroyed only after the destructor's body has
    // cleared it. Clearing here drops whatever that destruction or this setup recorded.
    sound::ClearRecorded();
  }
  ~SoundTest() override { sound::ClearRecorded(); }

  // A sound node of the file, in frames [2, 4) of the clip.
  Sound* AddSound(const char16_t* file) {
    auto* node = new Sound();
    node->GetSoundFile().Set(file);
    node->SetInFrame(2);
    node->SetDuration(2);
    m_clip.Attach(node);
    return node;
  }
  void UpdateAt(int frame) {
    m_clip.SetCurrentFrame(frame);
    Update(m_clip);
  }
  // The calls recorded since the last look, which forgets them.
  std::vector<Call> Calls() {
    std::vector<Call> calls;
    for (const sound::Record& record : sound::Recorded()) calls.push_back({record.action, record.path});
    sound::ClearRecorded();
    return calls;
  }

  // Declared in the derived fixture, so it is destroyed before the movie and script state it is
  // attached to.
  MovieClip m_clip;
};

// The files the constructor writes as s/a.wav and s/b.wav, in the form a node is given and the
// record returns.
constexpr char16_t kA[] = u"\\s\\a.wav";
constexpr char16_t kB[] = u"\\s\\b.wav";

TEST_F(SoundTest, PlaysWhileInItsFrameSpanAndRestartsWithANewFile) {
  Sound* node = AddSound(kA);
  UpdateAt(1);
  EXPECT_TRUE(Calls().empty()) << "not yet in its span";
  UpdateAt(2);
  EXPECT_EQ(Calls(), (std::vector<Call>{{Action::kOpen, kA}, {Action::kPlay, kA}}));
  ASSERT_NE(node->GetHandle(), nullptr);
  UpdateAt(3);
  EXPECT_TRUE(Calls().empty()) << "it plays on";

  node->GetSoundFile().Set(kB);
  // No update runs between the change and this check: a loaded sound reacts to its new file at
  // once, closing the old one first.
  EXPECT_EQ(Calls(), (std::vector<Call>{{Action::kClose, kA}, {Action::kOpen, kB}, {Action::kPlay, kB}}));
  node->GetVolume().Set(ostrim::fixed::FromInt(10));
  node->GetBalance().Set(ostrim::fixed::FromInt(-50));
  EXPECT_TRUE(Calls().empty()) << "volume and balance are stored only";

  // In frame 2 plus duration 2 makes 4 the first frame outside the span. Only a close is expected,
  // since a stop would reach the whole process.
  UpdateAt(4);
  EXPECT_EQ(Calls(), (std::vector<Call>{{Action::kClose, kB}})) << "other sounds of the process play on";
  EXPECT_EQ(node->GetHandle(), nullptr);
  node->GetSoundFile().Set(kA);
  EXPECT_TRUE(Calls().empty()) << "an unloaded sound does not follow its file";
}

// Opens the load event to the tests.
class LoadWatchedSound : public Sound {
 public:
  using Asset::m_OnLoad_Script;
};

TEST_F(SoundTest, AFileSetByOnLoadIsTheOnlyOnePlayed) {
  auto* node = new LoadWatchedSound();
  node->GetSoundFile().Set(kA);
  node->SetInFrame(2);
  // Runs during the load but before the file is opened, so kA never reaches the record and kB is
  // opened just once.
  node->m_OnLoad_Script.ConnectMember(node, +[](LoadWatchedSound* self, ostrim::SwigScriptObject) {
    self->GetSoundFile().Set(kB);
  });
  m_clip.Attach(node);
  UpdateAt(2);
  EXPECT_EQ(Calls(), (std::vector<Call>{{Action::kOpen, kB}, {Action::kPlay, kB}}));
}

TEST_F(SoundTest, EndsWhenDetachedOrDestroyedAndStaysSilentWhenHiddenOrUnplayable) {
  Sound* detached = AddSound(kA);
  Sound* destroyed = AddSound(kB);
  Sound* hidden = AddSound(kA);
  hidden->SetVisible(false);
  Sound* missing = AddSound(u"\\s\\missing.wav");
  UpdateAt(2);
  // Calls come in the order of attachment. The hidden node shares kA, so opening it would show up
  // as an extra pair.
  EXPECT_EQ(Calls(), (std::vector<Call>{{Action::kOpen, kA}, {Action::kPlay, kA}, {Action::kOpen, kB},
                                        {Action::kPlay, kB}}));
  EXPECT_EQ(hidden->GetHandle(), nullptr);
  EXPECT_EQ(missing->GetHandle(), nullptr);
  EXPECT_FALSE(missing->Play());
  EXPECT_FALSE(missing->Stop());

  ASSERT_TRUE(m_clip.Detach(detached));
  // Keeps the detached node alive past the next check, which shows that detaching closed the
  // sound, not deletion.
  std::unique_ptr<Sound> owned(detached);
  EXPECT_EQ(Calls(), (std::vector<Call>{{Action::kClose, kA}}));
  delete destroyed;
  EXPECT_EQ(Calls(), (std::vector<Call>{{Action::kClose, kB}}));
}

TEST_F(SoundTest, PlayRestartsTheOpenedSoundAndStopSilencesTheProcess) {
  Sound* node = AddSound(kA);
  EXPECT_FALSE(node->Play()) << "nothing opened yet";
  UpdateAt(2);
  // Drops the open and play made by loading, leaving only the explicit calls below.
  Calls();
  EXPECT_TRUE(node->Play());
  EXPECT_TRUE(node->Stop());
  const std::vector<sound::Record> records = sound::Recorded();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].action, Action::kPlay);
  EXPECT_EQ(records[0].value, 0u) << "flags";
  EXPECT_EQ(records[1].action, Action::kStop);
  EXPECT_EQ(records[1].value, sound::kScopeProcess);
}

}  // namespace
}  // namespace t7test
