// Tests of the scene tree's structure: a tree written in both encodings loads and attaches with
// its names, loading refuses what it can't place, assets load and unload at the edges of their
// frame spans, child lists defer changes made during their own update, assets destroyed while
// attached leave the tree, assets deleted by whoever owns them leave the list holding them, and the
// name indexes keep names apart and their script globals tidy.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "SceneTreeTest.h"
#include "luart/faults.h"
#include "support/CapturedTrace.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/scene/LUAObjectNamespace.h"
#include "tessel7/scene/ObjectNamespace.h"

namespace t7test {
namespace {

using tessel7::Asset;
using tessel7::MovieClip;
using tessel7::Node;
using tessel7::SceneGraphObject;

// A node that runs a test's code after its own update.
class HookNode : public Node {
 public:
  void Update(tessel7::UpdateContext& context) override {
    Node::Update(context);
    ++updates;
    if (hook) hook();
  }
  void ListenForRollOver() { Input().onRollOver.ConnectMember(this, &HookNode::Ignore); }
  bool OnDetached() override {
    ++detachCalls;
    return Node::OnDetached();
  }
  void CountDetachments() { m_OnDetached_Script.ConnectMember(this, &HookNode::Detached); }
  void Ignore() {}
  void Detached() {
    ++detachments;
    if (detachHook) detachHook();
  }

