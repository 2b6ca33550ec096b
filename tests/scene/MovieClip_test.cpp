// Tests of movie clips: the timeline (frames, wrap, play state at load, stored frames), whether a
// playing clip keeps the movie updating, scene states taken for top-level clips and shared by
// nested ones, the default focus, and the display list as nodes leave it between updates.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <new>

#include "SceneTreeTest.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/scene/Scene.h"
#include "tessel7/scene/Selection.h"
#include "tessel7/script/LuaStatePool.h"

namespace t7test {
namespace {

using tessel7::MovieClip;
using tessel7::Node;

Node* Spanning(int inFrame, int duration) {
  Node* node = new Node();
  node->SetInFrame(inFrame);
  node->SetDuration(duration);
  return node;
}

class MovieClipTest : public SceneTreeTest {
 protected:
  // The frames a clip shows at each of `updates` updates.
  std::vector<int> Frames(MovieClip& clip, int updates) {
    std::vector<int> frames;
    for (int i = 0; i < updates; ++i) {
      frames.push_back(clip.GetCurrentFrame());
      Update(clip);
    }
    return frames;
  }
};

TEST_F(MovieClipTest, APlayingClipAdvancesAndWrapsAtItsTotalFramesAndKeepsUpdatesWanted) {
  MovieClip clip;
  clip.Attach(Spanning(1, 4));
  clip.Attach(Spanning(3, 7));
  EXPECT_EQ(clip.GetTotalFrames(), 10);
  AttachScene(clip);
  EXPECT_EQ(Frames(clip, 11), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2}));
  EXPECT_TRUE(m_update.m_bMoreUpdatesWanted);
  EXPECT_TRUE(clip.GetPlaying());
  EXPECT_EQ(clip.GetMinTime(), 0);
  EXPECT_EQ(clip.GetMaxTime(), 0);

  clip.SetCurrentFrame(50);
  Update(clip);
  EXPECT_EQ(clip.GetCurrentFrame(), 1) << "51 is not below 10";

  clip.Stop();
  clip.SetCurrentFrame(-3);
  Update(clip);
  EXPECT_EQ(clip.GetCurrentFrame(), -3) << "a stopped clip keeps the frame as set";
  EXPECT_FALSE(m_update.m_bMoreUpdatesWanted) << "a stopped clip lets the movie go idle";
}

// A script may set a child's span, or the clip's frame, anywhere in the int range.
TEST_F(MovieClipTest, SpansAndFramesAtTheEndOfTheIntRangeNeitherOverflowNorHideTheChild) {
  constexpr int kMost = std::numeric_limits<int>::max();
  MovieClip clip;
  Node* child = Spanning(2, kMost);  // its end lies past the int range
  clip.Attach(child);
  EXPECT_EQ(clip.GetTotalFrames(), kMost);
  AttachScene(clip);
  clip.SetCurrentFrame(kMost);
  Update(clip);
  EXPECT_TRUE(child->IsLoaded()) << "the frame is inside the span";
  EXPECT_EQ(clip.GetCurrentFrame(), 1) << "the clip wraps";
  Update(clip);
  EXPECT_FALSE(child->IsLoaded()) << "frame 1 is before the span";
}

TEST_F(MovieClipTest, ThePlayStateAtLoadComesFromTheSettingUnlessPlayOrStopCameFirst) {
  MovieClip stopped;
  stopped.GetInitialPlayState().Set(0);
  AttachScene(stopped);
  Update(stopped);
  EXPECT_FALSE(stopped.GetPlaying());
  EXPECT_EQ(stopped.GetCurrentFrame(), 1);

  MovieClip explicitlyStopped;
  explicitlyStopped.Stop();
  AttachScene(explicitlyStopped);
  Update(explicitlyStopped);
  EXPECT_FALSE(explicitlyStopped.GetPlaying()) << "Stop before loading beats \"Play\"";

  MovieClip empty;
  AttachScene(empty);
  EXPECT_EQ(Frames(empty, 3), (std::vector<int>{1, 1, 1})) << "no timeline children: frame 1";
}

TEST_F(MovieClipTest, PlayAllStopAllAndSetFrameAllReachTheClipAndItsChildren) {
  MovieClip clip;
  clip.Attach(Spanning(1, 5));
  clip.StopAll();
  EXPECT_FALSE(clip.GetPlaying());
  clip.SetFrameAll(4);
  EXPECT_EQ(clip.GetCurrentFrame(), 4);
  clip.PlayAll();
  EXPECT_TRUE(clip.GetPlaying());
}

