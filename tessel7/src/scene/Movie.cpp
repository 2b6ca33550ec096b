// Movie.cpp - the movie's construction and settings, its frame step, the texture-deletion queue,
// and its input dispatch with the listener lists and the automatic-test queries.
#include "tessel7/scene/Movie.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

#include "luart/ceiling.h"
#include "luart/guard.h"
#include "luart/limits.h"
#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/Point.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/foundation/RegistryReaders.h"
#include "tessel7/scene/BinaryDeserializer.h"
#include "tessel7/scene/LibraryManager.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/Platform.h"
#include "tessel7/scene/RenderContext.h"
#include "tessel7/scene/Scene.h"
#include "tessel7/scene/SceneServices.h"
#include "tessel7/scene/Stage.h"
#include "tessel7/scene/XmlDeserializer.h"
#include "tessel7/script/LuaStatePool.h"

namespace tessel7 {

// The queue and its lock are made before, and destroyed after, every ordinary static of the
// library: a texture released by another static's destructor at unload still finds them.
std::atomic<uint32_t> Movie::g_dwThreadId{0};
std::mutex Movie::g_csLocker __attribute__((init_priority(200)));
std::vector<uint32_t> Movie::g_FreeTexture __attribute__((init_priority(200)));
size_t Movie::g_ReservedDeletions = 0;
std::atomic<bool> Movie::g_bAllowDeleteTexture{false};
int32_t Movie::s_nFrameInterval = -1;
uint32_t Movie::s_dwTriggerThreshold = 0;

namespace {

constexpr char16_t kSettingsKey[] = u"Software\\Quenro\\Orvanta";
constexpr char16_t kAutoTestKey[] = u"Software\\Quenro\\Checkwell\\Orvanta";
constexpr char16_t kSourceFile[] = u".\\src\\Movie";
constexpr int32_t kThirtyFramesPerSecond = 2184;
constexpr int32_t kForcedUpdateWindowMs = 1000;
// The height the rotation trace assumes for a bar that can't be measured.
constexpr int32_t kMissingBarHeight = 52;

// What scripts detached, with the movie each is freed with (Movie::KeepDetached), by the asset's
// life flag: one entry an asset, however often it is detached and attached again. A table rather
// than a field of every asset: few assets are ever detached by a script.
struct Detached {
  ostrim::WeakLink<Asset> asset;
  Movie* movie;
};
using DetachedTable = std::unordered_map<const ostrim::LifeFlag*, Detached>;
DetachedTable& DetachedByScripts() {
  static auto* detached = new DetachedTable();  // never destroyed: assets may go at exit
  return *detached;
}
size_t g_detachedKept = 64;  // the table's size after its last pruning, doubled

// The linked asset while it is alive and out of every tree, else null.
Asset* Loose(const ostrim::WeakLink<Asset>& link) {
  Asset* asset = link.get();
  return asset && !asset->IsAttached() && asset->Topmost() == asset ? asset : nullptr;
}

// The tick count of the last idle buffer sync; 0 until the first use sets it.
uint32_t g_LastBufferSync = 0;

int32_t ReadFrameInterval() {
  uint32_t limit = 0;
  if (ReadRegistryDword(platform::registry::kCurrentUser, kSettingsKey, u"tessel7RenderingUpperLimit", &limit) !=
          kRegistryRead ||
      limit == 0)
    return kThirtyFramesPerSecond;
  if (limit > 1000) return Movie::kNoFrameLimit;
  return static_cast<int32_t>(0x10000 / limit);
}

// The height of the window of that class, or the stand-in height when there is none.
int32_t BarHeight(const char16_t* className) {
  platform::window::Rect rect;
  const platform::window::Handle window = platform::window::Find(className);
  if (!window || !platform::window::GetRect(window, &rect)) return kMissingBarHeight;
  return rect.Height();
}

}  // namespace

Movie::Movie()
    : m_pLibraryManager(new LibraryManager()),
      m_Dimensions(Size{ostrim::fixed::FromRaw(480 << 16), ostrim::fixed::FromRaw(640 << 16)}),
      m_FrameAccumulator(),
      m_FrameInterval() {
  m_PropertyList.Add(u"Platform", &m_PlatformName);
  m_PropertyList.Add(u"Dimensions", &m_Dimensions);
  m_RootUpdateContext.m_bMoreUpdatesWanted = true;
  uint32_t expected = 0;
  g_dwThreadId.compare_exchange_strong(expected, platform::CurrentThreadId());
  m_dwForceUpdateStart = platform::TickCount();
  m_FrameClock.Start();
  if (s_nFrameInterval == -1) s_nFrameInterval = ReadFrameInterval();
  m_FrameInterval = ostrim::fixed::FromRaw(s_nFrameInterval);
  // Without a limit the accumulator holds one interval between frames, from the first step on.
  if (s_nFrameInterval == kNoFrameLimit) m_FrameAccumulator = m_FrameInterval;
  if (s_dwTriggerThreshold == 0) {
    uint32_t threshold = 0;
    if (ReadRegistryDword(platform::registry::kLocalMachine, kSettingsKey, u"TriggerThreshold", &threshold) ==
        kRegistryRead)
      s_dwTriggerThreshold = threshold;
  }
  uint32_t autoTest = 0;
  if (ReadRegistryDword(platform::registry::kLocalMachine, kAutoTestKey, u"AutoTestEnable", &autoTest) ==
      kRegistryRead)
    m_dwAutoTestEnable = autoTest;
}

void Movie::KeepDetached(Movie* movie, Asset& parent, Asset& child) {
  DetachedTable& detached = DetachedByScripts();
  if (movie == nullptr) {
    // The parent is out of the tree itself: the child goes with the movie the parent's subtree goes
    // with, or, when none is known, with the one it was kept for before, if any.
    const auto kept = detached.find(parent.Topmost()->Flag());
    if (kept == detached.end()) return;
    movie = kept->second.movie;
  }
  if (detached.size() >= g_detachedKept) {
    // Entries of assets that have gone are dropped, so the table keeps in proportion.
    for (auto entry = detached.begin(); entry != detached.end();)
      entry = entry->second.asset ? std::next(entry) : detached.erase(entry);
    g_detachedKept = std::max<size_t>(64, 2 * detached.size());
  }
  detached.insert_or_assign(child.Flag(), Detached{ostrim::WeakLink<Asset>(&child), movie});
}

Movie::~Movie() {
  {
    // The scenes' destruction closes their script states, whose collections retire what the scripts
    // held and leave it waiting: it is all deleted as this call ends, before the platform and the
    // arena go (and, when the host ends its run, before its plug-ins unload).
    const ostrim::DeferredDelete::Scope scope;
    m_pActiveScene = nullptr;
    std::vector<MovieClip*> scenes;
    scenes.swap(m_Scenes);
    for (MovieClip* scene : scenes) delete scene;
    // What its scripts detached and left out of every tree goes too (their own objects are gone with
    // their states already).
    DetachedTable& detached = DetachedByScripts();
    std::vector<ostrim::WeakLink<Asset>> loose;
    for (auto entry = detached.begin(); entry != detached.end();) {
      if (entry->second.movie != this) {
        ++entry;
        continue;
      }
      if (Loose(entry->second.asset)) loose.push_back(entry->second.asset);
      entry = detached.erase(entry);
    }
    // One may hold another (detached from it, then attached to it again): each is deleted while alive.
    for (const ostrim::WeakLink<Asset>& link : loose)
      if (Asset* asset = Loose(link)) delete asset;
  }
  delete m_pPlatform;
  m_pPlatform = nullptr;
  SceneServices::Get().CollectResources();
  m_pOwnDispatcher.reset();
  DeleteQueuedTextures(2 * kTextureDeletesPerStep);
  // Nodes that outlive the movie (held by a script elsewhere) no longer name it.
  for (const std::list<Node*>* list : {&m_HighestPriorityListeners, &m_MouseListeners, &m_SwipeListeners,
                                       &m_GestureListeners, &m_AutoTestObjects})
    for (Node* node : *list)
      if (node->GetListingMovie() == this) node->SetListingMovie(nullptr);
  // Its assets that are still alive (held elsewhere) keep their memory until they go.
  if (m_pArena) m_pArena->Release();
}

namespace {

constexpr uint32_t kMovie = NameHash(u"Movie");
constexpr uint32_t kScene = NameHash(u"Scene");
constexpr uint32_t kLibraryManager = NameHash(u"LibraryManager");

// Whether the path holds the text at a position after its first character (a case-sensitive search).
bool NamesEncoding(const std::u16string_view path, const std::u16string_view marker) {
  const size_t at = path.find(marker);
  return at != std::u16string_view::npos && at > 0;
}

// The reader of the file's encoding, chosen by its name, with what chose it (for traces).
struct ReaderChoice {
  std::unique_ptr<IDeserializer> reader;  // null for a name of neither encoding
  const char16_t* description = nullptr;
};

ReaderChoice ReaderFor(const char16_t* path) {
  const std::u16string_view name(path);
  if (NamesEncoding(name, u".tessel7"))
    return {std::make_unique<BinaryDeserializer>(), u"the binary reader (chosen for \".tessel7\" in the name)"};
  if (NamesEncoding(name, u".t7"))
    return {std::make_unique<XmlDeserializer>(), u"the XML reader (chosen for \".t7\" in the name)"};
  return {};
}

}  // namespace

bool Movie::Load(const char16_t* path, const char16_t* localeCode, bool librariesOnly) try {
  if (path == nullptr || localeCode == nullptr) return false;
  if (m_pArena == nullptr) m_pArena = SceneArena::Make();
  const SceneArena::Scope intoArena(m_pArena);
  const ostrim::DeferredDelete::Scope scope;  // the scenes' scripts run as they attach
  m_Path = path;
  const ReaderChoice choice = ReaderFor(path);
  if (!choice.reader) {
    const uint32_t attributes = platform::files::GetAttributes(path);
    const bool folder =
        attributes != platform::files::kInvalidAttributes && (attributes & platform::files::kAttributeDirectory) != 0;
    Debug::Trace(u"Movie::Load - no reader for %s: %sthe name holds neither \".tessel7\" (binary) nor \".t7\" "
                 u"(XML), and the search is case-sensitive \n",
                 path, folder ? u"it is a folder; " : u"");
    return false;
  }
  if (!choice.reader->Load(path)) {
    Debug::Trace(u"Movie::Load - %s refused %s \n", choice.description, path);
    return false;
  }
  DeserializerNodePtr root;
  if (!choice.reader->GetChild(kMovie, root)) {
    Debug::Trace(u"Movie::Load - %s found no top-level \"Movie\" element in %s \n", choice.description, path);
    return false;
  }
  m_Locale.Load(root, localeCode, path);
  if (!m_PropertyList.Load(*root, u"Movie")) {
    Debug::Trace(u"Movie::Load - the properties of the \"Movie\" element of %s did not load \n", path);
    return false;
  }
  m_pPlatform = SceneServices::Get().CreatePlatform(m_PlatformName.Get());
  if (m_pPlatform == nullptr) {
    Debug::Trace(u"Movie::Load - no platform is named \"%s\" (the \"Platform\" of %s) \n",
                 m_PlatformName.Get().CStr(), path);
    return false;
  }
  m_pPlatform->RegisterPlugins();
  if (!m_pLibraryManager->Load(root, this)) {
    DeserializerNodePtr libraries;
    if (!root->GetChild(kLibraryManager, libraries))
      Debug::Trace(u"Movie::Load - %s has no \"LibraryManager\" element: a scene file needs one for its own "
                   u"library, even an empty one (<LibraryManager><Library/></LibraryManager>) \n",
                   path);
    else
      Debug::Trace(u"Movie::Load - the \"LibraryManager\" element of %s could not be read \n", path);
    return false;
  }
  if (librariesOnly) return true;

  DeserializerNodeList elements;
  if (!root->GetChildren(kScene, elements)) return false;
  for (DeserializerNodePtr& element : elements) {
    Scene* scene = new (std::nothrow) Scene();
    if (scene == nullptr) return false;
    m_Scenes.push_back(scene);
    scene->Load(element, this);
    // A scene file whose objects the memory ceiling stopped is refused (the trace says why).
    if (!luart::Fits(0)) return false;
    ObjectContext context;
    context.m_pMovie = this;
    scene->OnAttached(context);
  }
  if (!m_Scenes.empty()) m_pActiveScene = m_Scenes.front();
  choice.reader->NoteUnread();
  return true;
} catch (const std::bad_alloc&) {
  NoteOutOfMemory(u"the load of a scene");
  return false;
}

boost::intrusive_ptr<Movie> Movie::LoadLibraries(const Bstrlib::BString& path, const Bstrlib::BString& localeCode) {
  boost::intrusive_ptr<Movie> movie(new Movie());
  movie->Load(path.CStr(), localeCode.CStr(), true);
  return movie;
}

Library* Movie::GetLibrary() { return m_pLibraryManager ? m_pLibraryManager->GetLibrary(this, false) : nullptr; }

bool Movie::Initialize(platform::window::Handle window) {
  m_hWnd = window;
  m_bOwnsDispatcher = true;
  return true;
}

bool Movie::Initialize(platform::window::Handle window, CThreadDispatcher* dispatcher) {
  m_hWnd = window;
  m_pDispatcher = dispatcher;
  m_bOwnsDispatcher = false;
  return true;
}

CThreadDispatcher* Movie::GetDispatcher() {
  if (m_pDispatcher) return m_pDispatcher;
  m_pOwnDispatcher = std::make_unique<CThreadDispatcher>();
  m_pOwnDispatcher->PostedSignal().connect([this] { HandleDispatcherRequest(); });
  m_pDispatcher = m_pOwnDispatcher.get();
  return m_pDispatcher;
}

void Movie::HandleDispatcherRequest() { m_nPostCount.fetch_add(1); }

int Movie::IsUIThread() { return platform::CurrentThreadId() == g_dwThreadId ? 1 : 0; }

bool Movie::LockMutexOpenGL(uint32_t) {
  g_bAllowDeleteTexture = true;
  return true;
}

void Movie::UnlockMutexOpenGL() {}

void Movie::RequestUpdate() {
  if (UpdateRequested()) return;
  m_RootUpdateContext.m_bMoreUpdatesWanted = true;
  if (m_hWnd && !m_bInsideUpdate && m_bRenderEnabled)
    platform::window::Post(m_hWnd, kUpdateRequestMessage, 0, reinterpret_cast<intptr_t>(this));
}

void Movie::UpdateScene() {
  // The scripts of the update, and those the loop runs until the next one, share the frame's time.
  luart::BeginFrame();
  m_bForceFrame = false;
  if (m_nForceFrames > 0) --m_nForceFrames;
  ClearFrameListeners();
  m_RootUpdateContext.BeginPass();
  DeleteQueuedTextures();
  m_bInsideUpdate = true;
  g_bAllowDeleteTexture = true;
  if (m_pActiveScene) m_pActiveScene->Update(m_RootUpdateContext);
  m_bInsideUpdate = false;
  g_bAllowDeleteTexture = false;
}

namespace {

// A frame step's start is a safe point: when the scenes hold more than the memory ceiling, each
// scene's collector runs a full collection and what the scripts let go of is freed at once, so that
// the garbage of the steps before is not held against the calls of this one.
void MakeRoom(const std::vector<MovieClip*>& scenes) {
  if (luart::Fits(0) || ostrim::DeferredDelete::Deferring()) return;
  for (MovieClip* scene : scenes) {
    lua_State* L = scene ? scene->GetLuaState() : nullptr;
    // A finaliser's error is the finaliser's own: it was reported as it ran.
    if (L && luart::Protect(L, [](lua_State* state) { lua_gc(state, LUA_GCCOLLECT, 0); }) != 0) lua_pop(L, 1);
  }
  ostrim::DeferredDelete::Flush();
}

}  // namespace

bool Movie::UpdateAndRender(Stage* stage, RenderContext* context) try {
  MakeRoom(m_Scenes);
  // What the step's scripts delete is freed as it ends, after the drawing.
  const ostrim::DeferredDelete::Scope scope;
  const uint32_t now = platform::TickCount();
  if (m_bForceUpdateEnabled && static_cast<int32_t>(now - m_dwForceUpdateStart) > kForcedUpdateWindowMs)
    m_bForceUpdateEnabled = false;

  // The counter is taken and reset in one step, so a post made meanwhile is never lost; operations
  // beyond the cap stay queued and keep frame steps wanted (see the result below).
  const bool runsDispatcher = m_bOwnsDispatcher && m_pDispatcher;
  if (runsDispatcher) {
    m_nPostCount.exchange(0);
    for (int run = 0; run < kOperationsPerStep && !m_pDispatcher->Empty(); ++run) m_pDispatcher->RunSingleOperation();
  }

  m_FrameAccumulator = m_FrameAccumulator + ostrim::FixedFromFloat(m_FrameClock.GetElapsedTime());

  if (m_FrameAccumulator.raw() >= m_FrameInterval.raw() || m_bForceFrame) {
    UpdateScene();
    if (m_bRenderEnabled) {
      const bool idle = m_nForceFrames <= 0 && !UpdateRequested() && m_nPostCount == 0 && !m_bForceUpdateEnabled;
      if (s_dwTriggerThreshold != 0 && idle) {
        const uint32_t tick = platform::TickCount();
        if (g_LastBufferSync == 0) g_LastBufferSync = tick;
        if (tick - g_LastBufferSync > s_dwTriggerThreshold) {
          TriggerBufferSync();
          g_LastBufferSync = tick;
        }
      }
      Render(stage, context, false);
    } else {
      platform::Sleep(1);
    }
    if (m_FrameInterval.raw() == kNoFrameLimit) {
      m_FrameAccumulator = ostrim::fixed::FromRaw(kNoFrameLimit);
    } else {
      while (m_FrameAccumulator.raw() >= m_FrameInterval.raw())
        m_FrameAccumulator = m_FrameAccumulator - m_FrameInterval;
    }
  } else if (m_bForceUpdateEnabled) {
    UpdateScene();
    DeleteQueuedTextures();
  } else {
    if (runsDispatcher) DeleteQueuedTextures();
    platform::Sleep(1);
  }

  SceneServices::Get().ResetRenderState();
  return m_nForceFrames > 0 || UpdateRequested() || m_nPostCount != 0 || m_bForceUpdateEnabled ||
         (runsDispatcher && !m_pDispatcher->Empty());
} catch (const std::bad_alloc&) {
  // The step is over: what it left half done starts again with the next one.
  m_bInsideUpdate = false;
  g_bAllowDeleteTexture = false;
  SceneServices::Get().SetRendering(false);
  SceneServices::Get().ResetRenderState();
  NoteOutOfMemory(u"a frame step");
  return true;
}

bool Movie::Render(Stage* stage, RenderContext* context, bool) {
  if (!m_bRenderEnabled) {
    m_bFrameRendered = true;
    return true;
  }
  if (!context) {
    Debug::AssertFailure(u"pRenderContext != 0", kSourceFile, 499);
    return false;
  }
  if (!stage) {
    Debug::AssertFailure(u"pStage != 0", kSourceFile, __LINE__);
    return false;
  }
  stage->BeginScene(context);
  SceneServices& services = SceneServices::Get();
  services.SetRendering(true);
  if (m_pActiveScene) m_pActiveScene->Render(context);
  services.SetRendering(false);

  const int screenWidth = platform::process::GetMetric(platform::process::kScreenWidth);
  if (screenWidth == context->GetWidth()) {
    stage->EndScene();
  } else {
    // The screen is turning: the surface no longer matches it, so this frame is not presented.
    m_nForceFrames = 0;
    UpdateReset();
    const int visibleHeight = platform::process::GetMetric(platform::process::kScreenHeight) -
                              BarHeight(u"HHTaskBar") - kMissingBarHeight;
    Debug::Trace(u"orvantamain - [Rotation] Skip eglSwapbuffer. (%d,%d)-(%d,%d) - (%d)\n", context->GetWidth(),
                 context->GetHeight(), screenWidth, visibleHeight, static_cast<int>(platform::TickCount()));
  }
  m_bFrameRendered = true;
  return true;
}

void Movie::UpdateReset() {
  m_FrameClock.GetElapsedTime();
  m_FrameAccumulator = ostrim::fixed();
  m_bForceFrame = true;
}

void Movie::ForceUpdateEnable(bool on) {
  m_bForceUpdateEnabled = on;
  m_dwForceUpdateStart = platform::TickCount();
}

bool Movie::OnIdleProcessing() {
  LuaStatePool* pool = LuaStatePool::Instance();
  if (pool->Size() >= LuaStatePool::kIdleFillLimit) return false;
  lua_State* state = LuaStatePool::CreateState();
  if (!state) {
    Debug::AssertFailure(u"pState != 0", u".\\src\\luastatepool", 62);
    return false;
  }
  pool->Add(state);
  return pool->Size() < LuaStatePool::kIdleFillLimit;
}

void Movie::NoteOutOfMemory(const char16_t* entry) {
  Debug::Trace(u"Not enough memory for %s: it was given up\n", entry);
  ProblemTally::Note(ProblemTally::kRefusedForMemory, entry);
}

namespace {

// Room in the queue for `more` names beyond those queued and reserved, grown as push_back grows it.
// g_csLocker held.
void MakeDeletionRoom(size_t more) {
  const size_t wanted = Movie::g_FreeTexture.size() + Movie::g_ReservedDeletions + more;
  if (Movie::g_FreeTexture.capacity() < wanted)
    Movie::g_FreeTexture.reserve(std::max(wanted, 2 * Movie::g_FreeTexture.capacity()));
}

}  // namespace

void Movie::DeleteTexture(uint32_t name) {
  std::lock_guard<std::mutex> lock(g_csLocker);
  MakeDeletionRoom(1);
  g_FreeTexture.push_back(name);
}

void Movie::ReserveTextureDeletion() {
  std::lock_guard<std::mutex> lock(g_csLocker);
  MakeDeletionRoom(1);
  ++g_ReservedDeletions;
}

void Movie::DeleteReservedTexture(uint32_t name) noexcept {
  std::lock_guard<std::mutex> lock(g_csLocker);
  --g_ReservedDeletions;
  if (name != 0) g_FreeTexture.push_back(name);  // into the room reserved: no allocation
}

size_t Movie::DeleteQueuedTextures(size_t maxCount) {
  std::lock_guard<std::mutex> lock(g_csLocker);
  size_t deleted = 0;
  while (deleted < maxCount && !g_FreeTexture.empty()) {
    const uint32_t name = g_FreeTexture.back();
    g_FreeTexture.pop_back();
    SceneServices::Get().DeleteTexture(name);
    ++deleted;
  }
  return deleted;
}

void Movie::TriggerBufferSync() {}

bool Movie::Add(std::list<Node*>& list, Node* node, int line) {
  if (node == nullptr) {
    Debug::AssertFailure(u"pNode != NULL", kSourceFile, line);
    return false;
  }
  // A node is listed by one movie at a time.
  if (Movie* other = node->GetListingMovie(); other != nullptr && other != this) other->ForgetListener(node);
  list.push_front(node);
  node->SetListingMovie(this);
  return true;
}

void Movie::Remove(std::list<Node*>& list, Node* node, int line) {
  if (node == nullptr) {
    Debug::AssertFailure(u"pNode != NULL", kSourceFile, line);
    return;
  }
  auto found = std::find(list.begin(), list.end(), node);
  if (found != list.end()) list.erase(found);
  if (!IsListed(node) && node->GetListingMovie() == this) node->SetListingMovie(nullptr);
}

bool Movie::IsListed(Node* node) const {
  for (const std::list<Node*>* list : {&m_HighestPriorityListeners, &m_MouseListeners, &m_SwipeListeners,
                                       &m_GestureListeners, &m_AutoTestObjects})
    if (std::find(list->begin(), list->end(), node) != list->end()) return true;
  return false;
}

void Movie::ForgetListener(Node* node) {
  for (std::list<Node*>* list : {&m_HighestPriorityListeners, &m_MouseListeners, &m_SwipeListeners,
                                 &m_GestureListeners, &m_AutoTestObjects})
    list->remove(node);
  if (node != nullptr && node->GetListingMovie() == this) node->SetListingMovie(nullptr);
}

void Movie::ClearFrameListeners() {
  std::list<Node*> dropped;
  for (std::list<Node*>* list : {&m_MouseListeners, &m_SwipeListeners, &m_GestureListeners})
    dropped.splice(dropped.end(), *list);
  for (Node* node : dropped)
    if (!IsListed(node) && node->GetListingMovie() == this) node->SetListingMovie(nullptr);
}

void Movie::AddHighestPriorityMouseListener(Node* node) { Add(m_HighestPriorityListeners, node, 612); }
void Movie::RemoveHighestPriorityMouseListener(Node* node) { Remove(m_HighestPriorityListeners, node, 619); }
void Movie::AddGestureListener(Node* node) { Add(m_GestureListeners, node, 634); }
void Movie::RemoveGestureListener(Node* node) { Remove(m_GestureListeners, node, 643); }
void Movie::AddMouseListener(Node* node) { Add(m_MouseListeners, node, 657); }
void Movie::RemoveMouseListener(Node* node) { Remove(m_MouseListeners, node, 664); }
void Movie::AddSwipeListener(Node* node) { Add(m_SwipeListeners, node, 677); }
void Movie::RemoveSwipeListener(Node* node) { Remove(m_SwipeListeners, node, 684); }

void Movie::AddAutoTestObjList(Node* node) {
  if (node == nullptr) {
    Debug::AssertFailure(u"pNode != NULL", kSourceFile, 731);
    return;
  }
  if (!IsAutoTestEnable()) return;
  if (std::find(m_AutoTestObjects.begin(), m_AutoTestObjects.end(), node) == m_AutoTestObjects.end())
    Add(m_AutoTestObjects, node, 731);
}

void Movie::RemoveAutoTestObjList(Node* node) { Remove(m_AutoTestObjects, node, 755); }

void Movie::ClearAutoTestObjList() {
  if (!IsAutoTestEnable()) return;
  std::list<Node*> dropped;
  dropped.swap(m_AutoTestObjects);
  for (Node* node : dropped)
    if (!IsListed(node) && node->GetListingMovie() == this) node->SetListingMovie(nullptr);
}

template <class Visit>
bool Movie::OfferEach(const std::list<Node*>& list, Visit offer) const {
  // The copy holds the nodes weakly: a slot run for an earlier node may detach or delete a later
  // one, and what it deletes may be freed before the walk reaches it.
  std::vector<ostrim::WeakLink<Node>> nodes;
  nodes.reserve(list.size());
  for (Node* node : list) nodes.emplace_back(node);
  for (const ostrim::WeakLink<Node>& link : nodes) {
    Node* node = link.get();
    if (node == nullptr || node->GetMovie() != this) continue;
    if (offer(node)) return true;
  }
  return false;
}

bool Movie::ProcessMouseEvent(MouseEvent::Value message, int x, int y) try {
  if (message != MouseEvent::Move && message != MouseEvent::ButtonDown && message != MouseEvent::ButtonUp)
    return false;
  const ostrim::DeferredDelete::Scope scope;
  LockMutexOpenGL(0xFFFFFFFF);
  m_Mouse.x = x;
  m_Mouse.y = y;
  const Point point{x, y};
  const MousePoint mousePoint{x, y};
  bool handled = false;
  if (message == MouseEvent::Move) {
    m_Mouse.onMove.Fire(0, mousePoint);
    const auto move = [&point](Node* node) {
      node->ProcessMouseMove(MouseButton::None, point);
      return false;
    };
    OfferEach(m_HighestPriorityListeners, move);
    OfferEach(m_MouseListeners, move);
  } else {
    const bool down = message == MouseEvent::ButtonDown;
    (down ? m_Mouse.onDown : m_Mouse.onUp).Fire(down ? 1 : 2, mousePoint);
    const MouseButtonEvent::Value event = down ? MouseButtonEvent::Down : MouseButtonEvent::Up;
    OfferEach(m_HighestPriorityListeners, [&](Node* node) {
      node->ProcessMouseButton(event, MouseButton::Left, point);
      return false;
    });
    handled = OfferEach(m_MouseListeners,
                        [&](Node* node) { return node->ProcessMouseButton(event, MouseButton::Left, point); });
  }
  UnlockMutexOpenGL();
  return handled;
} catch (const std::bad_alloc&) {
  NoteOutOfMemory(u"a tap or a move");
  return false;
}

bool Movie::ProcessKeyEvent(KeyboardEvent::Value event, uint32_t code, bool repeat) try {
  const ostrim::DeferredDelete::Scope scope;
  LockMutexOpenGL(0xFFFFFFFF);
  Key key(static_cast<int32_t>(code));
  key.Repeat = repeat;
  if (event == KeyboardEvent::Down)
    m_Keyboard.onKeyDown.Fire(key);
  else if (event == KeyboardEvent::Up)
    m_Keyboard.onKeyUp.Fire(key);
  bool handled = false;
  // Read after the keyboard's slots, which may have moved the focus.
  if (SceneGraphObject* focused = m_Selection.GetFocus()) {
    if (focused->CalculateImmediateVisibility()) {
      handled = focused->ProcessKey(event, key);
    } else {
      if (focused->HasFocus()) focused->NotifyFocusLost();
      m_Selection.Forget(focused);
    }
  }
  UnlockMutexOpenGL();
  return handled;
} catch (const std::bad_alloc&) {
  NoteOutOfMemory(u"a key");
  return false;
}

bool Movie::ProcessSwipeCompleteEvent(unsigned value, int x, int y) try {
  const ostrim::DeferredDelete::Scope scope;
  LockMutexOpenGL(0xFFFFFFFF);
  Key key(static_cast<int32_t>(value));
  m_Mouse.x = x;
  m_Mouse.y = y;
  const Point point{x, y};
  m_Mouse.onUp.Fire(1, MousePoint{x, y});
  bool handled = false;
  OfferEach(m_SwipeListeners, [&](Node* node) {
    handled = node->ProcessSwipeComplete(key, point) || handled;
    return false;
  });
  UnlockMutexOpenGL();
  return handled;
} catch (const std::bad_alloc&) {
  NoteOutOfMemory(u"a swipe");
  return false;
}

bool Movie::ProcessQuenroGesture(platform::window::Handle window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) try {
  const ostrim::DeferredDelete::Scope scope;
  LockMutexOpenGL(0xFFFFFFFF);
  bool handled = false;
  OfferEach(m_GestureListeners, [&](Node* node) {
    handled = node->ProcessQuenroGesture(window, message, wParam, lParam);
    return false;
  });
  UnlockMutexOpenGL();
  return handled;
} catch (const std::bad_alloc&) {
  NoteOutOfMemory(u"a gesture");
  return false;
}

Node* Movie::FindAutoTestObject(const Bstrlib::BString& name) const {
  for (Node* node : m_AutoTestObjects)
    if (node->GetInstanceName() == name) return node;
  return nullptr;
}

Bstrlib::BString Movie::GetObjList() {
  std::u16string names;
  for (Node* node : m_AutoTestObjects) {
    if (!names.empty()) names += u' ';
    names += node->GetInstanceName().CStr();
  }
  return Bstrlib::BString(names.c_str());
}

Bstrlib::BString Movie::GetObjRect(const Bstrlib::BString& name) {
  Node* node = FindAutoTestObject(name);
  return node != nullptr ? node->GetScreenCoordinateForAutoTest() : Bstrlib::BString();
}

Bstrlib::BString Movie::GetObjVisible(const Bstrlib::BString& name) {
  Node* node = FindAutoTestObject(name);
  return Bstrlib::BString(node != nullptr && node->GetVisible() ? u"1" : u"0");
}

Bstrlib::BString Movie::GetObjAttribute(const Bstrlib::BString& name) {
  return Bstrlib::BString(FindAutoTestObject(name) != nullptr ? u"Node" : u"unknow");
}

Bstrlib::BString Movie::GetObjOpacity(const Bstrlib::BString& name) {
  Node* node = FindAutoTestObject(name);
  if (node == nullptr) return Bstrlib::BString(u"unknow");
  return Bstrlib::BString(platform::FormatString(u"%d", node->GetOpacity().Get().ToInt()).c_str());
}

int Movie::GetListViewFirstVisibleIndex(const Bstrlib::BString& name) {
  Node* node = FindAutoTestObject(name);
  return node != nullptr ? node->GetFirstVisibleIndex() : -1;
}

int Movie::GetListViewTotalVisibleCount(const Bstrlib::BString& name) {
  Node* node = FindAutoTestObject(name);
  return node != nullptr ? node->GetTotalVisibleCount() : -1;
}

namespace {

// A whole number as "%ld" reads it: blanks, a sign and at least one digit, whatever follows; -1
// when there is none. Saturated to the range of an int.
int ParseIndex(const Bstrlib::BString& text) {
  const std::u16string_view view(text.CStr());
  size_t at = 0;
  while (at < view.size() && (view[at] == u' ' || (view[at] >= u'\t' && view[at] <= u'\r'))) ++at;
  bool negative = false;
  if (at < view.size() && (view[at] == u'+' || view[at] == u'-')) negative = view[at++] == u'-';
  const size_t digits = at;
  long long value = 0;
  for (; at < view.size() && view[at] >= u'0' && view[at] <= u'9'; ++at)
    value = std::min<long long>(value * 10 + (view[at] - u'0'), 1LL << 31);
  if (at == digits) return -1;
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void Movie::AppendAutoTestText(const Bstrlib::BString& text) {
  m_AutoTestBuffer.push_back(text);
  m_AutoTestUnits += static_cast<size_t>(text.length());
  while (m_AutoTestBuffer.size() > 1 && m_AutoTestUnits > kAutoTestTextLimit) {
    m_AutoTestUnits -= static_cast<size_t>(m_AutoTestBuffer.front().length());
    m_AutoTestBuffer.pop_front();
  }
}

Bstrlib::BString Movie::DumpListViewItemAttribute(const Bstrlib::BString& name, const Bstrlib::BString& indexText) {
  m_AutoTestBuffer.clear();
  m_AutoTestUnits = 0;
  const int index = ParseIndex(indexText);
  platform::DebugOutput(platform::FormatString(u"[AutoTest] index = %d\n", index));
  const Bstrlib::BString notListView(u"Obj is not ListViewBase");
  if (index < 0) return notListView;
  for (Node* node : m_AutoTestObjects) {
    if (!(node->GetInstanceName() == name) || !node->TypeOf(u"ListViewBase")) continue;
    return Bstrlib::BString(node->DumpData(static_cast<unsigned>(index))
                                ? u"Obj is ListViewBase and dump result success."
                                : u"Obj is ListViewBase and dump result fail !!!");
  }
  return notListView;
}

Bstrlib::BString Movie::GetListViewItemAttribute() {
  std::u16string text;
  for (const Bstrlib::BString& part : m_AutoTestBuffer) text += part.CStr();
  return Bstrlib::BString(text.c_str());
}

void intrusive_ptr_add_ref(Movie* movie) { movie->AddRef(); }
void intrusive_ptr_release(Movie* movie) { ostrim::ReleaseRefCountedScriptObject(movie); }

}  // namespace tessel7