  int updates = 0;
  int detachments = 0;
  int detachCalls = 0;  // detached or not
  std::function<void()> hook;
  std::function<void()> detachHook;
};

Node* Named(const char16_t* name) {
  auto* node = new Node();
  node->SetInstanceName(name);
  return node;
}

Asset* Find(Asset& root, const char16_t* name) {
  Asset* found = nullptr;
  return root.GetNamespace() && root.GetNamespace()->FindObject(name, &found) ? found : nullptr;
}

SceneWriter WrittenTree() {
  SceneWriter writer;
  auto& clip = writer.Add(u"Object").String(u"Type", u"MovieClip");
  auto& children = clip.Add(u"Children");
  auto& header = children.Add(u"Object").String(u"Type", u"Node");
  Property(header, u"Instance Name").String(u"Value", u"header");
  Property(header, u"Position").Words(u"Value", {10 << 16, 20 << 16, 0});
  auto& title = header.Add(u"Children").Add(u"Object").String(u"Type", u"Node");
  Property(title, u"Instance Name").String(u"Value", u"标题");
  children.Add(u"Object").String(u"Type", u"Sparkle");  // no such type: skipped
  auto& list = children.Add(u"Object").String(u"Type", u"Node");
  Property(list, u"Instance Name").String(u"Value", u"list");
  Property(list, u"Visible").Bool(u"Value", false);
  return writer;
}

class WrittenTreeTest : public SceneTreeTest, public ::testing::WithParamInterface<Encoding> {};

TEST_P(WrittenTreeTest, LoadsAndAttachesWithItsNames) {
  DeserializerNodePtr top = ReadTop(WrittenTree(), GetParam(), u"Object");
  ASSERT_TRUE(top);
  Asset* loaded = nullptr;
  ASSERT_TRUE(Asset::Load(top, &m_movie, &loaded));
  std::unique_ptr<MovieClip> clip(static_cast<MovieClip*>(loaded));
  ASSERT_EQ(clip->GetChildren().size(), 2u);
  Node* header = clip->GetChildren()[0];
  Node* list = clip->GetChildren()[1];
  ASSERT_EQ(header->GetChildren().size(), 1u);
  Node* title = header->GetChildren()[0];
  EXPECT_EQ(header->GetPosition().Get().x.ToInt(), 10);
  EXPECT_FALSE(list->GetVisible());
  EXPECT_EQ(nullptr, header->GetNamespace()) << "loading attaches nothing";
  EXPECT_EQ(clip->CountNamed(), 3u) << "the names a new name index makes room for";

  AttachScene(*clip);
  EXPECT_EQ(Find(*clip, u"header"), header);
  EXPECT_EQ(Find(*clip, u"标题"), title);
  EXPECT_EQ(Find(*clip, u"list"), list);
  EXPECT_EQ(title->GetParent(), header);
  EXPECT_EQ(header->GetParent(), clip.get());
  EXPECT_EQ(title->GetMovieClip(), clip.get());
  EXPECT_EQ(title->GetMovie(), &m_movie);
  Asset* first = nullptr;
  EXPECT_TRUE(clip->FindFirst(Bstrlib::BString(u"list"), first));
  EXPECT_EQ(first, list);
  EXPECT_EQ(m_state.Run("assert(header.InstanceName == 'header' and header:TypeOf('Node') and not header:TypeOf('node'))\n"
                        "assert(_G['标题']:GetParent():GetInstanceName() == 'header')\n"
                        "assert(list:GetNamespace():FindName('list').InstanceName == 'list')\n"
                        "assert(list:GetNamespace():FindName('nothing') == nil)"),
            "");

  ASSERT_TRUE(clip->OnDetached());
  EXPECT_EQ(nullptr, title->GetNamespace());
  EXPECT_EQ(nullptr, title->GetParent());
  EXPECT_EQ(m_state.Run("assert(header == nil and list == nil)"), "");
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, WrittenTreeTest, ::testing::Values(Encoding::Binary, Encoding::Xml),
                         EncodingName);

TEST_F(SceneTreeTest, LoadingRefusesWhatItCannotPlace) {
  SceneWriter writer;
  auto& node = writer.Add(u"Object").String(u"Type", u"Node");
  auto& children = node.Add(u"Children");
  children.Add(u"Object").String(u"Type", u"SceneGraphObject");  // fits no list of a node
  Property(children.Add(u"Object").String(u"Type", u"Node"), u"Instance Name").String(u"Value", u"kept");
  writer.Add(u"Unknown").String(u"Type", u"Sparkle");
  writer.Add(u"Untyped").Add(u"Children").Add(u"Object");

  CapturedTrace trace;
  Asset* out = reinterpret_cast<Asset*>(&writer);
  DeserializerNodePtr element = ReadTop(writer, Encoding::Xml, u"Unknown");
  EXPECT_FALSE(Asset::Load(element, &m_movie, &out)) << "a type the platform does not make is a failure";
  EXPECT_EQ(out, nullptr);

  element = ReadTop(writer, Encoding::Xml, u"Object");
  ASSERT_TRUE(Asset::Load(element, &m_movie, &out));
  std::unique_ptr<Node> loaded(static_cast<Node*>(out));
  ASSERT_EQ(loaded->GetChildren().size(), 1u) << "the child of no list's type is dropped";
  EXPECT_EQ(loaded->GetChildren()[0]->GetInstanceName(), Bstrlib::BString(u"kept"));
  EXPECT_TRUE(trace.Contains("Object of type Asset fits no child list of Asset: dropped"));

  Node untyped;
  element = ReadTop(writer, Encoding::Xml, u"Untyped");
  EXPECT_FALSE(untyped.Load(element, &m_movie)) << "an \"Object\" without \"Type\" fails the load";
}

TEST_F(SceneTreeTest, AssetsLoadAndUnloadAtTheEdgesOfTheirFrameSpans) {
  struct Case {
    int inFrame;
    int duration;
    int frame;
    bool loaded;
  };
  const Case cases[] = {
      {1, 40, 0, false}, {1, 40, 1, true},  {1, 40, 40, true}, {1, 40, 41, false},
      {5, 1, 4, false},  {5, 1, 5, true},   {5, 1, 6, false},  {1, 0, 1, false},
  };
  for (const Case& c : cases) {
    MovieClip clip;
    auto* node = new Node();
    clip.Attach(node);
    AttachScene(clip);
    node->SetInFrame(c.inFrame);
    node->SetDuration(c.duration);
    clip.SetCurrentFrame(c.frame);
    Update(clip);
    EXPECT_EQ(node->IsLoaded(), c.loaded) << "in " << c.inFrame << " for " << c.duration << " at " << c.frame;
    const bool inDisplayList = !clip.GetDisplayList().empty();
    EXPECT_EQ(inDisplayList, c.loaded);
  }
}

TEST_F(SceneTreeTest, InlineScriptsRunAtEveryLoadAndCompileErrorsAreTraced) {
  MovieClip clip;
  auto* node = Named(u"runner");
  node->GetScriptProperty().Set(Bstrlib::BString(u"runs = (runs or 0) + 1 last = this.InstanceName"));
  auto* broken = new Node();
  broken->GetScriptProperty().Set(Bstrlib::BString(u"this is not lua"));
  clip.Attach(node);
  clip.Attach(broken);
  AttachScene(clip);
  CapturedTrace trace;
  for (int frame : {1, 2, 41, 3}) {
    clip.SetCurrentFrame(frame);
    Update(clip);
  }
  EXPECT_EQ(m_state.Run("assert(runs == 2, runs) assert(last == 'runner')"), "");
  EXPECT_TRUE(trace.Contains("Lua Compile Error: "));
  EXPECT_TRUE(broken->IsLoaded()) << "a script that does not compile still loads its asset";
}

// A scene's scripts load as text only: a precompiled chunk in a binary file's "Script", or text
// that Lua would take for bytecode, is refused as a compile error and does not run.
TEST_F(SceneTreeTest, APrecompiledScriptIsRefusedAsACompileError) {
  MovieClip clip;
  std::string chunk("\x1B\0L\0u\0a\0", 8);
  ASSERT_EQ(luaL_loadstring(m_state, "ran = true"), 0);
  lua_dump(
      m_state,
      [](lua_State*, const void* data, size_t size, void* out) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
        return 0;
      },
      &chunk);
  lua_pop(m_state, 1);
  auto* compiled = new Node();
  Blob& blob = compiled->GetScriptProperty().blob;
  ASSERT_TRUE(blob.Resize(static_cast<uint32_t>(chunk.size())));
  std::copy(chunk.begin(), chunk.end(), blob.Bytes());
  auto* escaped = new Node();
  escaped->GetScriptProperty().Set(Bstrlib::BString(u"\x1BLuaQ ran = true"));
  clip.Attach(compiled);
  clip.Attach(escaped);
  AttachScene(clip);
  CapturedTrace trace;
  Update(clip);
  EXPECT_EQ(m_state.Run("assert(ran == nil)"), "");
  const std::string text = trace.Text();
  EXPECT_NE(text.find("Lua Compile Error: [string \"tessel7Script\"]: precompiled chunks are not loaded"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Lua Compile Error: [string \"?LuaQ ran = true\"]: precompiled chunks are not loaded"),
            std::string::npos)
      << text;
}

TEST_F(SceneTreeTest, ChildrenDetachedDuringTheirSiblingsUpdateLeaveAfterThePassWithoutAName) {
  MovieClip clip;
  auto* first = new HookNode();
  first->SetInstanceName(u"first");
  auto* second = new HookNode();
  second->SetInstanceName(u"second");
  second->CountDetachments();
  clip.Attach(first);
  clip.Attach(second);
  AttachScene(clip);

  std::unique_ptr<HookNode> added(new HookNode());
  bool detachResult = true;
  bool done = false;
  first->hook = [&] {
    if (done) return;
    done = true;
    detachResult = clip.Detach(second);
    EXPECT_TRUE(clip.Attach(added.get()));
  };
  Update(clip);
  std::unique_ptr<HookNode> detached(second);  // out of the tree: the test's to delete
  EXPECT_FALSE(detachResult) << "a removal during the list's update is deferred";
  EXPECT_EQ(second->updates, 1) << "the detached sibling is still updated in this pass";
  EXPECT_EQ(added->updates, 0) << "an added child waits for the next pass";
  ASSERT_EQ(clip.GetChildren().size(), 2u);
  EXPECT_EQ(clip.GetChildren()[1], added.get());
  EXPECT_EQ(Find(clip, u"second"), nullptr) << "no stale name";
  EXPECT_EQ(second->GetParent(), nullptr);
  EXPECT_FALSE(second->IsAttached());
  EXPECT_EQ(second->detachments, 0) << "a deferred removal gets no OnDetached";
  EXPECT_EQ(m_state.Run("assert(second == nil and first ~= nil)"), "");

  Update(clip);
  EXPECT_EQ(added->updates, 1);
  EXPECT_EQ(second->updates, 1);
}

TEST_F(SceneTreeTest, AttachOrderAndDetachOfStrangers) {
  Node parent;
  auto* reference = new Node();
  auto* c1 = new Node();
  auto* c2 = new Node();
  ASSERT_TRUE(parent.Attach(reference));
  ASSERT_TRUE(parent.AttachBefore(reference, c1));
  ASSERT_TRUE(parent.AttachBefore(reference, c2));
  EXPECT_EQ(parent.GetChildren(), (std::vector<Node*>{c1, c2, reference}));
  Node stranger;
  EXPECT_FALSE(parent.Detach(&stranger));
  Node orphan;
  EXPECT_FALSE(parent.AttachAfter(&stranger, &orphan)) << "a reference that is not a child";
  SceneGraphObject notANode;
  EXPECT_FALSE(parent.Attach(&notANode));
  EXPECT_TRUE(parent.MoveAssetToEnd(c1));
  EXPECT_FALSE(parent.MoveAssetToEnd(&stranger));
  EXPECT_EQ(parent.GetChildren(), (std::vector<Node*>{c2, reference, c1}));
}

TEST_F(SceneTreeTest, AnAssetDestroyedWhileAttachedLeavesTheTreeFirst) {
  MovieClip clip;
  auto* parent = Named(u"parent");
  auto* doomed = new HookNode();
  doomed->SetInstanceName(u"doomed");
  doomed->ListenForRollOver();
  auto* child = Named(u"child");
  clip.Attach(parent);
  parent->Attach(doomed);
  doomed->Attach(child);
  AttachScene(clip);
  Update(clip);
  ASSERT_EQ(m_movie.GetMouseListeners().size(), 1u);

  // Destroyed in the middle of its parent's update pass, by a sibling updated before it.
  auto* killer = new HookNode();
  parent->AttachBefore(doomed, killer);
  killer->hook = [&] {
    if (doomed == nullptr) return;
    delete doomed;
    doomed = nullptr;
  };
  Update(clip);
  EXPECT_EQ(parent->GetChildren(), (std::vector<Node*>{killer}));
  EXPECT_EQ(Find(clip, u"doomed"), nullptr);
  EXPECT_EQ(Find(clip, u"child"), nullptr) << "its subtree is detached with it";
  EXPECT_TRUE(m_movie.GetMouseListeners().empty());
  EXPECT_EQ(clip.GetDisplayList(), (tessel7::DisplayList{parent, killer}));
}

// Attaching does not hand a child over: whoever owns it (a script that made it) may delete it
// while it is still in a list, detached or attached, at rest or waiting to enter during a pass.
TEST_F(SceneTreeTest, AnAssetDeletedByItsOwnerLeavesTheListThatHoldsItAttachedOrNot) {
  MovieClip clip;
  Node* parent = Named(u"parent");
  clip.Attach(parent);
  AttachScene(clip);
  auto* detachedButHeld = Named(u"held");
  auto* attached = Named(u"attached");
  parent->Attach(detachedButHeld);
  parent->Attach(attached);
  ASSERT_TRUE(detachedButHeld->OnDetached());  // as its clip's detaching leaves it
  delete detachedButHeld;
  delete attached;
  EXPECT_TRUE(parent->GetChildren().empty());

  auto* waiting = new HookNode();
  auto* adder = new HookNode();
  parent->Attach(adder);
  adder->hook = [&] {
    if (waiting == nullptr) return;
    parent->Attach(waiting);  // enters after the pass
    delete waiting;
    waiting = nullptr;
  };
  Update(clip);
  EXPECT_EQ(parent->GetChildren(), (std::vector<Node*>{adder}));

  // A child taken out of its list is no longer tied to it: deleting it later touches nothing.
  auto* released = Named(u"released");
  parent->Attach(released);
  ASSERT_TRUE(parent->Detach(released));
  delete released;
  EXPECT_EQ(parent->GetChildren(), (std::vector<Node*>{adder}));
}

// A retirement ends the lives below without asking the heap, so giving up a subtree (as a
// destructor does) cannot fail half-way: with the process's next request failing, every level of
// a loaded tree reads as gone and the heap was asked for nothing. (An attached tree's detaching
// may ask; one the process has no memory for drops the attachment whole.)
TEST_F(SceneTreeTest, ARetirementEndsTheLivesBelowWithoutMemoryLeft) {
  Node* parent = Named(u"parent");
  Node* child = Named(u"child");
  Node* grandchild = Named(u"grandchild");
  child->Attach(grandchild);
  parent->Attach(child);

  luart::FailCountedRequest(1);
  parent->Retire();
  EXPECT_TRUE(luart::CountedFailurePending());
  luart::FailCountedRequest(0);
  EXPECT_TRUE(parent->LifeEnded());
  EXPECT_TRUE(child->LifeEnded());
  EXPECT_TRUE(grandchild->LifeEnded());
  delete parent;
}

// Detaching a clip walks a copy of its list. An element that a handler retires on the way (as a
// script's collection does when a state closes) leaves that copy too, whether its memory waits for
// the call under way to end or, with none under way, goes at once: the walk never reaches it.
TEST_F(SceneTreeTest, AnElementRetiredWhileItsListIsWalkedIsPassedOver) {
  for (const bool inCall : {true, false}) {
    SCOPED_TRACE(inCall ? "inside an engine call" : "outside every engine call");
    MovieClip clip;
    auto* first = new HookNode();
    auto* second = new HookNode();
    auto* third = new HookNode();
    for (HookNode* node : {first, second, third}) {
      node->CountDetachments();
      clip.Attach(node);
    }
    AttachScene(clip);
    first->detachHook = [&] { ostrim::DeferredDelete::Discard(second); };
    {
      std::optional<ostrim::DeferredDelete::Scope> call;
      if (inCall) call.emplace();
      ASSERT_TRUE(clip.OnDetached());
      if (inCall) {
        EXPECT_EQ(second->detachments, 1) << "detached once, by its retirement";
        EXPECT_EQ(second->detachCalls, 1) << "the walk passed it over";
        EXPECT_EQ(ostrim::DeferredDelete::Waiting(), 1u);
      }
    }
    EXPECT_EQ(first->detachments, 1);
    EXPECT_EQ(third->detachments, 1) << "the walk went on past it";
    EXPECT_EQ(clip.GetChildren(), (std::vector<Node*>{first, third}));
    EXPECT_EQ(ostrim::DeferredDelete::Waiting(), 0u);
  }
}

TEST_F(SceneTreeTest, UpdatesFollowTheFlagsOfTheWholeChain) {
  Node root;
  auto* middle = new Node();
  auto* leaf = new Node();
  root.Attach(middle);
  middle->Attach(leaf);
  EXPECT_TRUE(leaf->IsUpdateEnabled());
  middle->EnableUpdate(false);
  EXPECT_FALSE(leaf->IsUpdateEnabled());
  root.SetVisible(false);
  EXPECT_FALSE(leaf->CalculateImmediateVisibility());
  root.EnableInput(false);
  EXPECT_FALSE(leaf->IsInputEnabled());
}

TEST(ObjectNamespace, NamesAreTheirOwnEvenWhenTheirHashesMeet) {
  // "Ab" and "BA" share a hash: 65 * 33 + 98 == 66 * 33 + 65.
  ASSERT_EQ(NameHash(u"Ab"), NameHash(u"BA"));
  tessel7::ObjectNamespace space;
  Node a, b, other;
  EXPECT_TRUE(space.RegisterName(u"Ab", &a));
  EXPECT_TRUE(space.RegisterName(u"BA", &b));
  EXPECT_FALSE(space.RegisterName(u"Ab", &other)) << "the first registration wins";
  Asset* found = nullptr;
  EXPECT_TRUE(space.FindObject(u"BA", &found));
  EXPECT_EQ(found, &b);
  EXPECT_TRUE(space.FindObject(u"Ab", 2, &found));
  EXPECT_EQ(found, &a);
  EXPECT_FALSE(space.UnregisterName(u"Ab", &other));
  EXPECT_TRUE(space.FindObject(u"Ab", &found));
  EXPECT_TRUE(space.UnregisterName(u"Ab", &a));
  EXPECT_TRUE(space.FindObject(u"BA", &found));
  EXPECT_FALSE(space.FindObject(u"Ab", &found));
  EXPECT_EQ(space.FindName(u"nothing", 0).object, nullptr);
  EXPECT_FALSE(space.RegisterName(nullptr, &a));
}

TEST_F(SceneTreeTest, ScriptNameIndexesMakeEveryNameItsGlobal) {
  boost::intrusive_ptr<tessel7::LUAObjectNamespace> space(new tessel7::LUAObjectNamespace(m_state));
  MovieClip clip;
  auto* button = Named(u"button");
  auto* print = Named(u"print");
  clip.Attach(button);
  clip.Attach(print);
  tessel7::ObjectContext context;
  context.m_pState = m_state;
  context.m_pNamespace = space;
  clip.OnAttached(context);
  EXPECT_EQ(m_state.Run("assert(button.InstanceName == 'button')\n"
                        "assert(print.InstanceName == 'print', 'an existing global is replaced')"),
            "");
  clip.OnDetached();
  EXPECT_EQ(m_state.Run("assert(button == nil and print == nil)"), "");
}

}  // namespace
}  // namespace t7test
