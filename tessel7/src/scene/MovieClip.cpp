// MovieClip.cpp - a clip's timeline, its scene script state, its display list and its focus child.
#include "tessel7/scene/MovieClip.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <utility>

#include <lua.hpp>

#include "luart/boundary.h"
#include "luart/globals.h"
#include "luart/guard.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/URL.h"
#include "tessel7/scene/AssetList.h"
#include "tessel7/scene/Keyboard.h"
#include "tessel7/scene/LUAObjectNamespace.h"
#include "tessel7/scene/Mouse.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/Platform.h"
#include "tessel7/scene/Selection.h"
#include "tessel7/script/LuaContext.h"
#include "tessel7/script/LuaStatePool.h"
#include "tessel7/text/Locale.h"

namespace tessel7 {

using Bstrlib::BString;

namespace {

constexpr char16_t kSourceFile[] = u".\\src\\MovieClip";
constexpr char16_t kDefaultFocus[] = u"Default Focus";
constexpr char16_t kInitialPlayState[] = u"Initial Play State";
constexpr EnumChoice kPlayStates[] = {{0, u"Stop"}, {1, u"Play"}};

// The text up to and including its last backslash; empty when it has none.
std::u16string FolderOf(const BString& path) {
  const std::u16string text(path.CStr(), path.length());
  const size_t last = text.rfind(u'\\');
  return last == std::u16string::npos ? std::u16string() : text.substr(0, last + 1);
}

std::u16string EngineFolder() {
  try {
    return FolderOf(ostrim::URL::GetCurrentModuleUrl().GetText());
  } catch (const std::exception&) {
    return std::u16string();
  }
}

void RequestMovieUpdate(void* movie) {
  if (movie != nullptr) static_cast<Movie*>(movie)->RequestUpdate();
}

// The clip's own script may be the one running in its state now (moving or detaching its own
// tree): the state closes at the next safe point, once no call into it is under way.
void CloseWhenSafe(lua_State* state) {
  if (state != nullptr)
    ostrim::DeferredDelete::Run(state, [](void* L) { LuaStatePool::CloseState(static_cast<lua_State*>(L)); });
}

template <class T>
void SetGlobal(lua_State* L, const char16_t* name, T* object) {
  ostrim::SwigScriptObject{T::s_pvSwigType, object, 0}.SetGlobal(L, name);
}

}  // namespace

SwigTypeInfo* MovieClip::s_pvSwigType = nullptr;

MovieClip::MovieClip() {
  SetTypeName(u"MovieClip");
  AddTypeTag(*this, u"MovieClip");
  m_InitialPlayState.SetChoices(kPlayStates, std::size(kPlayStates));
  GetPropertyList().Add(kDefaultFocus, &m_DefaultFocus);
  GetPropertyList().Add(kInitialPlayState, &m_InitialPlayState);
  RegisterAssetList(u"Node", &m_Children);
}

MovieClip::~MovieClip() {
  DetachBeforeDestruction();
  DeleteChildren(m_Children);
  UnregisterScriptInstance();
  CloseScriptState();
}

bool MovieClip::TakeScriptState(ObjectContext& context) {
  lua_State* state = LuaStatePool::Instance()->Take();
  LuaContext* luaContext = state != nullptr ? LuaContext::Of(state) : nullptr;
  if (luaContext == nullptr) {
    Debug::AssertFailure(u"0", kSourceFile, 103);
    LuaStatePool::CloseState(state);
    return false;
  }
  m_pLuaState = state;
  Movie* movie = context.m_pMovie;
  if (luaContext->completionCallback == nullptr && movie != nullptr) {
    luaContext->completionCallback = &RequestMovieUpdate;
    luaContext->callbackArgument = movie;
  }
  context.m_pState = state;
  // Set up under protection: what it pushes fails as an error when no script memory is left.
  const int status = luart::Protect(state, [&](lua_State*) {
    UpdatePackagePath(state, movie);
    if (movie != nullptr && movie->GetPlatform() != nullptr) movie->GetPlatform()->OpenScriptBindings(state);

    RegisterScriptInstance(state, nullptr);
    GetScriptObject().SetGlobal(state, u"_root");
    if (movie != nullptr) {
      SetGlobal(state, u"Locale", movie->GetLocale());
      SetGlobal(state, u"Mouse", movie->GetMouse());
      SetGlobal(state, u"Keyboard", movie->GetKeyboard());
      SetGlobal(state, u"Selection", movie->GetSelection());
    }
    ConnectExternalLuaBindings(context);
  });
  if (status != 0) {
    const std::u16string message = luart::ToUtf16(state, -1).value_or(u"");
    Debug::Trace(u"The scene's script state is not set up whole: %s\n", message.c_str());
    lua_pop(state, 1);
  }
  return true;
}

void MovieClip::CloseScriptState() { CloseWhenSafe(std::exchange(m_pLuaState, nullptr)); }

bool MovieClip::OnAttached(ObjectContext context) {
  // A clip attached in a tree built apart is attached again when that tree moves into its place: the
  // state it took for the old place gives way to the new one's, and closes once the tree has moved.
  lua_State* previous = std::exchange(m_pLuaState, nullptr);
  bool attached = false;
  try {
    attached = context.m_pState != nullptr || TakeScriptState(context);
    if (attached) {
      if (!context.m_pNamespace) {
        auto* names = new LUAObjectNamespace(context.m_pState);
        context.m_pNamespace = names;
        names->Reserve(CountNamed());  // the tree about to attach registers its names at once
      }
      context.m_pMovieClip = this;
      attached = SceneGraphObject::OnAttached(context);
    }
  } catch (...) {
    CloseWhenSafe(previous);  // an attach cut off still lets the old place's state go
    throw;
  }
  CloseWhenSafe(previous);
  return attached;
}

bool MovieClip::InternalOnDetached() {
  m_DisplayList.clear();
  m_LeftDisplayList.clear();
  return SceneGraphObject::InternalOnDetached();
}

bool MovieClip::OnDetached() {
  // The tree detaching below clears its names by the thousand; the state closes after it.
  if (m_pLuaState != nullptr) luart::MarkClosing(m_pLuaState);
  bool detached = false;
  try {
    detached = SceneGraphObject::OnDetached();
  } catch (...) {
    // The tree below dropped its attachment: the state goes as after a whole detach.
    m_FocusChild = {};
    CloseScriptState();
    throw;
  }
  if (!detached) return false;
  m_FocusChild = {};
  CloseScriptState();
  return true;
}

void MovieClip::ConnectExternalLuaBindings(ObjectContext& context) {
  if (context.m_pMovie != nullptr) context.m_pMovie->OnConnectExternalLuaBindings.Fire(context.m_pState);
}

void MovieClip::UpdatePackagePath(lua_State* L, Movie* movie) {
  if (L == nullptr || movie == nullptr) return;
  const std::u16string scene = FolderOf(movie->GetPath());
  if (scene.empty()) return;
  const std::u16string engine = EngineFolder();
  if (engine.empty()) return;
  lua_getglobal(L, "package");
  if (!lua_istable(L, -1)) {
    Debug::AssertFailure(u"!\"Forgot to call luaopen_package?\"", kSourceFile, 390);
    lua_pop(L, 1);
    return;
  }
  lua_getfield(L, -1, "path");
  if (lua_type(L, -1) != LUA_TSTRING) {
    Debug::AssertFailure(u"false", kSourceFile, 398);
    lua_pop(L, 2);
    return;
  }
  const std::u16string previous = luart::ToUtf16(L, -1).value_or(u"");
  lua_pop(L, 1);
  const std::u16string path = engine + u"Quenro\\Common\\Scripts\\?.luac;" + scene + u"Scripts\\?.luac;" + scene +
                              u"Quenro\\?.luac;" + engine + u"Quenro\\?.luac;" + engine +
                              u"Quenro\\Common\\Scripts\\?.lua;" + engine + u"Scripts\\?.lua;" + scene +
                              u"Quenro\\?.lua;" + engine + u"Quenro\\?.lua;" + previous;
  luart::PushUtf16(L, path);
  lua_setfield(L, -2, "path");
  lua_pop(L, 1);
}

DisplayList& MovieClip::GetDisplayList() {
  PurgeDisplayList();
  return m_DisplayList;
}

void MovieClip::LeaveDisplayList(Node* node) {
  if (m_DisplayList.empty()) return;
  // While the update fills the list, a node that leaves may come back and be put in again later
  // in the same pass: only the entries it has now go.
  if (m_bFillingDisplayList)
    m_DisplayList.erase(std::remove(m_DisplayList.begin(), m_DisplayList.end(), node), m_DisplayList.end());
  else
    m_LeftDisplayList.try_emplace(node, node);
}

void MovieClip::PurgeDisplayList() {
  if (m_LeftDisplayList.empty()) return;
  const auto left = [this](const Node* entry) {
    const auto noted = m_LeftDisplayList.find(entry);
    if (noted == m_LeftDisplayList.end()) return false;
    // The entry's node lives (the link reads null once it is retired or destroyed): it stays drawn
    // where it was if it is back in this clip.
    const Node* node = noted->second.get();
    return node == nullptr || !node->IsAttached() || node->IsDetaching() || node->GetMovieClip() != this;
  };
  m_DisplayList.erase(std::remove_if(m_DisplayList.begin(), m_DisplayList.end(), left), m_DisplayList.end());
  m_LeftDisplayList.clear();
}

void MovieClip::Update(UpdateContext& context) {
  if (!IsUpdateEnabled()) return;
  m_DisplayList.clear();
  m_LeftDisplayList.clear();
  m_bFillingDisplayList = true;
  DisplayList* const previous = context.m_pDisplayList;
  context.m_pDisplayList = &m_DisplayList;

  SceneGraphObject* focusNow = nullptr;
  Movie* movie = GetMovie();
  if (movie != nullptr && movie->GetSelection()->GetFocus() == nullptr) {
    EnsureFocusChild();
    if (!context.m_bFocusClaimed && GetFocusChild() != nullptr) {
      context.m_bFocusClaimed = true;
      focusNow = GetFocusChild();
    }
  }
  // Scripts run by the steps below may retire the clip (a component's, replaced from a slot).
  const auto gone = [&] {
    if (!LifeEnded()) return false;
    m_bFillingDisplayList = false;
    context.m_pDisplayList = previous;
    return true;
  };
  LoadOnce();
  if (gone()) return;
  GetPropertyList().Update(context, m_CurrentFrame, this);
  if (gone()) return;
  UpdateChildren(context);
  if (gone()) return;
  if (focusNow != nullptr && focusNow == GetFocusChild()) focusNow->Focus(FocusMovedDirection::None);
  if (gone()) return;

  if (m_bPlaying) {
    m_CurrentFrame = m_CurrentFrame < m_TotalFrames - 1 ? m_CurrentFrame + 1 : 1;  // no overflow at the int's end
    context.m_bMoreUpdatesWanted = true;
  }
  m_bFillingDisplayList = false;
  context.m_pDisplayList = previous;
}

void MovieClip::Render(RenderContext* context) {
  PurgeDisplayList();
  for (size_t i = 0; i < m_DisplayList.size(); ++i) {
    PrefetchAhead(m_DisplayList, i, [](const Node& node) { node.PrefetchForRender(); });
    Node* node = m_DisplayList[i];
    if (node->GetEffectiveVisibility() && node->GetRenderOpacity() != ostrim::fixed()) node->Render(context);
  }
}

void MovieClip::OnLoad() {
  SceneGraphObject::OnLoad();
  if (!m_bPlayStateSet) m_bPlaying = m_InitialPlayState.Get() == 1;
}

bool MovieClip::OnChildAttached(Asset*) {
  if (!m_bLoadingChildren) UpdateTotalFrames();
  return true;
}

bool MovieClip::LoadChildren(DeserializerNodePtr& node, Movie* movie) {
  m_bLoadingChildren = true;
  const bool loaded = SceneGraphObject::LoadChildren(node, movie);
  m_bLoadingChildren = false;
  UpdateTotalFrames();
  return loaded;
}

bool MovieClip::OnChildDetached(Asset*) {
  UpdateTotalFrames();
  return true;
}

void MovieClip::UpdateTotalFrames() {
  int64_t total = 0;
  for (Node* child : m_Children) total = std::max(total, child->EndFrame());
  m_TotalFrames = static_cast<int>(std::min<int64_t>(total, std::numeric_limits<int>::max()));
}

void MovieClip::Play() {
  m_bPlayStateSet = true;
  m_bPlaying = true;
}

void MovieClip::Stop() {
  m_bPlayStateSet = true;
  m_bPlaying = false;
}

void MovieClip::PlayAll() {
  Play();
  for (Node* child : m_Children) child->PlayAll();
}

void MovieClip::StopAll() {
  Stop();
  for (Node* child : m_Children) child->StopAll();
}

void MovieClip::SetFrameAll(int frame) {
  m_CurrentFrame = frame;
  for (Node* child : m_Children) child->SetFrameAll(frame);
}

void MovieClip::RequestUpdate() {
  if (Movie* movie = GetMovie()) movie->RequestUpdate();
}

void MovieClip::EnsureFocusChild() {
  if (GetFocusChild() != nullptr || m_DefaultFocus.Get().length() == 0) return;
  INamespace* space = GetNamespace();
  Asset* found = nullptr;
  if (space != nullptr && space->FindObject(m_DefaultFocus, &found) && found->TypeOf(u"SceneGraphObject"))
    m_FocusChild = ostrim::WeakLink<SceneGraphObject>(static_cast<SceneGraphObject*>(found));
}

void MovieClip::ForgetFocusChild(SceneGraphObject* object) {
  if (GetFocusChild() == object) m_FocusChild = {};
}

bool MovieClip::AcceptsFocus() {
  if (IsDetaching()) return false;
  EnsureFocusChild();
  return GetFocusChild() != nullptr && GetFocusChild()->AcceptsFocus();
}

bool MovieClip::AcceptFocus(FocusMovedDirection::Value direction) {
  EnsureFocusChild();
  return GetFocusChild() != nullptr && GetFocusChild()->Focus(direction);
}

void MovieClip::NotifyChildHasFocus(SceneGraphObject*, SceneGraphObject* focused) {
  m_FocusChild = ostrim::WeakLink<SceneGraphObject>(focused);
  if (SceneGraphObject* ancestor = FindSceneGraphAncestor()) ancestor->NotifyChildHasFocus(this, focused);
}

bool MovieClip::NotifyChildOrphaningFocus(SceneGraphObject* child, SceneGraphObject* orphan) {
  if (orphan == GetFocusChild()) m_FocusChild = {};
  return SceneGraphObject::NotifyChildOrphaningFocus(child, orphan);
}

Library* MovieClip::GetLibrary() {
  Movie* movie = GetMovie();
  return movie != nullptr ? movie->GetLibrary() : nullptr;
}

std::vector<ostrim::SwigScriptObject> MovieClip::GetLuaNodes() { return KeptScriptObjects(m_Children); }

ostrim::SwigScriptObject MovieClip::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

}  // namespace tessel7
