// Window sprite tests: edit boxes drawn headless under the scene fixture's camera, inside a host
// window that is the foreground window. The native window made at the sprite's place, the
// capture's texture size and coordinates, window types without a native window, a foreign
// foreground window, key-up codes around 223, tint and opacity read back, a tap that shows the
// window 200 ms after release and a tap elsewhere that hides it with the typed text captured, a
// slot that deletes the node, handlers of every event the native window fires that detach or
// collect the sprite (what they let go of freed as the message's handling ends), a box detached by
// the native focus it takes, unloading and loading again, the text-change event while hidden, the
// snapshot refresh at most once a second while a transparent window is shown, a Today window
// captured with what its item drew, how the edit box's commands and queries reach the edit
// control (posted or sent) and answer, and native windows' surfaces held under the memory ceiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "luart/faults.h"
#include "luart/limits.h"
#include "platform/edit.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "render/SceneRenderTest.h"
#include "support/CapturedTrace.h"
#include "support/MessagePump.h"
#include "support/NativeHost.h"
#include "support/ScopedVirtualClock.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/render/WindowSpriteSnapshot.h"
#include "tessel7/windows/CWindowSprite.h"
#include "tessel7/windows/CWSChildWnd.h"

namespace t7test {
namespace {

using ostrim::fixed;
using tessel7::CWindowSprite;
using tessel7::Point;
using Pixel = HeadlessGL::Pixel;
using tessel7::CWSChildWnd;
namespace window = platform::window;

constexpr Pixel kWhite{255, 255, 255, 255};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kBlack{0, 0, 0, 255};

// Opens the node's pointer, key and load events to the tests.
class Sprite : public CWindowSprite {
 public:
  using Asset::m_OnLoad_Script;
  using Node::Input;
};

// Detaches the sprite as a script's handler does: inside the engine's call out to the script, so
// that what the detach deletes waits for a safe point.
void DetachAsAScriptDoes(Sprite* self) {
  const ostrim::DeferredDelete::Hold script;
  self->GetParent()->Detach(self);
}

// A script's handler that detaches its sprite, or collects it (its life ends at once, its memory
// goes later), inside the engine's call out to the script. It acts once.
struct Remover {
  Sprite* sprite = nullptr;
  bool deletes = false;
  int fired = 0;
  void Act() {
    if (fired++ > 0) return;
    const ostrim::DeferredDelete::Hold script;
    if (deletes)
      ostrim::DeferredDelete::Discard(sprite);
    else
      sprite->GetParent()->Detach(sprite);
  }
  template <class... Args>
  static void On(Remover* r, Args...) {
    r->Act();
  }
};

struct Counter {
  int count = 0;
  static void Handled(Counter* c, ostrim::SwigScriptObject, out_param<bool>) { ++c->count; }
  static void Key(Counter* c, ostrim::SwigScriptObject, tessel7::Key&, out_param<bool>) { ++c->count; }
  static void Notify(Counter* c) { ++c->count; }
};

class WindowSpriteTest : public SceneRenderTest {
 protected:
  WindowSpriteTest() { m_movie.Initialize(m_host.Window()); }

  // An edit box with its top-left corner at pixel (x, y), empty so that it shows its background.
  Sprite* AddBox(int x, int y, int width, int height, tessel7::Node* parent = nullptr) {
    Sprite* sprite = Add<Sprite>(parent);
    sprite->GetPosition().Set(Vector3(Fixed(x), Fixed(-y), fixed()));
    sprite->GetSize().Set(Size{Fixed(width), Fixed(height)});
    sprite->GetWindowText().Set(u"");
    return sprite;
  }
  static window::Handle Native(CWindowSprite* sprite) { return sprite->GetChildHWND(); }
  static int32_t Raw(float f) { return ostrim::FixedFromFloat(f).raw(); }
  // Pixels of the rectangle near the colour (each channel within the tolerance).
  int Count(const Pixel& colour, int x, int y, int width, int height, int tolerance = HeadlessGL::kTolerance565) {
    int count = 0;
    for (int row = y; row < y + height; ++row)
      for (int column = x; column < x + width; ++column)
        count += HeadlessGL::Near(At(column, row), colour, tolerance);
    return count;
  }
  // Pixels of the box's rectangle that are not near white.
  int Marked(int x, int y, int width, int height) { return width * height - Count(kWhite, x, y, width, height); }

