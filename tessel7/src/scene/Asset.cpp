// Asset.cpp - attaching, updating, loading and scripting the objects of a scene tree.
#include "tessel7/scene/Asset.h"

#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "luart/boundary.h"
#include "luart/ceiling.h"
#include "luart/limits.h"
#include "luart/loader.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/scene/AssetList.h"
#include "tessel7/scene/IVisitor.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/Platform.h"
#include "tessel7/script/LuaContext.h"
#include "tessel7/script/LuaProtectedCall.h"

namespace tessel7 {

using Bstrlib::BString;

namespace {

constexpr char16_t kInstanceName[] = u"Instance Name";
constexpr char16_t kScript[] = u"Script";
constexpr char16_t kVisible[] = u"Visible";
constexpr char16_t kInFrame[] = u"In Frame";
constexpr char16_t kDuration[] = u"Duration";
constexpr uint32_t kChildren = NameHash(u"Children");
constexpr uint32_t kObject = NameHash(u"Object");
constexpr uint32_t kType = NameHash(u"Type");

// The asset of the element's type, made by the movie's platform; null when it makes none.
Asset* CreateFromElement(IDeserializerNode& element, Movie* movie, bool& typed) {
  const char16_t* type = nullptr;
  typed = element.GetAttributeText(kType, type);
  if (!typed || movie == nullptr || movie->GetPlatform() == nullptr) return nullptr;
  Asset* asset = nullptr;
  if (!movie->GetPlatform()->CreateAsset(type, &asset)) return nullptr;
  return asset;
}

// A load that the memory ceiling stops (the levels above it stop with it, saying nothing more).
void RefuseLoadForMemory() {
  Debug::Trace(u"Not enough memory: the scene's objects would take it past the memory limit of %u MB; the load "
               u"stops\n",
               static_cast<unsigned>(luart::MemoryLimit() >> 20));
  ProblemTally::Note(ProblemTally::kRefusedForMemory, u"the load of a scene");
}

}  // namespace

SwigTypeInfo* Asset::s_pvSwigType = nullptr;

Asset::Asset() {
  MirrorProperties();
  AddTypeTag(*this, u"Asset");
  m_Properties.Add(kInstanceName, &m_InstanceName);
  m_Properties.Add(kScript, &m_Script);
  m_Properties.Add(kVisible, &m_Visible);
  m_Properties.Add(kInFrame, &m_InFrame);
  m_Properties.Add(kDuration, &m_Duration);
  RegisterAssetList(u"Behavior", &m_Behaviors);
}

Asset::Asset(const Asset&) : TypeTagged(), Lifetime() { MirrorProperties(); }

void Asset::MirrorProperties() {
  m_Visible.MirrorInto(&m_VisibleValue);
  m_InFrame.MirrorInto(&m_InFrameValue);
  m_Duration.MirrorInto(&m_DurationValue);
}

Asset::~Asset() {
  DetachBeforeDestruction();
  DeleteChildren(m_Behaviors);
  UnregisterScriptInstance();
}

bool Asset::AddAssetList(ListEntry entry) {
  if (entry.name == nullptr) return false;
  const std::u16string_view name(entry.name);
  const auto at = std::lower_bound(m_AssetLists.begin(), m_AssetLists.end(), name,
                                   [](const ListEntry& e, std::u16string_view n) { return std::u16string_view(e.name) < n; });
  if (at != m_AssetLists.end() && std::u16string_view(at->name) == name) return false;
  entry.hash = NameHash(entry.name);
  m_AssetLists.insert(at, std::move(entry));
  return true;
}

IAssetList* Asset::ListFor(Asset* child) const {
  for (const ListEntry& entry : m_AssetLists)
    if (child->TypeOfHash(entry.hash)) return entry.list.get();
  return nullptr;
}

Asset* Asset::Above() const {
  // The list's owner first: a subtree that is loaded but not attached has no contexts. A component's
  // clip is held by no list, but its context names the component.
  return m_pHoldingList != nullptr ? m_pHoldingList->Owner() : m_Context.m_pParent;
}

Asset* Asset::Topmost() {
  Asset* top = this;
  for (int level = 1; level < kMaxDepth; ++level) {
    Asset* above = top->Above();
    if (above == nullptr) break;
    top = above;
  }
  return top;
}

template <class Step>
void Asset::ForEachBelow(const Step& step, int level) const {
  if (level >= kMaxDepth) return;
  for (const ListEntry& entry : m_AssetLists) {
    for (size_t index = 0, count = entry.list->ElementCount(); index < count; ++index) {
      Asset* const child = entry.list->ElementAt(index);
      step(child);
      child->ForEachBelow(step, level + 1);
    }
  }
}

int Asset::Height() const {
  // Iterative: a tree of any depth is measured without recursion.
  int height = 0;
  std::vector<std::pair<const Asset*, int>> stack{{this, 1}};
  std::vector<Asset*> children;
  while (!stack.empty()) {
    const auto [asset, level] = stack.back();
    stack.pop_back();
    height = std::max(height, level);
    children.clear();
    for (const ListEntry& entry : asset->m_AssetLists) entry.list->AppendElements(children);
    for (Asset* child : children) stack.emplace_back(child, level + 1);
  }
  return height;
}

bool Asset::TooDeepFor(Asset* child) const {
  if (child == nullptr) return false;
  int depth = 1;
  for (const Asset* asset = Above(); asset != nullptr && depth < kMaxDepth; asset = asset->Above()) ++depth;
  return depth + child->Height() > kMaxDepth;
}

size_t Asset::CountNamed() const {
  const auto holdsName = [](const Asset* asset) { return asset->m_InstanceName.Get().record() != nullptr; };
  size_t named = holdsName(this) ? 1 : 0;
  ForEachBelow([&](const Asset* asset) { named += holdsName(asset) ? 1 : 0; });
  return named;
}

bool Asset::MayBeHeldBy(const Asset*) const { return true; }

bool Asset::MayHold(Asset* child) const {
  // Held by a list, attached without one (a scene's root, a component's clip), being detached (its
  // own onDetached handler) or retired: each would be left half in two places.
  if (child == nullptr || child->m_pHoldingList != nullptr || child->m_bAttached || child->m_bDetaching ||
      child->LifeEnded() || !child->MayBeHeldBy(this))
    return false;
  int level = 0;
  for (const Asset* asset = this; asset != nullptr && level < kMaxDepth; asset = asset->Above(), ++level)
    if (asset == child) return false;
  if (TooDeepFor(child)) {
    Debug::Trace(u"%s not attached under %s: the tree would be deeper than %d levels\n", child->GetTypeName(),
                 GetTypeName(), kMaxDepth);
    return false;
  }
  return true;
}

bool Asset::Attach(Asset* child) {
  if (!MayHold(child)) return false;
  IAssetList* list = ListFor(child);
  if (list == nullptr) return false;
  list->Add(child);
  return FinishAttach(child, list);
}

bool Asset::AttachBefore(Asset* reference, Asset* child) { return AttachNext(reference, child, true); }
bool Asset::AttachAfter(Asset* reference, Asset* child) { return AttachNext(reference, child, false); }

bool Asset::AttachNext(Asset* reference, Asset* child, bool before) {
  if (reference == nullptr || !MayHold(child)) return false;
  IAssetList* list = ListFor(child);
  if (list == nullptr || list != ListFor(reference)) return false;
  if (!(before ? list->AddBefore(reference, child) : list->AddAfter(reference, child))) return false;
  return FinishAttach(child, list);
}

bool Asset::FinishAttach(Asset* child, IAssetList* list) {
  ObjectContext context = m_Context;
  context.m_pParent = this;
  try {
    if (!child->OnAttached(context)) return false;
    return OnChildAttached(child);
  } catch (...) {
    // An attach cut off by a failure is undone: the child leaves the list, and what of it was
    // attached lets go (OnAttached dropped its own subtree before it passed the failure on).
    list->Discard(child);
    if (child->IsAttached()) child->DropAttachment();
    throw;
  }
}

bool Asset::Detach(Asset* child) {
  if (child == nullptr) return false;
  IAssetList* list = ListFor(child);
  if (list == nullptr || !list->Remove(child)) return false;
  return child->OnDetached();
}

bool Asset::OnChildAttached(Asset*) { return true; }
bool Asset::OnChildDetached(Asset*) { return true; }

bool Asset::OnAttached(ObjectContext context) {
  try {
    RegisterScriptInstance(context.m_pState, context.m_pNamespace.get());
    m_Context = context;
    m_bAttached = true;
    context.m_pParent = this;
    for (const ListEntry& entry : m_AssetLists)
      if (!entry.list->OnAttached(context)) break;
  } catch (...) {
    DropAttachment();  // none of the subtree stays half attached
    throw;
  }
  return true;
}

bool Asset::OnDetached() {
  m_bDetaching = true;
  try {
    InternalOnDetached();
    if (m_bLoaded) {
      OnUnload();
      m_bLoaded = false;
    }
    m_OnDetached_Script.Fire(m_ScriptObject);
    for (const ListEntry& entry : m_AssetLists)
      if (!entry.list->OnDetached()) break;
  } catch (...) {
    // Cut off by a failure: the detach still ends whole, what is left of the subtree dropping its
    // attachment without its notifications.
    DropAttachment();
    throw;
  }
  UnregisterScriptInstance();
  ClearContext();
  m_bDetaching = false;
  return true;
}

void Asset::DropAttachment() {
  m_bDetaching = true;
  for (const ListEntry& entry : m_AssetLists) entry.list->DropAttachments();
  UnregisterScriptInstance();
  ClearContext();
  m_bDetaching = false;
}

void Asset::ReleaseAttachment() {
  if (!m_bAttached) return;
  m_bDetaching = true;
  InternalOnDetached();
  for (const ListEntry& entry : m_AssetLists) entry.list->ReleaseAttachments();
  UnregisterScriptInstance();
  ClearContext();
  m_bDetaching = false;
}

void Asset::ClearContext() {
  m_Context = ObjectContext();
  m_bAttached = false;
}

void Asset::DetachBeforeDestruction() {
  EndLife();
  m_bDestroying = true;
  if (m_pHoldingList != nullptr) m_pHoldingList->Discard(this);
  // A detach under way (a handler of it retired the asset) finishes by itself. One the process had
  // no memory for ends all the same (OnDetached drops what is left): a destruction goes on.
  if (m_bAttached && !m_bDetaching) {
    try {
      OnDetached();
    } catch (const std::bad_alloc&) {
    }
  }
}

void Asset::Retire() {
  // An asset whose life ended with an ancestor's still leaves its list here: the one who retires it
  // deletes it, and its old parent must not delete it again.
  const bool living = !LifeEnded();
  DetachBeforeDestruction();
  if (living) EndSubtreeLives();
}

void Asset::EndSubtreeLives() {
  ForEachBelow([](Asset* asset) { asset->EndLife(); });
}

void Asset::UnloadBeforeDestruction() {
  DetachBeforeDestruction();
  if (!IsLoaded()) return;
  OnUnload();
  SetLoaded(false);
}

int Asset::CurrentFrame() const {
  const MovieClip* clip = m_Context.m_pMovieClip;
  return clip != nullptr ? clip->GetCurrentFrame() : 1;
}

bool Asset::LoadOnce() {
  if (m_bLoaded) return true;
  // The scripts first, so that what they set reaches the class's loading.
  RunLoadScripts();
  if (LifeEnded()) return false;
  OnLoad();
  if (LifeEnded()) return false;
  m_bLoaded = true;
  return true;
}

bool Asset::UnloadOnce() {
  if (!m_bLoaded) return true;
  OnUnload();
  if (LifeEnded()) return false;
  m_bLoaded = false;
  return true;
}

bool Asset::LeaveSpan(int frame) {
  const MovieClip* clip = m_Context.m_pMovieClip;
  if (m_bLoaded && clip != nullptr && clip->GetPlaying() && frame >= EndFrame() &&
      EndFrame() < clip->GetTotalFrames()) {
    const BString instance = GetInstanceName();
    ProblemTally::Note(ProblemTally::kObjectEndedEarly,
                       ProblemTally::ObjectName(GetTypeName(), std::u16string_view(instance.CStr(), instance.length())) +
                           u" at frame " + platform::Utf8ToUtf16(std::to_string(frame)));
  }
  return UnloadOnce();
}

bool Asset::FireOnUpdate() {
  if (m_OnUpdate.empty()) return true;
  m_OnUpdate.Fire(m_ScriptObject);
  return !LifeEnded();
}

void Asset::Update(UpdateContext& context) {
  if (!IsUpdateEnabled()) return;
  const int frame = CurrentFrame();
  m_Properties.Update(context, frame, this);  // an animation's callback may retire the asset
  if (LifeEnded()) return;
  if (GetInFrame() <= frame && frame < EndFrame()) {
    UpdateContext::Frame* enclosing = context.m_pFrame;
    bool visible = GetVisible();
    if (enclosing != nullptr) visible = enclosing->visible && visible;
    m_bEffectiveVisibility = visible;
    UpdateContext::Frame level(context, enclosing ? enclosing->world : nullptr,
                               enclosing ? enclosing->opacity : nullptr, visible, enclosing && enclosing->dirty);
    if (LoadOnce() && FireOnUpdate()) UpdateChildren(context);
  } else {
    LeaveSpan(frame);
  }
}

void Asset::PrefetchForUpdate() const {
  PrefetchRange(this, &m_Properties + 1);
}

void Asset::UpdateChildren(UpdateContext& context) {
  for (const ListEntry& entry : m_AssetLists) {
    // An empty list has nothing pending either: what a pass defers is applied when it ends.
    if (entry.empty(entry.elements)) continue;
    entry.list->Update(context);
    if (LifeEnded()) return;  // a child's slot retired this asset
  }
}

void Asset::GotoFrame(int) {}

bool Asset::FindFirst(const BString& name, Asset*& out) {
  if (GetInstanceName() == name) {
    out = this;
    return true;
  }
  for (const ListEntry& entry : m_AssetLists)
    if (entry.list->FindFirst(name, out)) return true;
  return false;
}

void Asset::Visit(IVisitor* visitor) {
  if (visitor != nullptr) visitor->Visit(this);
}

void Asset::OnLoad() {}

void Asset::RunLoadScripts() {
  RunScript();
  if (!LifeEnded()) m_OnLoad_Script.Fire(m_ScriptObject);
}

void Asset::OnUnload() { m_OnUnload_Script.Fire(m_ScriptObject); }

bool Asset::InternalOnDetached() { return true; }

void Asset::RegisterScriptInstance(lua_State*, INamespace* space) {
  m_ScriptObject = CreateScriptObject();
  const BString name = GetInstanceName();
  if (name.length() != 0 && m_ScriptObject.type != nullptr && space != nullptr) {
    space->RegisterName(name.CStr(), this);
    m_bRegistered = true;
  }
}

void Asset::UnregisterScriptInstance() {
  if (m_bRegistered && GetNamespace() != nullptr) {
    GetNamespace()->UnregisterName(GetInstanceName().CStr(), this);
    m_bRegistered = false;
  }
  m_ScriptObject = ostrim::SwigScriptObject();
}

ostrim::SwigScriptObject Asset::GetScriptObject() { return m_ScriptObject; }

bool Asset::Load(DeserializerNodePtr& node, Movie* movie) {
  if (!node) return false;
  m_Properties.Load(*node, GetTypeName());
  DeserializerNodePtr children;
  if (!node->GetChild(kChildren, children)) return true;
  return LoadChildren(children, movie);
}

bool Asset::LoadChildren(DeserializerNodePtr& node, Movie* movie) {
  // The levels of a file's tree being loaded, this asset's included: deeper content is left out, so
  // that neither the loading nor any later walk over the tree runs out of stack.
  static thread_local int t_loadingLevels = 0;
  if (t_loadingLevels + 2 > kMaxDepth) {
    Debug::Trace(u"The children of %s are left out: the tree would be deeper than %d levels\n", GetTypeName(),
                 kMaxDepth);
    node->SetAside();
    return true;
  }
  struct Level {
    Level() { ++t_loadingLevels; }
    ~Level() { --t_loadingLevels; }
  } const level;
  return node->ForEachChild(kObject, [this, movie](DeserializerNodePtr& element) {
    // What a scene file makes counts against the memory ceiling: past it, the load stops and fails.
    if (!luart::Fits(0)) {
      RefuseLoadForMemory();
      return false;
    }
    bool typed = false;
    Asset* asset = CreateFromElement(*element, movie, typed);
    if (!typed) return false;
    if (asset == nullptr) {  // a type the platform does not make
      const char16_t* type = u"";
      element->GetAttributeText(kType, type);
      std::u16string note = u"\"" + std::u16string(type) + u"\"";
      const std::u16string meant = movie && movie->GetPlatform() ? movie->GetPlatform()->AssetTypeMeant(type) : u"";
      if (!meant.empty()) note += u" (did you mean \"" + meant + u"\"?)";
      ProblemTally::Note(ProblemTally::kObjectSkipped, note);
      element->SetAside();
      return true;
    }
    // Until a list holds it, the new object is this load's: a load that fails or runs out of memory
    // on the way deletes it.
    std::unique_ptr<Asset> made(asset);
    if (!asset->Load(element, movie)) return false;
    IAssetList* list = ListFor(asset);
    if (list == nullptr) {
      Debug::Trace(u"Object of type %s fits no child list of %s: dropped\n", asset->GetTypeName(),
                   GetTypeName());
      return true;
    }
    list->Add(asset);
    made.release();
    OnChildAttached(asset);
    return true;
  });
}

bool Asset::Load(DeserializerNodePtr& node, Movie* movie, Asset** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  if (!node) return false;
  bool typed = false;
  Asset* asset = CreateFromElement(*node, movie, typed);
  if (asset == nullptr) return false;
  if (!asset->Load(node, movie)) {
    delete asset;
    return false;
  }
  *out = asset;
  return true;
}

Asset* Asset::GetParent() { return m_Context.m_pParent; }
Movie* Asset::GetMovie() { return m_Context.m_pMovie; }
lua_State* Asset::GetLUAState() { return m_Context.m_pState; }
INamespace* Asset::GetNamespace() { return m_Context.m_pNamespace.get(); }

Library* Asset::GetLibrary() {
  MovieClip* clip = GetMovieClip();
  return clip != nullptr ? clip->GetLibrary() : nullptr;
}

ostrim::SwigScriptObject Asset::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

int Asset::GetMouseX() {
  Movie* movie = GetMovie();
  return movie != nullptr ? movie->GetMouseX() : 0;
}

int Asset::GetMouseY() {
  Movie* movie = GetMovie();
  return movie != nullptr ? movie->GetMouseY() : 0;
}

bool Asset::IsUpdateEnabled() {
  for (const Asset* asset : Lineage(this))
    if (!asset->m_bUpdateEnabled) return false;
  return true;
}

bool Asset::IsInputEnabled() {
  for (const Asset* asset : Lineage(this))
    if (!asset->m_bInputEnabled) return false;
  return true;
}

bool Asset::CalculateImmediateVisibility() {
  for (const Asset* asset : Lineage(this))
    if (!asset->GetVisible()) return false;
  return true;
}

bool Asset::RunScript() {
  const Blob& chunk = m_Script.blob;
  const BString& text = m_Script.Get();
  if (chunk.Empty() && text.length() == 0) return true;
  lua_State* L = GetLUAState();
  LuaContext* context = LuaContext::Of(L);
  if (context == nullptr) return false;
  bool compiled = true;
  // "this" is set and the chunk compiled inside the call, where a failure to push is its error.
  const int status = LuaProtectedCall(
      context,
      [&](lua_State* state) {
        m_ScriptObject.SetGlobal(state, u"this");
        int loaded;
        if (!chunk.Empty()) {
          loaded = luart::LoadScript(state, chunk.Bytes(), chunk.Length(), "tessel7Script");
        } else {
          // Named by its text, as Lua names a chunk loaded from a string.
          const std::string source = platform::Utf16ToUtf8(std::u16string_view(text.CStr(), text.length()));
          loaded = luart::LoadText(state, source.c_str(), source.c_str());
        }
        if (loaded == 0) return 0;
        const std::u16string message = luart::ToUtf16(state, -1).value_or(u"");
        Debug::Trace(u"Lua Compile Error: %s\n", message.c_str());
        ProblemTally::Note(ProblemTally::kScriptError, message);
        compiled = false;
        return -1;
      },
      0);
  if (status != 0) {
    lua_pop(L, 1);  // the context's error handler has reported it
    return false;
  }
  return compiled;
}

}  // namespace tessel7
