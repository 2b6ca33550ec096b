// Component.cpp - making, attaching, updating and replacing a component's clip, and routing focus
// between the component and its clip.
#include "tessel7/scene/Component.h"

#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/ProblemTally.h"

namespace tessel7 {

using Bstrlib::BString;

namespace {

// Gives a component its content: a clip built on first request from a component character and kept
// in m_pClip. Attaching the component attaches the clip beneath it first, and updates, rendering,
// playback and focus are then passed on to the clip. Updating, rendering and detaching go through
// AttachedClip, so a clip that exists but isn't attached takes no part in them. Changing the
// character goes through ReplaceClip, which disposes of the old clip before a new one is attached.
constexpr char16_t kSourceFile[] = u".\\src\\Component";

// How many components are attaching their clips on the stack right now.
int g_nNesting = 0;

// Ties the count to a scope, so it drops again however AttachClip is left. Copying is deleted
// because a copy would lower the count without having raised it.
struct NestingLevel {
  NestingLevel() { ++g_nNesting; }
  ~NestingLevel() { --g_nNesting; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;
};

}  // namespace

SwigTypeInfo* Component::s_pvSwigType = nullptr;

Component::Component() : m_SmartComponent(false), m_IndependentNamespace(false) {
  SetTypeName(u"Component");
  AddTypeTag(*this, u"Component");
  GetPropertyList().Add(u"Smart Component", &m_SmartComponent);
  GetPropertyList().Add(u"Independent Namespace", &m_IndependentNamespace);
}

// Copies the character reference and both flags but not the clip; the copy makes its own on first
// request.
Component::Component(const Component& other) : Component() {
  m_SmartComponent.Set(other.m_SmartComponent.Get());
  m_IndependentNamespace.Set(other.m_IndependentNamespace.Get());
  m_ComponentClip = other.m_ComponentClip;
}

Component::~Component() {
  // The clip goes while the component can still detach it as a component.
  DetachBeforeDestruction();
  m_pClip.reset();
}

void Component::Retire() {
  Asset::Retire();
  if (m_pClip) m_pClip->Retire();
}

ostrim::SwigScriptObject Component::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

ComponentClip* Component::AttachedClip() const {
  return m_pClip && m_pClip->IsAttached() ? m_pClip.get() : nullptr;
}

MovieClip* Component::GetComponentClip() {
  if (!m_ComponentClip.IsInitialized()) {
    Debug::AssertFailure(u"m_ComponentClip.IsInitialized()", kSourceFile, __LINE__);
    return nullptr;
  }
  if (!m_pClip) {
    // The two flags are read only here, so changing them later has no effect on a clip already
    // made. If no clip results, the next call tries again.
    m_pClip.reset(
        m_ComponentClip.Get()->CreateComponentClip(m_SmartComponent.Get(), m_IndependentNamespace.Get()));
    if (m_pClip) m_pClip->SetComponent(this);
  }
  return m_pClip.get();
}

ostrim::SwigScriptObject Component::GetComponentClipLUA() {
  // Checked first because GetComponentClip asserts when there is no character; a script gets an
  // empty object instead.
  MovieClip* clip = m_ComponentClip.IsInitialized() ? GetComponentClip() : nullptr;
  return clip != nullptr ? clip->GetScriptObject() : ostrim::SwigScriptObject();
}

void Component::Play() {
  if (MovieClip* clip = GetComponentClip()) clip->Play();
}

void Component::Stop() {
  if (MovieClip* clip = GetComponentClip()) clip->Stop();
}

bool Component::Load(DeserializerNodePtr& node, Movie* movie) {
  if (!m_ComponentClip.Load(node, movie)) return false;
  if (!Asset::Load(node, movie)) return false;
  // An unresolved reference is traced but doesn't fail the load; the component simply has no
  // content.
  if (!m_ComponentClip.IsInitialized())
    Debug::Trace(u"Component %s: its character reference names no component character of a library\n",
                 GetInstanceName().CStr());
  return true;
}

void Component::AttachClip(ObjectContext context) {
  // Tested before the clip is made: a character whose content includes a component of the same
  // character would otherwise keep creating clips until the stack ran out.
  if (g_nNesting >= kMaxNesting) {
    const BString name = GetInstanceName();
    Debug::Trace(u"Component %s: components nest more than %d deep; its content is left out\n", name.CStr(),
                 kMaxNesting);
    ProblemTally::Note(ProblemTally::kComponentTooDeep,
                       name.View());
    return;
  }
  MovieClip* clip = GetComponentClip();
  if (clip == nullptr) return;
  // The clip already exists at this point and stays in m_pClip unattached, so Update and Render
  // pass it by.
  if (TooDeepFor(clip)) {
    Debug::Trace(u"Component %s: its content would make the tree deeper than %d levels and is left out\n",
                 GetInstanceName().CStr(), kMaxDepth);
    return;
  }
  // The context is a by-value copy, so the caller's parent pointer is unaffected.
  context.m_pParent = this;
  const NestingLevel level;
  clip->OnAttached(context);
}

bool Component::OnAttached(ObjectContext context) {
  if (m_ComponentClip.IsInitialized()) AttachClip(context);
  return SceneGraphObject::OnAttached(context);
}

void Component::Visit(IVisitor* visitor) {
  if (visitor != nullptr) visitor->Visit(this);
}

bool Component::InternalOnDetached() {
  if (ComponentClip* clip = AttachedClip()) clip->OnDetached();
  return Node::InternalOnDetached();
}

void Component::DropAttachment() {
  // A clip part-way through detaching is included, since IsAttached alone might miss it.
  if (m_pClip && (m_pClip->IsAttached() || m_pClip->IsDetaching())) m_pClip->DropAttachment();
  Node::DropAttachment();
}

bool Component::Detach(Asset* child) {
  // The component's own children are tried first, then the clip's, whether or not the clip is
  // attached.
  if (Asset::Detach(child)) return true;
  return m_pClip != nullptr && m_pClip->Detach(child);
}

void Component::Update(UpdateContext& context) {
  if (!BeginUpdate(context)) return;
  const UpdateContext::Frame level = EnterNodeLevel(context);
  if (!LoadOnce()) return;
  // The clip's content first, so that the component's own slot sees it updated.
  if (ComponentClip* clip = AttachedClip()) clip->Update(context);
  // LifeEnded is asked after the clip's update, which may have changed the answer. The children
  // are updated only if FireOnUpdate returns true.
  if (!LifeEnded() && FireOnUpdate()) UpdateChildren(context);
}

void Component::Render(RenderContext* context) {
  if (GetRenderOpacity() == ostrim::fixed() || !GetEffectiveVisibility()) return;
  if (ComponentClip* clip = AttachedClip()) clip->Render(context);
}

void Component::PlayAll() {
  // This makes the clip if there is none yet, so playback set before attachment applies to the
  // same clip that AttachClip later uses.
  if (MovieClip* clip = GetComponentClip()) {
    clip->Play();
    clip->PlayAll();
  }
  Node::PlayAll();
}

void Component::StopAll() {
  if (MovieClip* clip = GetComponentClip()) {
    clip->Stop();
    clip->StopAll();
  }
  Node::StopAll();
}

void Component::SetFrameAll(int frame) {
  if (MovieClip* clip = GetComponentClip()) clip->SetFrameAll(frame);
  Node::SetFrameAll(frame);
}

bool Component::AcceptsFocus() {
  if (IsDetaching()) return false;
  if (Node::AcceptsFocus()) return true;
  return m_pClip != nullptr && m_pClip->AcceptsFocus();
}

bool Component::AcceptFocus(FocusMovedDirection::Value direction) {
  // The component takes focus itself if it can; only when that fails is the clip offered it.
  if (Node::AcceptsFocus() && SceneGraphObject::AcceptFocus(direction)) return true;
  return m_pClip != nullptr && m_pClip->Focus(direction);
}

void Component::NotifyChildHasFocus(SceneGraphObject*, SceneGraphObject*) {
  // The component passes itself for both arguments, so its ancestor sees the component and not the
  // nodes inside the clip.
  if (SceneGraphObject* ancestor = FindSceneGraphAncestor()) ancestor->NotifyChildHasFocus(this, this);
}

bool Component::NotifyChildOrphaningFocus(SceneGraphObject*, SceneGraphObject*) {
  // The component tries to take the orphaned focus before its ancestor is asked.
  if (Focus(FocusMovedDirection::None)) return true;
  SceneGraphObject* ancestor = FindSceneGraphAncestor();
  return ancestor != nullptr && ancestor->NotifyChildOrphaningFocus(this, this);
}

bool Component::ReplaceClip(bool resolved) {
  if (m_pClip) {
    // The clip's place in the deletion queue first: once released it must be queued.
    ostrim::DeferredDelete::Room room;
    // Its nodes may be running a slot right now: detached at once, freed at the next safe point.
    if (m_pClip->IsAttached()) m_pClip->OnDetached();
    // Retired while still the component's: a retirement that runs out of memory half-way leaves it
    // here, deleted by the next replacement or with the component.
    m_pClip->Retire();
    m_pClip->SetComponent(nullptr);
    // release() leaves m_pClip null, which is what makes the next GetComponentClip build a clip
    // from the new character.
    ostrim::DeferredDelete::Delete(m_pClip.release(), &room);
  }
  // A component that isn't attached gets no clip here; it is made when next requested or on
  // attachment.
  if (IsAttached() && CurrentCharacter() != nullptr) AttachClip(m_Context);
  return resolved;
}

bool Component::SetComponentClipCharacter(ComponentClipCharacter* character) {
  // The new character must be set before ReplaceClip runs, because attaching there builds the clip
  // from the current reference. In the overloads below, argument evaluation ensures the same
  // order.
  m_ComponentClip.Set(character);
  return ReplaceClip(character != nullptr);
}

bool Component::SetComponentClipCharacter(const BString& library, int id) {
  return ReplaceClip(m_ComponentClip.Initialize(GetMovie(), library, id));
}

bool Component::SetComponentClipCharacter(const BString& library, const BString& name) {
  return ReplaceClip(m_ComponentClip.Initialize(GetMovie(), library, name));
}

bool Component::SetComponentClipCharacter(const BString& name) {
  return ReplaceClip(m_ComponentClip.Initialize(GetMovieClip(), name));
}

}  // namespace tessel7