  ScopedVirtualClock m_clock{1000};
  NativeHost m_host{kSide, kSide};
};

TEST_F(WindowSpriteTest, CaptureSizesArePowersOfTwoUpTo1024WithTheEdgeLeftOut) {
  const int32_t e = platform::process::GetMetric(platform::process::kEdgeWidth);
  Sprite* box = AddBox(0, 0, 100, 30);
  Sprite* wide = AddBox(0, 0, 2000, 30);
  Frame();
  ASSERT_NE(Native(box), nullptr);
  const int32_t* c = box->GetImpl()->texCoords;
  EXPECT_EQ(c[4], Raw(float(100 - e) / 128));
  EXPECT_EQ(c[7], Raw(float(30 - e) / 32));
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[3], c[7]);
  EXPECT_NE(box->GetImpl()->texture, 0u);
  EXPECT_EQ(wide->GetImpl()->texCoords[4], Raw(1.0f));
  EXPECT_FALSE(window::IsVisible(Native(box))) << "the native window stays hidden";
}

// The native window is made where the sprite is on the screen, in its camera's first frame too.
TEST_F(WindowSpriteTest, TheNativeWindowIsMadeAtTheSpritesPlace) {
  CapturedTrace trace;
  CWindowSprite* sprite = AddBox(6, 9, 40, 20);
  Frame();
  EXPECT_TRUE(trace.Contains("CWSChildWnd::CreateEditBox() x=6, y=9, width=40, height =20")) << trace.Text();
  window::Rect host, made;
  ASSERT_TRUE(window::GetRect(m_host.Window(), &host));
  ASSERT_TRUE(window::GetRect(Native(sprite), &made));
  EXPECT_EQ(made.left - host.left, 6);
  EXPECT_EQ(made.top - host.top, 9);
}

TEST_F(WindowSpriteTest, OtherWindowTypesHaveAChildWindowButNoNativeWindowAndDrawNothing) {
  for (int type : {1, 2, 5}) {
    Sprite* sprite = AddBox(0, 0, 20, 20);
    sprite->GetWindowTypeProperty().Set(type);
  }
  Frame();
  for (tessel7::Node* node : m_camera->GetChildren()) {
    auto* sprite = static_cast<CWindowSprite*>(node);
    ASSERT_NE(sprite->GetImpl()->GetChildWindow(), nullptr);
    EXPECT_EQ(Native(sprite), nullptr);
    EXPECT_EQ(sprite->GetImpl()->texture, 0u);
  }
  EXPECT_EQ(CoverageOf(Pixel{0, 0, 0, 255}).count, kSide * kSide);
}

TEST_F(WindowSpriteTest, TintAndOpacityApplyToTheCapturedImage) {
  Sprite* sprite = AddBox(4, 4, 40, 20);
  Frame();
  EXPECT_PRED2(IsNear, At(20, 12), kWhite);
  sprite->GetBackgroundColor().Set(Color{255, 0, 0, 255});
  Frame();
  EXPECT_PRED2(IsNear, At(20, 12), kRed);
  EXPECT_PRED2(IsNear, At(50, 30), (Pixel{0, 0, 0, 255}));
  sprite->GetOpacity().Set(Fixed(50));
  Frame();
  EXPECT_PRED3(HeadlessGL::Near, At(20, 12), (Pixel{128, 0, 0, 255}), 12);
}

TEST_F(WindowSpriteTest, AForeignForegroundWindowKeepsTheTextureAndShowingOnlyHides) {
  Sprite* sprite = AddBox(0, 0, 40, 20);
  Frame();
  const uint32_t texture = sprite->GetImpl()->texture;
  ASSERT_NE(texture, 0u);
  window::Handle other = window::Create(u"NativeHostWindow", u"", window::kStyleVisible, 0, 0, 10, 10, nullptr, nullptr);
  window::SetForeground(other);
  sprite->UpdateTexture();
  EXPECT_EQ(sprite->GetImpl()->texture, texture);
  sprite->SetShowWindowFlag(true);
  EXPECT_FALSE(sprite->GetShowWindowFlag());
  AdvanceWhilePumping(m_clock, 300, 10);
  EXPECT_FALSE(window::IsVisible(Native(sprite)));
  window::Destroy(other);
}

TEST_F(WindowSpriteTest, KeyUpAbove223GoesToTheAncestorsAndAtOrBelowStopsAtTheNode) {
  Sprite* parent = AddBox(0, 0, 10, 10);
  Sprite* child = AddBox(0, 0, 10, 10, parent);
  Frame();
  Counter seen;
  parent->Input().onKeyUp.ConnectMember(&seen, &Counter::Key);
  struct Case {
    int code;
    int reachesParent;
  };
  for (const Case c : {Case{223, 0}, Case{224, 1}, Case{0x41, 0}, Case{0xF0, 1}}) {
    seen.count = 0;
    tessel7::Key key(c.code);
    child->ProcessKey(tessel7::KeyboardEvent::Up, key);
    EXPECT_EQ(seen.count, c.reachesParent) << "code " << c.code;
  }
}

// The box opens with the focus as the tap that opens it is released, not a moment later: what is
// typed from then on reaches it.
TEST_F(WindowSpriteTest, ATapShowsTheWindowAtReleaseAndATapElsewhereHidesItWithTheTypedTextCaptured) {
  Sprite* sprite = AddBox(0, 30, 60, 20);
  sprite->SetFocusable(true);
  Counter released, changed;
  sprite->Input().onRelease.ConnectMember(&released, &Counter::Handled);
  sprite->OnTextChanged().ConnectMember(&changed, &Counter::Notify);
  Frame();
  const int before = Marked(2, 32, 50, 16);
  const Point inside{10, 40}, outside{60, 5};
  sprite->ProcessMouseButton(tessel7::MouseButtonEvent::Down, tessel7::MouseButton::Left, inside);
  sprite->ProcessMouseButton(tessel7::MouseButtonEvent::Up, tessel7::MouseButton::Left, inside);
  EXPECT_EQ(released.count, 1);
  EXPECT_TRUE(sprite->GetShowWindowFlag());
  EXPECT_TRUE(window::IsVisible(Native(sprite)));
  EXPECT_EQ(window::GetFocus(), Native(sprite));
  EXPECT_EQ(window::InputTarget(m_host.Window(), window::msg::kChar), Native(sprite));
  Frame();  // the real window is on the screen: the node draws nothing
  EXPECT_EQ(Marked(2, 32, 50, 16), 50 * 16);

  for (char16_t c : std::u16string(u"MMM")) window::Send(Native(sprite), window::msg::kChar, c, 0);
  EXPECT_EQ(changed.count, 3);
  sprite->ProcessMouseButton(tessel7::MouseButtonEvent::Down, tessel7::MouseButton::Left, outside);
  EXPECT_FALSE(window::IsVisible(Native(sprite)));
  EXPECT_FALSE(sprite->GetShowWindowFlag());
  EXPECT_EQ(sprite->GetWindowText().Get(), Bstrlib::BString(u"MMM"));
  Frame();
  EXPECT_GT(Marked(2, 32, 50, 16), before + 20) << "the typed text is in the captured image";
}

TEST_F(WindowSpriteTest, WithoutSlotsOnTheReleaseOrFocusEventsATapOpensNothing) {
  Sprite* sprite = AddBox(0, 0, 40, 20);
  Frame();
  const Point inside{10, 10};
  sprite->ProcessMouseButton(tessel7::MouseButtonEvent::Down, tessel7::MouseButton::Left, inside);
  sprite->ProcessMouseButton(tessel7::MouseButtonEvent::Up, tessel7::MouseButton::Left, inside);
  AdvanceWhilePumping(m_clock, 300, 10);
  EXPECT_FALSE(sprite->GetShowWindowFlag());
  EXPECT_FALSE(window::IsVisible(Native(sprite)));
}

TEST_F(WindowSpriteTest, ASlotThatDeletesTheNodeEndsItsInputHandling) {
  Sprite* sprite = AddBox(0, 0, 40, 20);
  sprite->Input().onRelease.ConnectMember(
      sprite, +[](Sprite* self, ostrim::SwigScriptObject, out_param<bool>) { ostrim::DeferredDelete::Discard(self); });
  Frame();
  const Point inside{10, 10};
  {
    const ostrim::DeferredDelete::Scope dispatch;  // the movie's input dispatch
    sprite->ProcessMouseButton(tessel7::MouseButtonEvent::Down, tessel7::MouseButton::Left, inside);
    sprite->ProcessMouseButton(tessel7::MouseButtonEvent::Up, tessel7::MouseButton::Left, inside);
  }
  EXPECT_TRUE(m_camera->GetChildren().empty());
  AdvanceWhilePumping(m_clock, 300, 10);
  Frame();
}

TEST_F(WindowSpriteTest, ATextChangeHandlerThatDetachesTheBoxEndsTheChangeAndTheTextSetterWithIt) {
  Sprite* sprite = AddBox(0, 0, 60, 20);
  sprite->OnTextChanged().ConnectMember(sprite, &DetachAsAScriptDoes);
  Frame();
  const window::Handle typedInto = Native(sprite);
  window::Send(typedInto, window::msg::kChar, u'M', 0);
  EXPECT_EQ(sprite->GetParent(), nullptr);
  EXPECT_EQ(sprite->GetImpl(), nullptr);
  EXPECT_FALSE(window::IsWindow(typedInto)) << "freed as the message's handling ended";

  // Attached and loaded again, the box's text set from a script's call: the change it makes
  // detaches the box, and the setter ends with the record gone.
  ASSERT_TRUE(m_camera->Attach(sprite));
  Frame();
  const window::Handle set = Native(sprite);
  ASSERT_NE(set, nullptr);
  {
    const ostrim::DeferredDelete::Scope call;
    sprite->SetWindowTextW(u"M");
    EXPECT_EQ(sprite->GetImpl(), nullptr);
  }
  EXPECT_FALSE(window::IsWindow(set));
  delete sprite;  // detached: nobody else owns it
}

// A handler that collects the box, as a script's last reference going does: the sprite goes at
// once, its window as the message's handling ends, and that window's teardown reaches nothing of
// the sprite.
TEST_F(WindowSpriteTest, ABoxCollectedByItsOwnTextChangeIsTornDownAfterTheSpriteWentWithoutIt) {
  Sprite* sprite = AddBox(0, 0, 60, 20);
  sprite->OnTextChanged().ConnectMember(
      sprite, +[](Sprite* self) {
        DetachAsAScriptDoes(self);
        delete self;
      });
  Frame();
  const window::Handle typedInto = Native(sprite);
  ASSERT_NE(typedInto, nullptr);
  window::Send(typedInto, window::msg::kChar, u'M', 0);
  EXPECT_FALSE(window::IsWindow(typedInto));
  EXPECT_EQ(ostrim::DeferredDelete::Waiting(), 0u);
}

// Every event the native window fires into scripts, with a handler that detaches the sprite or
// collects it: the window handles the rest of its message without the sprite, and what the
// handler let go of (the record, the native window, a collected sprite) is freed as the message's
// handling ends, with nothing left waiting. The messages come from outside, as the host's
// dispatch or the window manager sends them.
TEST_F(WindowSpriteTest, AnyHandlerOfANativeWindowEventMayDetachOrDeleteTheSprite) {
  using Script = ostrim::SwigScriptObject;
  namespace shell = platform::shell;
  // The box's native window, the host's, and the clock.
  struct Where {
    window::Handle box, host;
    platform::VirtualClock& clock;
  };
  struct Case {
    const char* name;
    void (*connect)(Sprite*, Remover*);
    void (*trigger)(const Where&);
  };
  const auto setFocus = [](const Where& at) { window::SetFocus(at.box); };
  const Case cases[] = {
      {"the press the focus fires", [](Sprite* s, Remover* r) { s->Input().onPress.ConnectMember(r, &Remover::On<Script, out_param<bool>>); },
       setFocus},
      {"the focus taken",
       [](Sprite* s, Remover* r) {
         static_cast<tessel7::Asset::ScriptEvent*>(s->GetOnFocusIn())->ConnectMember(r, &Remover::On<Script>);
       },
       setFocus},
      {"the focus lost",
       [](Sprite* s, Remover* r) {
         window::SetFocus(s->GetChildHWND());
         static_cast<tessel7::Asset::ScriptEvent*>(s->GetOnFocusOut())->ConnectMember(r, &Remover::On<Script>);
       },
       [](const Where& at) { window::SetFocus(at.host); }},
      {"the input panel up with the focus", [](Sprite* s, Remover* r) { s->OnSIPUP().ConnectMember(r, &Remover::On<>); },
       setFocus},
      {"the input panel up on the timer",
       [](Sprite* s, Remover* r) {
         s->OnSIPUP().ConnectMember(r, &Remover::On<>);
         shell::StopInputPanel();
         window::SetFocus(s->GetChildHWND());
         shell::StartInputPanel();
       },
       [](const Where& at) { AdvanceWhilePumping(at.clock, 250, 10); }},
      {"a popup menu choice",
       [](Sprite* s, Remover* r) {
         s->SetMenuItem(u"Mine,MY_OWN");
         s->OnTrackPopupMenu().ConnectMember(r, &Remover::On<int>);
       },
       [](const Where& at) {
         window::Send(at.box, window::msg::kLButtonDown, 0, window::MakeLong(5, 5));
         PumpPending();
       }},
      {"Return pressed",
       [](Sprite* s, Remover* r) { s->OnKeyDownEvent().ConnectMember(r, &Remover::On<Script, tessel7::Key&, out_param<bool>>); },
       [](const Where& at) { window::Send(at.box, window::msg::kKeyDown, platform::edit::key::kReturn, 0); }},
      {"Return released",
       [](Sprite* s, Remover* r) { s->OnKeyUpEvent().ConnectMember(r, &Remover::On<Script, tessel7::Key&, out_param<bool>>); },
       [](const Where& at) { window::Send(at.box, window::msg::kKeyUp, platform::edit::key::kReturn, 0); }},
      {"a text change", [](Sprite* s, Remover* r) { s->OnTextChanged().ConnectMember(r, &Remover::On<>); },
       [](const Where& at) { window::Send(at.box, window::msg::kChar, u'M', 0); }},
  };
  shell::SetGestureHook([](const shell::GestureInfo&) { return true; });
  shell::SetMenuChooser([](const std::vector<shell::MenuItem>&, window::Point, uint32_t) { return 1u; });
  for (const Case& c : cases) {
    for (const bool deletes : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (deletes ? ", the sprite collected" : ", the sprite detached"));
      Sprite* sprite = AddBox(0, 0, 60, 20);
      sprite->SetFocusable(true);
      Frame();
      const window::Handle w = Native(sprite);
      ASSERT_NE(w, nullptr);
      window::SetFocus(m_host.Window());
      Remover remover{sprite, deletes};
      c.connect(sprite, &remover);
      c.trigger(Where{w, m_host.Window(), m_clock});
      EXPECT_EQ(remover.fired, 1);
      EXPECT_TRUE(m_camera->GetChildren().empty());
      EXPECT_EQ(ostrim::DeferredDelete::Waiting(), 0u) << "nothing waits once the message is handled";
      EXPECT_FALSE(window::IsWindow(w));
      if (!deletes) {
        EXPECT_EQ(sprite->GetImpl(), nullptr);
        delete sprite;  // detached: nobody else owns it
      }
      Frame();
    }
  }
  shell::SetMenuChooser(nullptr);
  shell::SetGestureHook(nullptr);
}

