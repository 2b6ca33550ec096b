// Tests of the keyboard focus: moving by direction along named neighbours, the selection's change
// event with its veto, the guard against cyclic requests, handing the focus on when the focused
// object is detached, and dropping it unannounced when the object or its ancestor is destroyed.
#include <gtest/gtest.h>

#include "SceneTreeTest.h"
#include "luart/faults.h"
#include "support/CapturedTrace.h"
#include "tessel7/scene/Selection.h"

namespace t7test {
namespace {

namespace FocusMovedDirection = tessel7::FocusMovedDirection;
using tessel7::MovieClip;
using tessel7::Node;
using tessel7::SceneGraphObject;

// The four nodes are siblings under m_clip, so they can name one another as neighbours, and nodes
// 0 to 3 are a to d. As a member of the derived fixture, m_clip is destroyed before the inherited
// m_movie that it is attached to.
class FocusTest : public SceneTreeTest {
 protected:
  FocusTest() {
    for (const char16_t* name : {u"a", u"b", u"c", u"d"}) {
      Node* node = new Node();
      node->SetInstanceName(name);
      node->SetFocusable(true);
      m_clip.Attach(node);
      m_nodes.push_back(node);
    }
    AttachScene(m_clip);
  }
  // Holds only as long as the node lives: m_nodes keeps raw pointers, so a test that deletes N(0)
  // must not ask for it again.
  Node& N(int i) { return *m_nodes[i]; }
  tessel7::Selection& Selection() { return *m_movie.GetSelection(); }

