// Tests of the road of input from the movie to the nodes: taps against the events each node
// receives and the handled flag that stops the offer, drawn-last-first order, moves with roll-over,
// the highest-priority list, keys with focus movement and bubbling, swipes, gestures, the per-frame
// lists, slots that delete nodes while the lists are walked, and the automatic-test queries and the
// bound on the texts they read.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "MovieTest.h"
#include "SceneTreeTest.h"
#include "support/CapturedDebugOutput.h"
#include "support/CapturedTrace.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/render/GLESBaseCamera.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/ObjectContext.h"
#include "tessel7/scene/Selection.h"

namespace t7test {
namespace {

using tessel7::KeyboardEvent::Down;
using tessel7::KeyboardEvent::Up;
using tessel7::MouseEvent::ButtonDown;
using tessel7::MouseEvent::ButtonUp;
using tessel7::MouseEvent::Move;
using tessel7::Node;
using tessel7::Point;

// A node that covers a rectangle of screen pixels, with its events open to the tests.
class Button : public Node {
 public:
  // The rectangle is in screen pixels and apart from the node's transform, so a test can place a
  // hit without any projection.
  Button(const char16_t* name, int x, int y, int width, int height) : m_x(x), m_y(y), m_width(width), m_height(height) {
    SetInstanceName(name);
  }
  // The left and top edges belong to the rectangle, the right and bottom ones do not: a button at
  // 0 with width 100 covers x = 0 to 99.
  bool Covers(const Point& p) const { return m_x <= p.x && p.x < m_x + m_width && m_y <= p.y && p.y < m_y + m_height; }

  using Node::Input;

 private:
  int m_x, m_y, m_width, m_height;
};

// A camera whose hit test asks the button itself.
class RectCamera : public tessel7::GLESBaseCamera {
 public:
  // The overload that takes a matrix never hits, which leaves the button's own rectangle as the
  // only way to be hit.
  bool Intersection(const Point&, Node*, const Matrix4&, const platform::window::Rect&, int*, int*) override {
    return false;
  }
  // Nodes that are not buttons, such as the layer, fail the cast and are never hit.
  bool Intersection(const Point& point, Node* node, int*, int*) override {
    const auto* button = dynamic_cast<const Button*>(node);
    return button != nullptr && button->Covers(point);
  }
  Vector2 TranslateToViewportCoordinates(const Point&) override { return {}; }

 protected:
  void CalculateProjection() override {}
};

// A layer node holding "bottom" (0, 0)-(100, 100) drawn first and "top" (50, 50)-(150, 150) drawn
// over it; every
// pointer and key event of both logs "<name>:<event>" into the script table `log`, and the
// handlers of onPress, onRelease and onReleaseOutside set the handled flag when the script table
// `handles` says so for the node.
class InputTest : public SceneTreeTest {
 protected:
  // The order counts: the nodes are lent to the script before it names them, and the slots are
  // connected before the first Frame, since the update lists a node for the events it has slots
  // for.
  InputTest() {
    m_layer = new Node();
    m_clip.Attach(m_layer);
    m_bottom = AddButton(u"bottom", 0, 0, 100, 100);
    m_top = AddButton(u"top", 50, 50, 100, 100);
    AttachScene(m_clip);
    Lend(*m_bottom, u"bottom");
    Lend(*m_top, u"top");
    // event:sub(3) cuts the leading "on", so onMouseDown is logged as MouseDown. The "or false"
    // turns a name missing from `handles` into a real boolean for the flag. Both tables are looked
    // up by name at each event, so a test may change or replace them after the slots are
    // connected.
    EXPECT_EQ(m_state.Run("log = {}\n"
                          "handles = {}\n"
                          "function Log(text) log[#log + 1] = text end\n"
                          "function Watch(node, name)\n"
                          "  for _, event in ipairs({'onMouseDown', 'onMouseUp', 'onMouseMove', 'onRollOver', 'onRollOut'}) do\n"
                          "    node[event]:connect(function() Log(name .. ':' .. event:sub(3)) end)\n"
                          "  end\n"
                          "  for _, event in ipairs({'onPress', 'onRelease', 'onReleaseOutside'}) do\n"
                          "    node[event]:connect(function(self, handled)\n"
                          "      Log(name .. ':' .. event:sub(3))\n"
                          "      handled.value = handles[name] or false\n"
                          "    end)\n"
                          "  end\n"
                          "  for _, event in ipairs({'onKeyDown', 'onKeyUp'}) do\n"
                          "    node[event]:connect(function(self, key, handled)\n"
                          "      Log(name .. ':' .. event:sub(3) .. ' ' .. key.Code)\n"
                          "      handled.value = handles[name] or false\n"
                          "    end)\n"
                          "  end\n"
                          "end\n"
                          "Watch(bottom, 'bottom')\n"
                          "Watch(top, 'top')\n"),
              "");
    Frame();
  }