// The engine tearing a native window down outside any engine call (as the movie's destruction
// does) is no safe point: the window's last messages leave what waits for one waiting.
TEST_F(WindowSpriteTest, ANativeWindowsTeardownFreesNothingThatWaits) {
  Sprite* sprite = AddBox(0, 0, 60, 20);
  Frame();
  const window::Handle w = Native(sprite);
  ASSERT_NE(w, nullptr);
  {
    const ostrim::DeferredDelete::Hold script;
    ostrim::DeferredDelete::Delete(new tessel7::Node());
  }
  ASSERT_EQ(ostrim::DeferredDelete::Waiting(), 1u);
  m_camera->Detach(sprite);
  EXPECT_FALSE(window::IsWindow(w));
  EXPECT_EQ(ostrim::DeferredDelete::Waiting(), 1u);
  ostrim::DeferredDelete::Flush();
  delete sprite;
}

// The sprite's destructor queues its record into room the record made with it: deleted while
// deletions wait and the queue is full, it asks the heap for nothing (a failure there would end the
// process from inside a destructor).
TEST_F(WindowSpriteTest, ADeletedSpriteQueuesItsRecordWithoutAllocating) {
  auto* sprite = new Sprite();  // its record made at a safe point
  std::optional<ostrim::DeferredDelete::Hold> script(std::in_place);
  // Queue deletions until the queue would grow for the next one.
  for (bool full = false; !full;) {
    auto* filler = new int(0);
    luart::FailCountedRequest(1);
    try {
      ostrim::DeferredDelete::Delete(filler);
    } catch (const std::bad_alloc&) {
      delete filler;
      full = true;
    }
    luart::FailCountedRequest(0);
  }
  const size_t full = ostrim::DeferredDelete::Waiting();
  luart::FailCountedRequest(1);
  delete sprite;
  EXPECT_TRUE(luart::CountedFailurePending()) << "the destructor asked the heap for memory";
  luart::FailCountedRequest(0);
  EXPECT_EQ(ostrim::DeferredDelete::Waiting(), full + 1) << "the record waits for the safe point";
  script.reset();
  ostrim::DeferredDelete::Flush();
  EXPECT_EQ(ostrim::DeferredDelete::Waiting(), 0u);
}