  MovieClip m_clip;
  std::vector<Node*> m_nodes;
};

TEST_F(FocusTest, FocusMovesByDirectionToTheFirstNeighbourThatTakesIt) {
  N(0).SetFocusRightName(u"b");
  N(1).SetFocusRightName(u"c");
  N(1).SetFocusable(false);
  N(0).SetFocusDownName(u"d");
  N(3).SetFocusUpName(u"a");
  N(0).SetFocusLeftName(u"nobody");
  // The search goes on from the node that refused, along that node's own name for the same
  // direction: a names b, b refuses and names c, c accepts.
  EXPECT_EQ(N(0).FindFocusRight(), &N(2)) << "b does not take the focus: c does";
  EXPECT_EQ(N(0).FindFocusDown(), &N(3));
  EXPECT_EQ(N(3).FindFocusUp(), &N(0));
  EXPECT_EQ(N(0).FindFocusLeft(), nullptr);
  EXPECT_EQ(N(2).FindFocusRight(), nullptr);

  N(2).SetVisible(false);
  EXPECT_EQ(N(0).FindFocusRight(), nullptr) << "an invisible node does not take the focus";
}

// The second circle runs a, b, c, b and never returns to a, so a search that compared each step
// with its start alone would not end.
TEST_F(FocusTest, NeighbourCirclesEndWithoutAFind) {
  for (Node* node : m_nodes) node->SetFocusable(false);
  N(0).SetFocusRightName(u"b");
  N(1).SetFocusRightName(u"a");
  EXPECT_EQ(N(0).FindFocusRight(), nullptr) << "back at the start";
  N(1).SetFocusRightName(u"c");
  N(2).SetFocusRightName(u"b");
  EXPECT_EQ(N(0).FindFocusRight(), nullptr) << "a circle that does not pass the start";
}

TEST_F(FocusTest, ChangesAreAnnouncedAndCanBeVetoed) {
  int changes = 0;
  bool veto = false;
  struct Listener {
    int* changes;
    bool* veto;
    void OnChange(ostrim::SwigScriptObject, ostrim::SwigScriptObject, out_param<bool> cancel) {
      ++*changes;
      // The count goes up for vetoed changes too, so it counts announcements and not changes that
      // took place.
      cancel.set(*veto);
    }
  } listener{&changes, &veto};
  Selection().onFocusChange.ConnectMember(&listener, &Listener::OnChange);

  EXPECT_TRUE(N(0).Focus(FocusMovedDirection::Right));
  EXPECT_TRUE(N(0).HasFocus());
  EXPECT_EQ(Selection().GetFocus(), &N(0));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(N(0).Focus());
  EXPECT_EQ(changes, 1) << "focusing the focused object announces nothing";

  veto = true;
  EXPECT_FALSE(N(1).Focus());
  EXPECT_EQ(Selection().GetFocus(), &N(0));
  EXPECT_TRUE(N(0).HasFocus()) << "a vetoed change leaves the old focus alone";
  veto = false;
  EXPECT_TRUE(N(1).Focus());
  EXPECT_FALSE(N(0).HasFocus());
  EXPECT_TRUE(N(1).HasFocus());
  // The listener is a local and the selection belongs to the fixture's movie, which outlives it,
  // so the connection has to go before this scope ends.
  Selection().onFocusChange.DisconnectMember(&listener, &Listener::OnChange);
}

TEST_F(FocusTest, RepeatedRefusalsOfOneObjectAreCutOffAsCyclic) {
  N(2).SetFocusable(false);
  CapturedTrace trace;
  EXPECT_FALSE(N(2).Focus());
  // True here means only that the request is over, not that c has the focus: the next check finds
  // nobody focused.
  EXPECT_TRUE(N(2).Focus()) << "the second refusal in a row ends the request";
  EXPECT_TRUE(trace.Contains("orvantamain - There is cyclic focus problem. Name is c"));
  EXPECT_EQ(Selection().GetFocus(), nullptr);
  EXPECT_TRUE(N(0).Focus());
  // Without the success on a in between, this would be a further refusal of c in a row; now it
  // counts as a first one and gives false again.
  EXPECT_FALSE(N(2).Focus()) << "a success clears the record";
}

TEST_F(FocusTest, DetachingTheFocusedObjectHandsTheFocusToAnAncestorOrNobody) {
  auto* inner = new Node();
  inner->SetFocusable(true);
  N(0).Attach(inner);
  ASSERT_TRUE(inner->Focus());
  EXPECT_TRUE(N(0).Detach(inner));
  EXPECT_EQ(Selection().GetFocus(), &N(0)) << "the focusable parent takes it";
  EXPECT_TRUE(N(0).HasFocus());
  // A detached node is no longer its parent's to destroy, so the test deletes it.
  delete inner;

  N(1).Attach(inner = new Node());
  inner->SetFocusable(true);
  N(1).SetFocusable(false);
  // b refuses and the search goes up to m_clip, which answers with the node named here, c, that is
  // N(2).
  m_clip.GetDefaultFocus().Set(Bstrlib::BString(u"c"));
  ASSERT_TRUE(inner->Focus());
  EXPECT_TRUE(N(1).Detach(inner));
  EXPECT_EQ(Selection().GetFocus(), &N(2)) << "the parent refuses it: the clip above hands it to its default";
  delete inner;

  m_clip.OnDetached();
  EXPECT_EQ(Selection().GetFocus(), nullptr) << "no ancestor is left to take it";
}

TEST_F(FocusTest, DestroyingTheFocusedObjectOrItsAncestorLeavesNoFocusUnannounced) {
  int changes = 0;
  struct Listener {
    int* changes;
    void OnChange(ostrim::SwigScriptObject, ostrim::SwigScriptObject, out_param<bool>) { ++*changes; }
  } listener{&changes};
  Selection().onFocusChange.ConnectMember(&listener, &Listener::OnChange);
  m_clip.GetDefaultFocus().Set(Bstrlib::BString(u"c"));
  // The order matters: the first pass leaves N(0) alive to be the parent again, the second
  // destroys it.
  for (const bool destroyParent : {false, true}) {
    SCOPED_TRACE(destroyParent ? "the parent destroyed" : "the focused object destroyed");
    auto* inner = new Node();
    inner->SetFocusable(true);
    N(0).Attach(inner);
    ASSERT_TRUE(inner->Focus());
    // Giving inner the focus was itself announced, so the count starts afresh just before the
    // destruction.
    changes = 0;
    delete (destroyParent ? static_cast<Node*>(&N(0)) : inner);
    EXPECT_EQ(Selection().GetFocus(), nullptr) << "neither the focusable parent nor the clip's default takes it";
    EXPECT_EQ(changes, 0);
    // After the second pass N(0) is gone, so c is asked instead, the clip's default that might
    // have taken the focus.
    EXPECT_FALSE(N(destroyParent ? 2 : 0).HasFocus());
  }
  Selection().onFocusChange.DisconnectMember(&listener, &Listener::OnChange);
}

// An object's destruction forgets its refused focus requests, and asks the heap for nothing for it:
// with the process's next request failing, an object goes before any focus request was refused.
TEST(FocusRefusals, AnObjectGoesWithoutMemoryLeft) {
  Node* node = new Node();
  luart::FailCountedRequest(1);
  delete node;
  // Still pending means the deletion made no counted request, for the first one would have used
  // the failure up.
  EXPECT_TRUE(luart::CountedFailurePending());
  // Disarms the failure, which would otherwise strike the next counted request of whatever runs
  // after this test.
  luart::FailCountedRequest(0);
}

}  // namespace
}  // namespace t7test