  Button* AddButton(const char16_t* name, int x, int y, int width, int height) {
    auto* button = new Button(name, x, y, width, height);
    m_layer->Attach(button);
    return button;
  }
  // The scene update under the camera, which registers the listeners; the movie's lists are
  // emptied first, as a frame step does.
  void Frame() {
    // The loops walk copies, because each removal changes the list itself. A node listed twice is
    // in the copy twice and so is removed twice. The highest-priority list is left alone.
    for (Node* node : std::list<Node*>(m_movie.GetMouseListeners())) m_movie.RemoveMouseListener(node);
    for (Node* node : std::list<Node*>(m_movie.GetSwipeListeners())) m_movie.RemoveSwipeListener(node);
    for (Node* node : std::list<Node*>(m_movie.GetGestureListeners())) m_movie.RemoveGestureListener(node);
    m_update.SetCamera(&m_camera, m_camera.Flag());
    Update(m_clip);
  }
  void Lend(Node& node, const char16_t* name) { node.GetScriptObject().SetGlobal(m_state, name); }
  // The log since the last call, entries separated by blanks.
  std::string TakeLog() {
    // The string belongs to Lua and is sure to last only while it is on the stack, so it is copied
    // before the pop.
    EXPECT_EQ(m_state.Run("return table.concat(log, ' ')", 1), "");
    std::string text = lua_tostring(m_state, -1);
    lua_pop(m_state, 1);
    EXPECT_EQ(m_state.Run("log = {}"), "");
    return text;
  }
  // The name is pasted into Lua source as a field, so it has to be a plain identifier such as top.
  void Handles(const std::string& name, bool handles) {
    EXPECT_EQ(m_state.Run("handles." + name + " = " + (handles ? "true" : "false")), "");
  }
  // Gives back the movie's own answer, whether the event was handled.
  bool Tap(tessel7::MouseEvent::Value message, Point p) { return m_movie.ProcessMouseEvent(message, p.x, p.y); }

  // Declared before m_clip, so the camera is destroyed after the scene that was updated under it.
  RectCamera m_camera;
  tessel7::MovieClip m_clip;
  Node* m_layer = nullptr;
  // These point at nodes of the layer; a test that deletes one sets its pointer to null.
  Button* m_bottom = nullptr;
  Button* m_top = nullptr;