// Given the focus by the scene (as a script's Focus, or the focus handed on when another object
// leaves), the box takes the native focus, whose handlers may detach it: it then takes no focus.
TEST_F(WindowSpriteTest, ABoxDetachedByTheNativeFocusItTakesEndsWithoutTheFocus) {
  Sprite* sprite = AddBox(0, 0, 60, 20);
  sprite->SetFocusable(true);
  Frame();
  window::SetFocus(m_host.Window());
  sprite->Input().onPress.ConnectMember(
      sprite, +[](Sprite* self, ostrim::SwigScriptObject, out_param<bool>) { DetachAsAScriptDoes(self); });
  {
    const ostrim::DeferredDelete::Scope call;
    sprite->Focus();
  }
  EXPECT_EQ(sprite->GetParent(), nullptr);
  EXPECT_FALSE(sprite->HasFocus());
  EXPECT_NE(m_movie.GetSelection()->GetFocus(), sprite);
  delete sprite;
}

// A slot of onLoad runs before the sprite's own loading, so what it sets makes the native window:
// transparency, window type, font, font size and hint text.
TEST_F(WindowSpriteTest, WhatOnLoadSetsReachesTheNativeWindow) {
  Sprite* transparent = AddBox(0, 0, 20, 20);
  transparent->m_OnLoad_Script.ConnectMember(
      transparent, +[](Sprite* self, ostrim::SwigScriptObject) { self->GetTransparentBackground().Set(true); });
  Sprite* other = AddBox(20, 0, 20, 20);
  other->m_OnLoad_Script.ConnectMember(
      other, +[](Sprite* self, ostrim::SwigScriptObject) { self->GetWindowTypeProperty().Set(1); });
  Sprite* lettered = AddBox(40, 0, 20, 20);
  lettered->m_OnLoad_Script.ConnectMember(
      lettered, +[](Sprite* self, ostrim::SwigScriptObject) { self->GetFont().Set(u"/Fonts/fromOnLoad.ttf"); });
  // Two boxes of the same text, one's font size set by onLoad; an empty box whose hint onLoad sets.
  Sprite* plain = AddBox(0, 30, 60, 30);
  plain->GetWindowText().Set(u"MMM");
  Sprite* large = AddBox(0, 70, 60, 30);
  large->GetWindowText().Set(u"MMM");
  large->m_OnLoad_Script.ConnectMember(
      large, +[](Sprite* self, ostrim::SwigScriptObject) { self->GetFontSize().Set(24); });
  Sprite* hinted = AddBox(70, 30, 50, 20);
  hinted->m_OnLoad_Script.ConnectMember(
      hinted, +[](Sprite* self, ostrim::SwigScriptObject) { self->GetHintText().Set(u"MMM"); });
  CapturedTrace trace;
  Frame();
  EXPECT_TRUE(trace.Contains("font path =/Fonts/fromOnLoad.ttf")) << "the box's font is loaded from the new path";
  EXPECT_GT(Marked(0, 70, 60, 30), Marked(0, 30, 60, 30) + 40) << "the larger font marks more of its box";
  EXPECT_GT(Marked(70, 30, 50, 20), 10) << "the hint is drawn in the empty box";
  ASSERT_NE(transparent->GetImpl(), nullptr);
  EXPECT_TRUE(transparent->GetImpl()->GetChildWindow()->IsTransparent());
  EXPECT_EQ(Native(other), nullptr) << "no edit box is made for another window type";
}