// A clip attached with no script state, as a movie attaches its scenes.
TEST_F(MovieClipTest, ATopLevelClipTakesAStateThatANestedClipSharesAndClosesItWhenDetached) {
  tessel7::Scene scene;
  auto* nested = new MovieClip();
  auto* holder = new Node();
  scene.Attach(holder);
  tessel7::ObjectContext context;
  context.m_pMovie = &m_movie;
  ASSERT_TRUE(scene.OnAttached(context));
  lua_State* state = scene.GetLuaState();
  ASSERT_NE(state, nullptr);
  EXPECT_NE(state, static_cast<lua_State*>(m_state));
  EXPECT_EQ(holder->GetLUAState(), state);

  tessel7::ObjectContext inner;
  inner.m_pMovie = &m_movie;
  inner.m_pState = state;
  ASSERT_TRUE(nested->OnAttached(inner));
  EXPECT_EQ(nested->GetLuaState(), nullptr) << "a nested clip shares the enclosing state";
  EXPECT_TRUE(nested->OnDetached());
  delete nested;
  lua_pushnumber(state, 1);  // the shared state is still open
  lua_pop(state, 1);

  EXPECT_TRUE(scene.OnDetached());
  EXPECT_EQ(scene.GetLuaState(), nullptr);
  EXPECT_EQ(holder->GetLUAState(), nullptr);
}

TEST_F(MovieClipTest, TheDefaultFocusChildTakesTheFocusAtTheFirstUpdateAndIsForgottenWhenItGoes) {
  MovieClip clip;
  auto* first = new Node();
  first->SetInstanceName(u"first");
  first->SetFocusable(true);
  auto* second = new Node();
  second->SetInstanceName(u"second");
  second->SetFocusable(true);
  clip.Attach(first);
  clip.Attach(second);
  clip.GetDefaultFocus().Set(Bstrlib::BString(u"second"));
  AttachScene(clip);
  Update(clip);
  EXPECT_EQ(m_movie.GetSelection()->GetFocus(), second);
  EXPECT_EQ(clip.GetFocusChild(), second);

  ASSERT_TRUE(first->Focus());
  EXPECT_EQ(clip.GetFocusChild(), first) << "the child that took the focus is the clip's focus child";
  m_movie.GetSelection()->Focus(nullptr, tessel7::FocusMovedDirection::None);
  clip.Detach(first);
  delete first;
  EXPECT_EQ(clip.GetFocusChild(), nullptr) << "a child that leaves is forgotten, focused or not";
  EXPECT_TRUE(clip.AcceptsFocus()) << "the default focus child stands in again";
  EXPECT_EQ(clip.GetFocusChild(), second);
  clip.Detach(second);
  delete second;
  EXPECT_EQ(clip.GetFocusChild(), nullptr);
  EXPECT_FALSE(clip.AcceptsFocus());
}

// Nodes leave outside the update (a script detaches, moves or collects them): their entries go when
// the list is next read, and one that came back to the clip keeps its place, once.
TEST_F(MovieClipTest, NodesThatLeftSinceTheUpdateAreOutOfTheDisplayListUnlessTheyCameBack) {
  MovieClip clip, other;
  auto* kept = new Node();
  auto* back = new Node();
  auto* backChild = new Node();
  back->Attach(backChild);
  auto* moved = new Node();
  auto* detached = new Node();
  auto* retired = new Node();
  auto* backAndGone = new Node();
  for (Node* node : {kept, back, moved, detached, retired, backAndGone}) clip.Attach(node);
  AttachScene(clip);
  AttachScene(other);
  Update(clip);
  ASSERT_EQ(clip.GetDisplayList(), (tessel7::DisplayList{kept, back, backChild, moved, detached, retired, backAndGone}));

  clip.Detach(back);
  clip.Attach(back);
  clip.Detach(moved);
  other.Attach(moved);
  clip.Detach(detached);
  clip.Detach(backAndGone);
  clip.Attach(backAndGone);
  clip.Detach(backAndGone);
  {
    ostrim::DeferredDelete::Scope call;  // its memory waits for the call's end
    ostrim::DeferredDelete::Discard(retired);
    EXPECT_EQ(clip.GetDisplayList(), (tessel7::DisplayList{kept, back, backChild}))
        << "the node back in the clip stays where it was drawn, with its child";
  }
  Update(clip);
  EXPECT_EQ(clip.GetDisplayList(), (tessel7::DisplayList{kept, back, backChild}));

  clip.OnDetached();
  EXPECT_TRUE(clip.GetDisplayList().empty()) << "a detached clip draws nothing until its next update";
  delete detached;
  delete backAndGone;
}

// The entry of a node that left and was freed is dropped, not taken for a new node that was made
// at the same address and added to the clip before the list was read.
TEST_F(MovieClipTest, ANewNodeAtTheAddressOfOneThatLeftAndWasFreedIsNotInTheDisplayListBeforeItsUpdate) {
  MovieClip clip;
  const auto storage = std::make_unique<std::aligned_storage_t<sizeof(Node), alignof(Node)>>();
  Node* first = ::new (storage.get()) Node();
  auto* sibling = new Node();
  clip.Attach(first);
  clip.Attach(sibling);
  AttachScene(clip);
  Update(clip);
  ASSERT_EQ(clip.GetDisplayList(), (tessel7::DisplayList{first, sibling}));

  first->~Node();  // leaves the clip and is gone
  Node* second = ::new (storage.get()) Node();
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  clip.AttachBefore(sibling, second);
  EXPECT_EQ(clip.GetDisplayList(), (tessel7::DisplayList{sibling})) << "the new node has not been updated";
  Update(clip);
  EXPECT_EQ(clip.GetDisplayList(), (tessel7::DisplayList{second, sibling}));
  second->~Node();
}

}  // namespace
}  // namespace t7test