  // The top covers 50 to 149 and the bottom 0 to 99 on both axes, so 75 lies in both, 125 in the
  // top alone, 25 in the bottom alone and 300 in neither.
  static constexpr Point kOverlap{75, 75};
  static constexpr Point kTopOnly{125, 125};
  static constexpr Point kBottomOnly{25, 25};
  static constexpr Point kOutside{300, 300};
};

// One tap: where it goes down and up, which nodes set the handled flag, and the log and the
// movie's answer expected after each half.
struct TapCase {
  const char* what;
  Point down;
  Point up;
  bool topHandles;
  bool bottomHandles;
  const char* downLog;
  bool downHandled;
  const char* upLog;
  bool upHandled;
};

// MouseDown and MouseUp reach a node even when the point misses it, while Press needs a hit and
// Release or ReleaseOutside needs an earlier press. In the last case the bottom is pressed at (25,
// 25) and the button comes up at (125, 125): the bottom gets ReleaseOutside, and the top, though
// under the point, gets MouseUp alone because it was never pressed.
TEST_F(InputTest, TapsReachTheNodesDrawnLastFirstUntilOneHandlesThem) {
  const TapCase cases[] = {
      {"down and up inside the top", kTopOnly, kTopOnly, false, false, "top:MouseDown top:Press bottom:MouseDown",
       false, "top:MouseUp top:Release bottom:MouseUp", false},
      {"down inside, up outside", kTopOnly, kOutside, false, false, "top:MouseDown top:Press bottom:MouseDown", false,
       "top:MouseUp top:ReleaseOutside bottom:MouseUp", false},
      {"down outside, up inside: no press, no release", kOutside, kTopOnly, false, false,
       "top:MouseDown bottom:MouseDown", false, "top:MouseUp bottom:MouseUp", false},
      {"down and up on both, nobody handles", kOverlap, kOverlap, false, false,
       "top:MouseDown top:Press bottom:MouseDown bottom:Press", false,
       "top:MouseUp top:Release bottom:MouseUp bottom:Release", false},
      {"the top handles: the bottom sees nothing", kOverlap, kOverlap, true, false, "top:MouseDown top:Press", true,
       "top:MouseUp top:Release", true},
      {"the bottom handles its own press", kBottomOnly, kOverlap, false, true,
       "top:MouseDown bottom:MouseDown bottom:Press", true, "top:MouseUp bottom:MouseUp bottom:Release", true},
      {"pressed on the bottom, released on the top only", kBottomOnly, kTopOnly, false, false,
       "top:MouseDown bottom:MouseDown bottom:Press", false, "top:MouseUp bottom:MouseUp bottom:ReleaseOutside",
       false},
  };
  // The cases share one scene, so each has to leave both nodes unpressed, or the next would begin
  // with a release still owed.
  for (const TapCase& c : cases) {
    SCOPED_TRACE(c.what);
    Handles("top", c.topHandles);
    Handles("bottom", c.bottomHandles);
    EXPECT_EQ(Tap(ButtonDown, c.down), c.downHandled);
    EXPECT_EQ(TakeLog(), c.downLog);
    EXPECT_EQ(Tap(ButtonUp, c.up), c.upHandled);
    EXPECT_EQ(TakeLog(), c.upLog);
    EXPECT_FALSE(m_top->IsPressed());
    EXPECT_FALSE(m_bottom->IsPressed());
  }
  // The last case ends at (125, 125), the point its release was given.
  EXPECT_EQ(m_movie.GetMouseX(), kTopOnly.x) << "the last point is kept";
  EXPECT_EQ(m_movie.GetMouseY(), kTopOnly.y);
}

TEST_F(InputTest, TheNodeDrawnLastIsOfferedTheTapFirst) {
  ASSERT_TRUE(m_layer->MoveAssetToEnd(m_bottom));  // now drawn after the top
  // The listeners keep the order of the last update, so the new drawing order counts only after
  // another one.
  Frame();
  Handles("bottom", true);
  EXPECT_TRUE(Tap(ButtonDown, kOverlap));
  EXPECT_EQ(TakeLog(), "bottom:MouseDown bottom:Press");
}

TEST_F(InputTest, MovesReachEveryListenerAndRollOverFollowsThePoint) {
  // Set to show that a move pays no heed to it: the bottom still gets each one.
  Handles("top", true);
  EXPECT_FALSE(Tap(Move, kTopOnly));
  EXPECT_EQ(TakeLog(), "top:MouseMove top:RollOver bottom:MouseMove");
  // (75, 75) is still inside the top, so only the bottom, newly entered, rolls over.
  EXPECT_FALSE(Tap(Move, kOverlap));
  EXPECT_EQ(TakeLog(), "top:MouseMove bottom:MouseMove bottom:RollOver");
  EXPECT_FALSE(Tap(Move, kOutside));
  EXPECT_EQ(TakeLog(), "top:MouseMove top:RollOut bottom:MouseMove bottom:RollOut");
  EXPECT_EQ(m_movie.GetMouseX(), kOutside.x);
  EXPECT_EQ(m_movie.GetMouseY(), kOutside.y);
  EXPECT_FALSE(m_movie.ProcessMouseEvent(static_cast<tessel7::MouseEvent::Value>(515), 1, 1));
  EXPECT_EQ(TakeLog(), "") << "515 is no pointer message";
  // The refused message was sent with the point (1, 1), which must not replace the stored one.
  EXPECT_EQ(m_movie.GetMouseX(), kOutside.x);
}

TEST_F(InputTest, HighestPriorityListenersSeeEveryButtonAndTheirAnswerIsIgnored) {
  // Attached last and therefore drawn last, over both other buttons and over kTopOnly.
  Button* overlay = AddButton(u"overlay", 0, 0, 400, 400);
  Lend(*overlay, u"overlay");
  ASSERT_EQ(m_state.Run("Watch(overlay, 'overlay') handles.overlay = true"), "");
  Frame();
  m_movie.RemoveMouseListener(overlay);
  m_movie.AddHighestPriorityMouseListener(overlay);
  Frame();  // the update lists it as a mouse listener again: it sees the tap twice
  // Leaves the overlay in the highest-priority list alone, so that each of its events stands once
  // in the log below.
  m_movie.RemoveMouseListener(overlay);

  EXPECT_FALSE(Tap(ButtonDown, kTopOnly)) << "the overlay's handled press is not the movie's answer";
  // The overlay handled its press, and still the ordinary listeners are offered the tap from the
  // top down.
  EXPECT_EQ(TakeLog(), "overlay:MouseDown overlay:Press top:MouseDown top:Press bottom:MouseDown");
  // Ends the presses on the overlay and the top, so that the next tap starts with nothing pressed;
  // what it logs is of no interest here.
  Tap(ButtonUp, kTopOnly);
  TakeLog();
  m_movie.RemoveHighestPriorityMouseListener(overlay);
  // The overlay covers (300, 300) and would have logged a press, had it still been in a list.
  Tap(ButtonDown, kOutside);
  EXPECT_EQ(TakeLog(), "top:MouseDown bottom:MouseDown");
}

TEST_F(InputTest, InputDisabledLetsGoOfTheCaptureAndHandlesNothing) {
  Handles("top", true);
  EXPECT_TRUE(Tap(ButtonDown, kTopOnly));
  ASSERT_TRUE(m_top->IsPressed());
  m_clip.EnableInput(false);
  // The top would handle a release, so the false answer shows that it was not asked; the press
  // ends all the same and cannot linger until input is enabled again.
  EXPECT_FALSE(Tap(ButtonUp, kTopOnly));
  EXPECT_FALSE(m_top->IsPressed());
  // Throws the log away unread: which events came before the switch and after it is not what this
  // test pins down.
  TakeLog();
  m_clip.EnableInput(true);
  Frame();
  EXPECT_EQ(m_movie.GetMouseListeners().size(), 2u);
  m_top->SetVisible(false);
  // Visibility is looked at when the update lists the nodes, so the change needs a frame to show
  // in the list.
  Frame();
  EXPECT_EQ(m_movie.GetMouseListeners().size(), 1u) << "an invisible node is not offered input";
}

// Slots run while the movie walks its lists; the walk must survive what they do to the nodes.
TEST_F(InputTest, ASlotThatDeletesItsOwnNodeDuringATapEndsOnlyThatNodesPart) {
  Button* top = m_top;
  // The node is the target of its own slot, so the slot gets it as self. The plus sign turns the
  // lambda, which captures nothing, into the plain function pointer that ConnectMember is given.
  top->Input().onPress.ConnectMember(
      top, +[](Button* self, ostrim::SwigScriptObject, out_param<bool>) { ostrim::DeferredDelete::Discard(self); });
  EXPECT_FALSE(Tap(ButtonDown, kOverlap));
  EXPECT_EQ(TakeLog(), "top:MouseDown top:Press bottom:MouseDown bottom:Press");
  // The fixture's pointer would otherwise go on naming the discarded node.
  m_top = nullptr;
  // No frame has run since the tap: the deletion itself took the node out of the list.
  EXPECT_EQ(m_movie.GetMouseListeners().size(), 1u);
  EXPECT_EQ(m_layer->GetChildren().size(), 1u) << "the deleted node left its parent";
  EXPECT_FALSE(Tap(ButtonUp, kOverlap));
  EXPECT_EQ(TakeLog(), "bottom:MouseUp bottom:Release");
}

// As a script deletes: the node goes at once, its memory once the dispatch is over.
void DeleteVictim(Button* victim, ostrim::SwigScriptObject) { ostrim::DeferredDelete::Discard(victim); }
// The node leaves the tree but lives on, and the test that used this slot deletes it.
void DetachVictim(Button* victim, ostrim::SwigScriptObject) { victim->GetParent()->Detach(victim); }
// Detached and freed at once, as what nothing holds any more may be.
void FreeVictim(Button* victim, ostrim::SwigScriptObject) {
  victim->GetParent()->Detach(victim);
  delete victim;
}

TEST_F(InputTest, ASlotThatDeletesOrDetachesTheNextListenerIsNotFollowedByACallOnIt) {
  Button* bottom = m_bottom;
  // The top is offered the tap first, so its slot runs while the bottom is the walk's next
  // listener.
  m_top->Input().onMouseDown.ConnectMember(bottom, &DeleteVictim);
  EXPECT_FALSE(Tap(ButtonDown, kOverlap));
  EXPECT_EQ(TakeLog(), "top:MouseDown top:Press");
  m_bottom = nullptr;
  EXPECT_EQ(m_movie.GetMouseListeners(), std::list<Node*>{m_top});

  Button* below = AddButton(u"below", 0, 0, 10, 10);
  // Drawn first means offered last, which puts the new button behind the top, whose slot will
  // remove it.
  ASSERT_TRUE(m_layer->MoveAssetToBeginning(below));
  Lend(*below, u"below");
  ASSERT_EQ(m_state.Run("Watch(below, 'below')"), "");
  Frame();
  // The earlier slot has to go, or the next tap would discard the bottom a second time.
  m_top->Input().onMouseDown.DisconnectMember(bottom, &DeleteVictim);
  m_top->Input().onMouseDown.ConnectMember(below, &DetachVictim);
  // (5, 5) lies in the victim and outside the top, so a call on the victim would show as
  // below:MouseDown and below:Press.
  Tap(ButtonDown, Point{5, 5});
  EXPECT_EQ(TakeLog(), "top:MouseDown") << "the detached node is not offered the tap";
  EXPECT_EQ(m_movie.GetMouseListeners(), std::list<Node*>{m_top});
  delete below;

  // The next listener freed at once: the walk, which took its copy before, lets go of it too.
  Button* freed = AddButton(u"freed", 0, 0, 10, 10);
  ASSERT_TRUE(m_layer->MoveAssetToBeginning(freed));
  Lend(*freed, u"freed");
  ASSERT_EQ(m_state.Run("Watch(freed, 'freed')"), "");
  Frame();
  // Makes sure the victim is listed; were it not, the checks after the tap would pass without
  // having tested anything.
  ASSERT_EQ(m_movie.GetMouseListeners().size(), 2u);
  m_top->Input().onMouseDown.DisconnectMember(below, &DetachVictim);
  m_top->Input().onMouseDown.ConnectMember(freed, &FreeVictim);
  Tap(ButtonDown, Point{5, 5});
  EXPECT_EQ(TakeLog(), "top:MouseDown");
  EXPECT_EQ(m_movie.GetMouseListeners(), std::list<Node*>{m_top});
}

TEST_F(InputTest, ANodeDestroyedWhileListedLeavesEveryList) {
  auto* loose = new Button(u"loose", 0, 0, 10, 10);  // never attached: no detaching takes it out
  m_movie.AddHighestPriorityMouseListener(loose);
  // Entered twice on purpose: a destructor that took out only the first entry would leave the list
  // naming a dead node.
  m_movie.AddMouseListener(loose);
  m_movie.AddMouseListener(loose);
  m_movie.AddSwipeListener(loose);
  m_movie.AddGestureListener(loose);
  delete loose;
  EXPECT_TRUE(m_movie.GetHighestPriorityMouseListeners().empty());
  // The two left are the fixture's own buttons, top and bottom.
  EXPECT_EQ(m_movie.GetMouseListeners().size(), 2u);
  EXPECT_EQ(m_movie.GetSwipeListeners().size(), 2u);
  EXPECT_TRUE(m_movie.GetGestureListeners().empty());
  // Walks the lists once more after the deletion, where an entry left behind would be called.
  EXPECT_FALSE(Tap(ButtonDown, kOutside));
}

TEST_F(InputTest, ListAddsAndRemovesTakeTheFirstEntryAndRefuseANullNode) {
  CapturedTrace trace;
  m_movie.AddSwipeListener(nullptr);
  m_movie.RemoveGestureListener(nullptr);
  EXPECT_TRUE(trace.Contains("pNode != NULL"));
  EXPECT_EQ(m_movie.GetSwipeListeners().size(), 2u) << "both nodes have an onMouseUp slot";
  m_movie.AddSwipeListener(m_top);
  // A new entry goes in front, and a node may stand in the list more than once: appending would
  // have given top, bottom, top.
  EXPECT_EQ(m_movie.GetSwipeListeners(), (std::list<Node*>{m_top, m_top, m_bottom}));
  m_movie.RemoveSwipeListener(m_top);
  // One call takes out one entry, so the top is still listed.
  EXPECT_EQ(m_movie.GetSwipeListeners(), (std::list<Node*>{m_top, m_bottom}));
}

TEST_F(InputTest, ACompletedSwipeEndsAPressAsAReleaseOutside) {
  Handles("top", true);
  Tap(ButtonDown, kTopOnly);
  TakeLog();
  EXPECT_TRUE(m_movie.ProcessSwipeCompleteEvent(230, 400, 10)) << "the top handled its release";
  // Unlike the release of a tap, the swipe goes on to the bottom although the top handled it.
  EXPECT_EQ(TakeLog(), "top:MouseUp top:ReleaseOutside bottom:MouseUp");
  EXPECT_FALSE(m_top->IsPressed());
  // The second argument is the x that is stored, and 400 lies outside both buttons.
  EXPECT_EQ(m_movie.GetMouseX(), 400);
  // With nothing pressed there is no release to handle, so the answer is false even though the top
  // is still set to handle its events.
  EXPECT_FALSE(m_movie.ProcessSwipeCompleteEvent(230, 400, 10));
  EXPECT_EQ(TakeLog(), "top:MouseUp bottom:MouseUp");
}

TEST_F(InputTest, GesturesGoToEveryGestureListenerAndTheLastAnswerStands) {
  Lend(*m_top, u"top");
  // The top's handler keeps both the message and one boxed field beyond its call, to see which of
  // them outlives it. The bottom's handler writes lParam back to itself, which works, and wParam
  // into msg, which must raise an error; pcall catches both outcomes for the check below. The top
  // answers true and the bottom false.
  ASSERT_EQ(m_state.Run("seen = {}\n"
                        "top.onQuenroGesture:connect(function(message, handled)\n"
                        "  seen.message = message\n"
                        "  kept = message.wParam\n"
                        "  handled.value = true\n"
                        "end)\n"
                        "bottom.onQuenroGesture:connect(function(message, handled)\n"
                        "  copied = pcall(function() message.lParam = message.lParam end)\n"
                        "  mixed = pcall(function() message.msg = message.wParam end)\n"
                        "  handled.value = false\n"
                        "end)\n"),
            "");
  // The gesture slots were connected after the last update, so the nodes are listed for gestures
  // only from this one on.
  Frame();
  EXPECT_FALSE(m_movie.ProcessQuenroGesture(nullptr, 0x3FF, 7, -1)) << "the bottom answers last";
  EXPECT_NE(m_state.Run("return seen.message.msg"), "") << "the record expired when its handler returned";
  EXPECT_EQ(m_state.Run("assert(type(kept) == 'userdata')"), "") << "a box outlives the record";
  EXPECT_EQ(m_state.Run("assert(copied and not mixed)"), "") << "a field takes only a box of its own type";

  m_clip.EnableInput(false);
  // Leaves the top as the only gesture listener, so its true is the last answer.
  m_movie.RemoveGestureListener(m_bottom);
  EXPECT_TRUE(m_movie.ProcessQuenroGesture(nullptr, 0x3FF, 7, -1)) << "gestures ignore the input switch";
}

// The two buttons are focusable neighbours: the top lies right of the bottom.
class KeyTest : public InputTest {
 protected:
  // Each button names the other on one side only. The top has no right neighbour and the bottom no
  // left one, which gives the tests a direction in which the focus cannot move.
  KeyTest() {
    m_top->SetFocusable(true);
    m_bottom->SetFocusable(true);
    m_top->SetFocusLeftName(u"bottom");
    m_bottom->SetFocusRightName(u"top");
  }
  tessel7::SceneGraphObject* Focused() { return m_movie.GetSelection()->GetFocus(); }
};

TEST_F(KeyTest, ArrowKeysMoveTheFocusToTheNeighbour) {
  ASSERT_TRUE(m_bottom->Focus());
  // The key goes to the focused node's slot first, and as nobody handles it there, it moves the
  // focus; the move is what makes the answer true.
  EXPECT_TRUE(m_movie.ProcessKeyEvent(Down, 0x27, false));
  EXPECT_EQ(Focused(), m_top);
  EXPECT_EQ(TakeLog(), "bottom:KeyDown 39");
  // The release goes to the top, which has the focus by now, so one keystroke can begin at one
  // node and end at another.
  EXPECT_FALSE(m_movie.ProcessKeyEvent(Up, 0x27, false)) << "releases move nothing";
  EXPECT_EQ(TakeLog(), "top:KeyUp 39");
  // The true marks a repeated key, and a repeat moves the focus just as a first press does.
  EXPECT_TRUE(m_movie.ProcessKeyEvent(Down, 0x25, true));
  EXPECT_EQ(Focused(), m_bottom);
  EXPECT_FALSE(m_movie.ProcessKeyEvent(Down, 0x25, false)) << "no neighbour on the left: up to the root";
  EXPECT_EQ(Focused(), m_bottom);
}

TEST_F(KeyTest, AKeyHandledByItsSlotMovesNoFocusAndUnhandledKeysBubbleToTheAncestors) {
  ASSERT_TRUE(m_bottom->Focus());
  Handles("bottom", true);
  // The slot's answer comes before the focus movement: the bottom has a right neighbour, yet keeps
  // the focus.
  EXPECT_TRUE(m_movie.ProcessKeyEvent(Down, 0x27, false));
  EXPECT_EQ(Focused(), m_bottom);
  TakeLog();

  Handles("bottom", false);
  // This node has no slots and Watch is not run on it, so what the log shows can come only from
  // its parent.
  auto* inner = new Button(u"inner", 0, 0, 1, 1);
  inner->SetFocusable(true);
  m_bottom->Attach(inner);
  ASSERT_TRUE(inner->Focus());
  // 0x41 is 65 in the log. The key names no direction and nobody handles it, so the answer is
  // false; with the bottom set to handle, the same key gives true.
  EXPECT_FALSE(m_movie.ProcessKeyEvent(Down, 0x41, false));
  EXPECT_EQ(TakeLog(), "bottom:KeyDown 65") << "the parent heard the key of its child";
  Handles("bottom", true);
  EXPECT_TRUE(m_movie.ProcessKeyEvent(Down, 0x41, false));
}

TEST_F(KeyTest, TheKeyboardHearsEveryKeyAndAnInvisibleFocusedObjectLosesTheFocus) {
  ASSERT_EQ(m_state.Run("keys = {}\n"
                        "function Hear(key) keys[#keys + 1] = key.Code .. ':' .. key.Char .. ':' .. tostring(key.Repeat) end\n"),
            "");
  // The function has to be on the Lua stack while GetProxy reads it at index -1; it is popped only
  // after the slot is connected.
  lua_getglobal(m_state, "Hear");
  m_movie.GetKeyboard()->onKeyDown.connect(ostrim::LuaObjectRef(ostrim::LuaObjectTable::GetProxy(m_state, -1)));
  lua_pop(m_state, 1);
  EXPECT_FALSE(m_movie.ProcessKeyEvent(Down, 0x41, true)) << "no focused object";
  // The second argument of assert becomes the error text, so a failure shows the entry that was
  // really recorded.
  EXPECT_EQ(m_state.Run("assert(keys[1] == '65:A:true', keys[1])"), "");

  ASSERT_TRUE(m_top->Focus());
  m_top->SetVisible(false);
  // The top names the bottom as its left neighbour, yet the focus ends with nobody: the key is not
  // used for a move once the focused object turns out to be invisible.
  EXPECT_FALSE(m_movie.ProcessKeyEvent(Down, 0x25, false));
  EXPECT_EQ(Focused(), nullptr);
  EXPECT_FALSE(m_top->HasFocus());
  EXPECT_EQ(TakeLog(), "") << "the invisible object was not given the key";
}

TEST_F(KeyTest, NavigatedOutKeepsOnlyTheNodesKeySlotsStill) {
  ASSERT_TRUE(m_bottom->Focus());
  // The script global alone switches the state, and it is read at each key, so the test can change
  // it between events.
  ASSERT_EQ(m_state.Run("LuaNavigatedOut = 'elsewhere'"), "");
  EXPECT_TRUE(m_movie.ProcessKeyEvent(Down, 0x27, false)) << "the focus still moves";
  // Neither the bottom, which had the focus, nor the top, which gained it, has logged the key.
  EXPECT_EQ(TakeLog(), "");
  // Pointer events are not affected and reach the slots as usual.
  Tap(ButtonDown, kTopOnly);
  EXPECT_EQ(TakeLog(), "top:MouseDown top:Press bottom:MouseDown");
  ASSERT_EQ(m_state.Run("LuaNavigatedOut = 3"), "");
  m_movie.ProcessKeyEvent(Up, 0x27, false);
  EXPECT_EQ(TakeLog(), "");
  // A boolean, even true, does not count, so the key slots are heard again.
  ASSERT_EQ(m_state.Run("LuaNavigatedOut = true"), "");
  m_movie.ProcessKeyEvent(Up, 0x27, false);
  EXPECT_EQ(TakeLog(), "top:KeyUp 39") << "only a string or a number means navigated out";
}

TEST_F(InputTest, APressThatHitsANodeWritesTheAutoTestLine) {
  // Created before the tap, because it has to be there when the line is written.
  CapturedDebugOutput output;
  Tap(ButtonDown, kTopOnly);
  EXPECT_TRUE(output.Contains("[Auto Test] ObjectName = top, tick count("));
  // The bottom is offered the tap as well, but the point misses it, so it gets no line.
  EXPECT_FALSE(output.Contains("ObjectName = bottom"));
}

// Automatic testing is read from the registry when the movie is built.
class AutoTestTest : public SceneTreeTest {
 protected:
  // The value has to be in the registry before the constructor reads it. The fixture's own movie
  // was built earlier, which is why these tests make another.
  std::unique_ptr<TreeMovie> MakeMovie(uint32_t enable) {
    m_registry.SetDword(platform::registry::kLocalMachine, u"Software\\Quenro\\Checkwell\\Orvanta", u"AutoTestEnable",
                        enable);
    return std::make_unique<TreeMovie>();
  }
};

TEST_F(AutoTestTest, QueriesAnswerFromTheListedNodes) {
  auto movie = MakeMovie(1);
  // Declared after the movie, so the nodes are destroyed before it and no list is left with dead
  // entries.
  Button a(u"alpha", 0, 0, 1, 1);
  Button b(u"beta", 0, 0, 1, 1);
  b.SetVisible(false);
  b.GetOpacity().Set(ostrim::fixed::FromInt(40));
  movie->AddAutoTestObjList(&a);
  movie->AddAutoTestObjList(&b);
  // Adding a node that is already listed makes no second entry: alpha stands once in the text
  // below, unlike in the listener lists.
  movie->AddAutoTestObjList(&a);
  EXPECT_EQ(std::u16string(movie->GetObjList().CStr()), u"beta alpha");
  EXPECT_EQ(std::u16string(movie->GetObjVisible(u"alpha").CStr()), u"1");
  EXPECT_EQ(std::u16string(movie->GetObjVisible(u"beta").CStr()), u"0");
  EXPECT_EQ(std::u16string(movie->GetObjAttribute(u"beta").CStr()), u"Node");
  // The spelling is part of the answer that is compared, so it has to stay as it is.
  EXPECT_EQ(std::u16string(movie->GetObjAttribute(u"gamma").CStr()), u"unknow");
  EXPECT_EQ(std::u16string(movie->GetObjOpacity(u"beta").CStr()), u"40");
  EXPECT_EQ(std::u16string(movie->GetObjRect(u"alpha").CStr()), u"") << "never drawn: no place on the screen";
  EXPECT_EQ(movie->GetListViewFirstVisibleIndex(u"alpha"), -1);
  // An unknown name gives the same -1 as a node that is no list view, so a caller cannot tell the
  // two apart.
  EXPECT_EQ(movie->GetListViewTotalVisibleCount(u"gamma"), -1);

  CapturedDebugOutput output;
  // The index comes as text. "abc" has no number and reads as -1, while " 12x" reads as 12: the
  // blank before is skipped and the rest after the digits is ignored.
  EXPECT_EQ(std::u16string(movie->DumpListViewItemAttribute(u"alpha", u"abc").CStr()), u"Obj is not ListViewBase");
  EXPECT_TRUE(output.Contains("[AutoTest] index = -1\n"));
  EXPECT_EQ(std::u16string(movie->DumpListViewItemAttribute(u"alpha", u" 12x").CStr()), u"Obj is not ListViewBase");
  EXPECT_TRUE(output.Contains("[AutoTest] index = 12\n"));
  EXPECT_EQ(std::u16string(movie->GetListViewItemAttribute().CStr()), u"");

  movie->RemoveAutoTestObjList(&b);
  EXPECT_EQ(std::u16string(movie->GetObjList().CStr()), u"alpha");
  movie->ClearAutoTestObjList();
  EXPECT_TRUE(movie->GetAutoTestObjList().empty());
}

// Every DumpData keeps its text for the queries, and a script may dump without end: the movie keeps
// the latest texts, whole, up to its bound, and a text longer than the bound alone until the next.
TEST_F(AutoTestTest, DumpedTextsAreKeptUpToTheBoundTheLatestFirst) {
  auto movie = MakeMovie(1);
  CapturedDebugOutput output;  // where each text goes as well
  tessel7::MovieClip clip;
  auto* dot = new Node();
  dot->SetInstanceName(u"dot");
  clip.Attach(dot);
  tessel7::ObjectContext context;
  // Attaches the clip to the movie built here and not to the fixture's, so that the dumped texts
  // are kept where the queries read them.
  context.m_pMovie = movie.get();
  context.m_pState = m_state;
  ASSERT_TRUE(clip.OnAttached(context));
  const std::u16string record = u"Obj Instance name=dot rect= ";
  const size_t limit = tessel7::Movie::kAutoTestTextLimit;
  // Writes about three times what the bound holds, so that old texts must have been dropped. One
  // record is 28 characters long.
  for (size_t i = 0; i < 3 * limit / record.size(); ++i) ASSERT_TRUE(dot->DumpData(0));
  std::u16string kept(movie->GetListViewItemAttribute().View());
  EXPECT_LE(kept.size(), limit);
  // Were more than one record's room left, another whole text would have fitted. With a bound of
  // 100, three records make 84, which is above 100 - 28 = 72.
  EXPECT_GT(kept.size(), limit - record.size()) << "as many of the latest as the bound holds";
  EXPECT_EQ(kept.size() % record.size(), 0u) << "whole texts only";

  const std::u16string longRecord = u"Obj Instance name=" + std::u16string(limit, u'n') + u" rect= ";
  // Cuts the name back out of the expected text: "Obj Instance name=" is 18 characters long and
  // the name is as long as the bound, so the whole text is 25 characters over it.
  dot->SetInstanceName(longRecord.substr(18, limit).c_str());
  ASSERT_TRUE(dot->DumpData(0));
  kept = movie->GetListViewItemAttribute().View();
  EXPECT_EQ(kept.size(), longRecord.size());
  EXPECT_TRUE(kept == longRecord) << "the last text alone, whole";
  dot->SetInstanceName(u"dot");
  // The next text pushes the overlong one out whole; nothing of it is kept beside the new record.
  ASSERT_TRUE(dot->DumpData(0));
  kept = movie->GetListViewItemAttribute().View();
  EXPECT_EQ(kept.size(), record.size());
  EXPECT_TRUE(kept == record);
  // Takes the clip out of the movie while both are still there.
  clip.OnDetached();
}

// With the switch off, adding does nothing, so the queries answer for a node just added as they do
// for a name they do not know.
TEST_F(AutoTestTest, WithAutomaticTestingOffTheListStaysEmpty) {
  auto movie = MakeMovie(0);
  Button a(u"alpha", 0, 0, 1, 1);
  movie->AddAutoTestObjList(&a);
  EXPECT_TRUE(movie->GetAutoTestObjList().empty());
  EXPECT_EQ(std::u16string(movie->GetObjList().CStr()), u"");
  EXPECT_EQ(std::u16string(movie->GetObjAttribute(u"alpha").CStr()), u"unknow");
  EXPECT_EQ(std::u16string(movie->GetObjVisible(u"alpha").CStr()), u"0");
}

// The frame step empties the per-frame lists before the scene update refills them.
class FrameListsTest : public MovieTest {};

TEST_F(FrameListsTest, AFrameStepEmptiesThePerFrameListsOnly) {
  // Set before MakeMovie, because the movie reads it while it is built; otherwise the
  // automatic-test list would stay empty.
  m_registry.SetDword(platform::registry::kLocalMachine, u"Software\\Quenro\\Checkwell\\Orvanta", u"AutoTestEnable", 1);
  TestMovie& movie = MakeMovie();
  Node node;
  movie.AddHighestPriorityMouseListener(&node);
  movie.AddMouseListener(&node);
  movie.AddSwipeListener(&node);
  movie.AddGestureListener(&node);
  movie.AddAutoTestObjList(&node);
  int updates = 0;
  // Runs inside the step, at the scene update, which is the only moment when the lists can be seen
  // emptied and not yet filled again.
  m_scene->onUpdate = [&](tessel7::UpdateContext&) {
    ++updates;
    EXPECT_TRUE(movie.GetMouseListeners().empty());
    EXPECT_TRUE(movie.GetSwipeListeners().empty());
    EXPECT_TRUE(movie.GetGestureListeners().empty());
  };
  m_clock.Advance(1000);
  Step();
  // Shows that the callback ran, for its checks would otherwise have passed unseen.
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(movie.GetHighestPriorityMouseListeners().size(), 1u);
  EXPECT_EQ(movie.GetAutoTestObjList().size(), 1u);
  movie.ClearAutoTestObjList();
  movie.RemoveHighestPriorityMouseListener(&node);
  // The node knows the movie that lists it for as long as any list holds it; with the last two
  // entries gone, it no longer names one.
  EXPECT_EQ(node.GetListingMovie(), nullptr);
}

}  // namespace
}  // namespace t7test