TEST_F(WindowSpriteTest, UnloadedAndLoadedAgainItMakesANewRecordAndDraws) {
  Sprite* sprite = AddBox(4, 4, 40, 20);
  Frame();
  const window::Handle first = Native(sprite);
  ASSERT_NE(first, nullptr);
  sprite->SetDuration(0);  // outside its frame span: unloaded
  Frame();
  EXPECT_FALSE(sprite->IsLoaded());
  EXPECT_EQ(sprite->GetImpl(), nullptr);
  EXPECT_FALSE(window::IsWindow(first));
  sprite->SetDuration(1000);
  Frame();
  ASSERT_NE(sprite->GetImpl(), nullptr);
  EXPECT_NE(Native(sprite), nullptr);
  EXPECT_PRED2(IsNear, At(20, 12), kWhite);
  // A copy has a record of its own.
  CWindowSprite copy(*sprite);
  EXPECT_NE(copy.GetImpl(), sprite->GetImpl());
  EXPECT_EQ(copy.GetChildHWND(), nullptr);
}

TEST_F(WindowSpriteTest, NativeWindowSurfacesAreHeldUnderTheMemoryCeilingAndRefusedAtTheirDoors) {
  constexpr size_t kMegabyte = size_t(1) << 20;
  constexpr size_t kSurface = size_t(2000) * 2000 * 2;  // the 5-6-5 pixels of a 2000 x 2000 window
  ProblemTally::Reset();
  // 1,500 windows of 2000 x 2000 set before they load: each would hold 7.6 MB once made.
  std::vector<Sprite*> sprites;
  for (int i = 0; i < 1500; ++i) {
    sprites.push_back(AddBox(0, 0, 10, 10));
    sprites.back()->SetWindowSize(2000, 2000);
  }
  const size_t before = luart::MemoryInUse();
  const size_t limit = before + 64 * kMegabyte;
  luart::SetMemoryLimit(limit);
  struct Unlimited {
    ~Unlimited() { luart::SetMemoryLimit(luart::kDefaultMemoryLimit); }
  } unlimited;
  Frame();
  const auto made = std::count_if(sprites.begin(), sprites.end(), [](Sprite* s) { return Native(s) != nullptr; });
  EXPECT_GE(made, 1);
  EXPECT_LE(static_cast<size_t>(made) * kSurface, 64 * kMegabyte) << made << " native windows were made";
  EXPECT_LE(luart::MemoryInUse(), limit);
  EXPECT_GT(ProblemTally::Count(ProblemTally::kRefusedForMemory), 0) << "the refusals are noted";

  // A window there is grows only when the ceiling allows, else nothing changes and the script is told.
  Sprite* shown = *std::find_if(sprites.begin(), sprites.end(), [](Sprite* s) { return Native(s) != nullptr; });
  const size_t held = luart::MemoryInUse();
  int fired = 0;
  shown->GetSize().changed.ConnectMember(&fired, +[](int* n, SizeProperty&) { ++*n; });
  try {
    shown->SetWindowSize(8000, 8000);
    ADD_FAILURE() << "a window of 8000 x 8000 was made";
  } catch (const std::length_error& e) {
    EXPECT_NE(std::string(e.what()).find("not enough memory for a window of 8000 x 8000"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(shown->GetSize().Get().width.ToInt(), 2000);
  window::Rect rect;
  ASSERT_TRUE(window::GetRect(Native(shown), &rect));
  EXPECT_EQ(rect.Width(), 2000);
  EXPECT_EQ(luart::MemoryInUse(), held);
  // Made smaller, it gives back what its surface held.
  shown->SetWindowSize(100, 100);
  EXPECT_EQ(fired, 1);
  EXPECT_LT(luart::MemoryInUse() + kSurface, held + kMegabyte);

  // Gone, they give back all they held.
  for (Sprite* sprite : sprites) m_camera->Detach(sprite);
  ostrim::DeferredDelete::Flush();
  DrainDeletionQueue();
  EXPECT_LE(luart::MemoryInUse(), before + 64 * 1024);
  for (Sprite* sprite : sprites) delete sprite;
}

// A capture's bitmaps (the texture's 512 x 512 pixels and the edit box's painting at its 500 x 300)
// are held for the scene while the capture lasts: past the ceiling the capture is refused before it
// changes anything (the texture stays), and is noted; with room it gives them back as it ends.
TEST_F(WindowSpriteTest, ACapturesBitmapsAreHeldUnderTheMemoryCeilingAndRefusedAtItsDoor) {
  constexpr size_t kBitmaps = 512 * 512 * 2 + 500 * 2 * 300;
  Sprite* sprite = AddBox(0, 0, 500, 300);
  Frame();
  tessel7::WindowSpriteImpl* record = sprite->GetImpl();
  const uint32_t texture = record->texture;
  ASSERT_NE(texture, 0u);
  struct Unlimited {
    ~Unlimited() { luart::SetMemoryLimit(luart::kDefaultMemoryLimit); }
  } unlimited;
  ProblemTally::Reset();
  const size_t held = luart::MemoryInUse();
  luart::SetMemoryLimit(held + kBitmaps - 1);
  record->Capture();
  EXPECT_EQ(record->texture, texture) << "the refused capture changed the texture";
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kRefusedForMemory), 1);
  EXPECT_EQ(luart::MemoryInUse(), held);
  luart::SetMemoryLimit(held + kBitmaps);
  record->Capture();
  EXPECT_NE(record->texture, texture) << "the window is captured anew";
  EXPECT_EQ(luart::MemoryInUse(), held) << "the capture's bitmaps are given back";
}

TEST_F(WindowSpriteTest, TextSetWhileHiddenIsCapturedAndTold) {
  Sprite* sprite = AddBox(0, 0, 60, 20);
  Counter changed;
  sprite->OnTextChanged().ConnectMember(&changed, &Counter::Notify);
  Frame();
  const int before = Marked(2, 2, 50, 16);
  sprite->SetWindowTextW(u"MMMM");
  EXPECT_EQ(changed.count, 1);
  EXPECT_EQ(window::GetText(Native(sprite)), u"MMMM");
  EXPECT_TRUE(sprite->IsUnDoEnable());
  Frame();
  EXPECT_GT(Marked(2, 2, 50, 16), before + 20);
}

TEST_F(WindowSpriteTest, TheSnapshotIsRefreshedAtMostOnceASecondWhileATransparentWindowIsShown) {
  WindowSpriteSnapshot::Rebuild();
  Sprite* sprite = AddBox(0, 0, 40, 20);
  sprite->GetTransparentBackground().Set(true);
  Frame();
  CWSChildWnd* child = sprite->GetImpl()->GetChildWindow();
  ASSERT_TRUE(child->IsTransparent());
  RefreshWindowSpriteSnapshot(m_gl.Display(), m_gl.Surface());
  EXPECT_FALSE(child->IsSnapshotConsumed()) << "nothing is listed";

  sprite->SetShowWindowFlag(true);
  AdvanceWhilePumping(m_clock, 250, 10);
  EXPECT_FALSE(window::IsVisible(Native(sprite))) << "a transparent window waits for a snapshot";
  m_clock.Advance(1001);
  RefreshWindowSpriteSnapshot(m_gl.Display(), m_gl.Surface());
  EXPECT_TRUE(child->IsSnapshotConsumed());
  AdvanceWhilePumping(m_clock, 250, 10);
  EXPECT_TRUE(window::IsVisible(Native(sprite)));

  child->Show(true);  // takes the consumed flag back
  m_clock.Advance(500);
  RefreshWindowSpriteSnapshot(m_gl.Display(), m_gl.Surface());
  EXPECT_FALSE(child->IsSnapshotConsumed()) << "not twice within a second";
  m_clock.Advance(600);
  platform::process::SetScreenSize(32, 48);
  RefreshWindowSpriteSnapshot(m_gl.Display(), m_gl.Surface());
  EXPECT_TRUE(child->IsSnapshotConsumed());
  EXPECT_EQ(WindowSpriteSnapshot::Bitmap().width, 32) << "rebuilt at the new screen size";
  platform::process::SetScreenSize(480, 640);
  sprite->SetShowWindowFlag(false);
  WindowSpriteSnapshot::Delete();
}

TEST_F(WindowSpriteTest, ATodayWindowIsCapturedWithWhatItsItemDrewOverIt) {
  // The scene behind, which the Today window and its item draw under the item's card: red.
  WindowSpriteSnapshot::Rebuild();
  {
    std::lock_guard<platform::CriticalSection> guard(WindowSpriteSnapshot::Lock());
    const platform::egl::Bitmap565 snapshot = WindowSpriteSnapshot::Bitmap();
    std::fill(snapshot.bits, snapshot.bits + snapshot.height * (snapshot.stride / 2), uint16_t{0xF800});
  }
  Sprite* sprite = Add<Sprite>();
  sprite->GetWindowTypeProperty().Set(CWindowSprite::kTodayPluginNoRegistry);
  sprite->GetExtendedString().Set(u"TodayTestItem.dll");
  sprite->GetSize().Set(Size{Fixed(kSide), Fixed(32)});
  Frame();
  ASSERT_NE(sprite->GetDLLChildHWND(), nullptr);
  EXPECT_FALSE(window::IsVisible(Native(sprite))) << "the Today window stays hidden";
  EXPECT_GT(Count(kRed, 0, 0, kSide, 1), kSide / 2) << "the scene behind above the card";
  EXPECT_GT(Count(kWhite, 4, 4, kSide - 8, 24), 500) << "the item's white card";
  EXPECT_GT(Count(kBlack, 4, 4, kSide - 8, 24, 100), 100) << "the item's name on it, dark";
  EXPECT_EQ(Count(kBlack, 0, 40, kSide, kSide - 40), kSide * (kSide - 40)) << "nothing below the sprite";
  WindowSpriteSnapshot::Delete();
}

TEST_F(WindowSpriteTest, EditCommandsReachTheControlPostedOrSent) {
  namespace edit = platform::edit;
  Sprite* sprite = AddBox(0, 0, 60, 20);
  sprite->SetWindowTextW(u"abc");
  Frame();
  const window::Handle w = Native(sprite);
  struct Case {
    const char* name;
    void (CWindowSprite::*command)();
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    bool posted;
  };
  const Case cases[] = {
      {"Copy", &CWindowSprite::Copy, window::msg::kCopy, 0, 0, true},
      {"Undo", &CWindowSprite::Undo, window::msg::kUndo, 0, 0, true},
      {"Paste", &CWindowSprite::Paste, window::msg::kPaste, 0, 0, true},
      {"Cut", &CWindowSprite::Cut, window::msg::kCut, 0, 0, false},
      {"Clear", &CWindowSprite::Clear, window::msg::kClear, 0, 0, false},
      {"SelectAll", &CWindowSprite::SelectAll, edit::msg::kSetSel, 0, -1, true},
      {"SetCursorAtEnd", &CWindowSprite::SetCursorAtEnd, edit::msg::kSetSel, 3, 3, true},
  };
  for (const Case& c : cases) {
    window::StartMessageLog();
    (sprite->*c.command)();
    const std::vector<window::LoggedMessage> log = window::StopMessageLog();
    PumpPending();
    // The command's own message is the last of its kind (showing the window may select first).
    const auto it = std::find_if(log.rbegin(), log.rend(), [&](const window::LoggedMessage& m) {
      return m.window == w && m.message == c.message;
    });
    ASSERT_NE(it, log.rend()) << c.name;
    EXPECT_EQ(it->posted, c.posted) << c.name;
    EXPECT_EQ(it->wParam, c.wParam) << c.name;
    EXPECT_EQ(it->lParam, c.lParam) << c.name;
  }
  EXPECT_TRUE(sprite->GetShowWindowFlag()) << "the caret at the end shows the window";

  // The limit goes to the control as sent, cut to what a single-line box can hold.
  window::StartMessageLog();
  sprite->SetInputTextLimit(100000);
  const std::vector<window::LoggedMessage> limit = window::StopMessageLog();
  ASSERT_EQ(limit.size(), 1u);
  EXPECT_EQ(limit[0].message, edit::msg::kLimitText);
  EXPECT_EQ(limit[0].wParam, 65535u);
  EXPECT_FALSE(limit[0].posted);
}

TEST_F(WindowSpriteTest, PasteIsEnabledOnlyWithTextOnTheClipboard) {
  namespace shell = platform::shell;
  Sprite* sprite = AddBox(0, 0, 60, 20);
  Frame();
  const auto clipboard = [](const std::u16string& text) {
    shell::OpenClipboard(nullptr);
    shell::EmptyClipboard();
    if (!text.empty()) shell::SetClipboardText(text);
    shell::CloseClipboard();
  };
  clipboard(u"");
  EXPECT_FALSE(sprite->IsPasteEnable());
  clipboard(u"x");
  EXPECT_TRUE(sprite->IsPasteEnable());
  // A clipboard another window holds open can't be read.
  const window::Handle other = m_host.Window();
  ASSERT_TRUE(shell::OpenClipboard(other));
  EXPECT_FALSE(sprite->IsPasteEnable());
  shell::CloseClipboard();
  CWindowSprite unloaded;
  EXPECT_FALSE(unloaded.IsPasteEnable());
  clipboard(u"");
}

}  // namespace
}  // namespace t7test
