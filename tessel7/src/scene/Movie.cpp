// Movie.cpp - the movie's construction and settings, its frame step, and the texture-deletion queue.
#include "tessel7/Movie.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>

#include <GLES/gl.h>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "tessel7/BinaryDeserializer.h"
#include "tessel7/CGLESStateMachine.h"
#include "tessel7/Debug.h"
#include "tessel7/LibraryManager.h"
#include "tessel7/LuaStatePool.h"
#include "tessel7/MovieClip.h"
#include "tessel7/NameHash.h"
#include "tessel7/Platform.h"
#include "tessel7/PlatformPlugin.h"
#include "tessel7/RegistryReaders.h"
#include "tessel7/RenderContext.h"
#include "tessel7/ResourceCache.h"
#include "tessel7/Scene.h"
#include "tessel7/Stage.h"
#include "tessel7/XmlDeserializer.h"

namespace tessel7 {

// The queue and its lock are made before, and destroyed after, every ordinary static of the
// library: a texture released by another static's destructor at unload still finds them.
std::atomic<uint32_t> Movie::g_dwThreadId{0};
std::mutex Movie::g_csLocker __attribute__((init_priority(200)));
std::vector<uint32_t> Movie::g_FreeTexture __attribute__((init_priority(200)));
std::atomic<bool> Movie::g_bAllowDeleteTexture{false};
int32_t Movie::s_nFrameInterval = -1;
uint32_t Movie::s_dwTriggerThreshold = 0;

namespace {

constexpr char16_t kSettingsKey[] = u"Software\\Quenro\\Orvanta";
constexpr char16_t kSourceFile[] = u".\\src\\Movie";
constexpr int32_t kThirtyFramesPerSecond = 2184;
constexpr int32_t kForcedUpdateWindowMs = 1000;
// The height the rotation trace assumes for a bar that can't be measured.
constexpr int32_t kMissingBarHeight = 52;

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
  m_PropertyList.Add(NameHash(u"Platform"), &m_PlatformName);
  m_PropertyList.Add(NameHash(u"Dimensions"), &m_Dimensions);
  m_RootUpdateContext.m_bMoreUpdatesWanted = true;
  uint32_t expected = 0;
  g_dwThreadId.compare_exchange_strong(expected, platform::CurrentThreadId());
  m_dwForceUpdateStart = platform::TickCount();
  m_FrameClock.Start();
  if (s_nFrameInterval == -1) s_nFrameInterval = ReadFrameInterval();
  m_FrameInterval = ostrim::fixed::FromRaw(s_nFrameInterval);
  if (s_dwTriggerThreshold == 0) {
    uint32_t threshold = 0;
    if (ReadRegistryDword(platform::registry::kLocalMachine, kSettingsKey, u"TriggerThreshold", &threshold) ==
        kRegistryRead)
      s_dwTriggerThreshold = threshold;
  }
}

Movie::~Movie() {
  m_pActiveScene = nullptr;
  std::vector<MovieClip*> scenes;
  scenes.swap(m_Scenes);
  for (MovieClip* scene : scenes) delete scene;
  delete m_pPlatform;
  m_pPlatform = nullptr;
  ResourceCache::Instance().GarbageCollect();
  m_pOwnDispatcher.reset();
  DeleteQueuedTextures(2 * kTextureDeletesPerStep);
}

namespace {

constexpr uint32_t kMovie = NameHash(u"Movie");
constexpr uint32_t kScene = NameHash(u"Scene");

// Whether the path holds the text at a position after its first character (a case-sensitive search).
bool NamesEncoding(const std::u16string_view path, const std::u16string_view marker) {
  const size_t at = path.find(marker);
  return at != std::u16string_view::npos && at > 0;
}

// The reader of the file's encoding, chosen by its name; null for a name of neither.
std::unique_ptr<IDeserializer> ReaderFor(const char16_t* path) {
  const std::u16string_view name(path);
  if (NamesEncoding(name, u".tessel7")) return std::make_unique<BinaryDeserializer>();
  if (NamesEncoding(name, u".t7")) return std::make_unique<XmlDeserializer>();
  return nullptr;
}

// The platform the movie names, made by the first plug-in that knows the name.
Platform* CreatePlatform(const Bstrlib::BString& name) {
  std::vector<std::unique_ptr<PlatformPlugin>> plugins;
  if (PlatformPlugin* builtIn = new (std::nothrow) PlatformPlugin())
    plugins.emplace_back(builtIn);
  else
    Debug::AssertFailure(u"false", u"include\\PlatformPlugin", 54);
  Platform* platform = nullptr;
  for (const auto& plugin : plugins)
    if (plugin->Create(name, &platform)) break;
  return platform;
}

}  // namespace

bool Movie::Load(const char16_t* path, const char16_t* localeCode, bool librariesOnly) {
  if (path == nullptr || localeCode == nullptr) return false;
  m_Path = path;
  const std::unique_ptr<IDeserializer> reader = ReaderFor(path);
  if (!reader || !reader->Load(path)) return false;
  DeserializerNodePtr root;
  if (!reader->GetChild(kMovie, root)) return false;
  m_Locale.Load(root, localeCode, path);
  if (!m_PropertyList.Load(*root)) return false;
  m_pPlatform = CreatePlatform(m_PlatformName.Get());
  if (m_pPlatform == nullptr) return false;
  m_pPlatform->RegisterPlugins();
  if (!m_pLibraryManager->Load(root, this)) return false;
  if (librariesOnly) return true;

  DeserializerNodeList elements;
  if (!root->GetChildren(kScene, elements)) return false;
  for (DeserializerNodePtr& element : elements) {
    Scene* scene = new (std::nothrow) Scene();
    if (scene == nullptr) return false;
    m_Scenes.push_back(scene);
    scene->Load(element, this);
    ObjectContext context;
    context.m_pMovie = this;
    scene->OnAttached(context);
  }
  if (!m_Scenes.empty()) m_pActiveScene = m_Scenes.front();
  return true;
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
  m_bForceFrame = false;
  if (m_nForceFrames > 0) --m_nForceFrames;
  m_RootUpdateContext.BeginPass();
  DeleteQueuedTextures();
  m_bInsideUpdate = true;
  g_bAllowDeleteTexture = true;
  if (m_pActiveScene) m_pActiveScene->Update(m_RootUpdateContext);
  m_bInsideUpdate = false;
  g_bAllowDeleteTexture = false;
}

bool Movie::UpdateAndRender(Stage* stage, RenderContext* context) {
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

  CGLESStateMachine::Instance().Reset();
  return m_nForceFrames > 0 || UpdateRequested() || m_nPostCount != 0 || m_bForceUpdateEnabled ||
         (runsDispatcher && !m_pDispatcher->Empty());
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
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  cache.SetRendering(true);
  if (m_pActiveScene) m_pActiveScene->Render(context);
  cache.SetRendering(false);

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

void Movie::DeleteTexture(uint32_t name) {
  std::lock_guard<std::mutex> lock(g_csLocker);
  g_FreeTexture.push_back(name);
}

size_t Movie::DeleteQueuedTextures(size_t maxCount) {
  std::lock_guard<std::mutex> lock(g_csLocker);
  size_t deleted = 0;
  while (deleted < maxCount && !g_FreeTexture.empty()) {
    GLuint name = g_FreeTexture.back();
    g_FreeTexture.pop_back();
    glDeleteTextures(1, &name);
    ++deleted;
  }
  return deleted;
}

void Movie::TriggerBufferSync() {}

namespace {

bool CheckNode(Node* node, int line) {
  if (node != nullptr) return true;
  Debug::AssertFailure(u"pNode != NULL", u".\\src\\Movie", line);
  return false;
}

void RemoveFirst(std::list<Node*>& list, Node* node) {
  auto found = std::find(list.begin(), list.end(), node);
  if (found != list.end()) list.erase(found);
}

}  // namespace

void Movie::AddMouseListener(Node* node) {
  if (CheckNode(node, 657)) m_MouseListeners.push_front(node);
}

void Movie::RemoveMouseListener(Node* node) {
  if (CheckNode(node, 664)) RemoveFirst(m_MouseListeners, node);
}

void Movie::AddSwipeListener(Node* node) {
  if (CheckNode(node, 677)) m_SwipeListeners.push_front(node);
}

void Movie::RemoveSwipeListener(Node* node) {
  if (CheckNode(node, 684)) RemoveFirst(m_SwipeListeners, node);
}

void Movie::AddAutoTestObjList(Node* node) {
  if (!CheckNode(node, 731) || !IsAutoTestEnable()) return;
  if (std::find(m_AutoTestObjects.begin(), m_AutoTestObjects.end(), node) == m_AutoTestObjects.end())
    m_AutoTestObjects.push_front(node);
}

void Movie::RemoveAutoTestObjList(Node* node) {
  if (CheckNode(node, 755)) RemoveFirst(m_AutoTestObjects, node);
}

void intrusive_ptr_add_ref(Movie* movie) { movie->AddRef(); }
void intrusive_ptr_release(Movie* movie) { ostrim::ReleaseRefCountedScriptObject(movie); }

}  // namespace tessel7
