// ScenePlayer.cpp - loading a scene into a movie with a headless stage, and stepping its frames.
#include "support/ScenePlayer.h"

#include <lua.hpp>

#include "platform/process.h"
#include "platform/thread.h"
#include "support/MessagePump.h"
#include "support/NativeHost.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/ThreadDispatcher.h"
#include "tessel7/render/GLESStage.h"
#include "tessel7/scene/KeyboardEvent.h"
#include "tessel7/scene/MouseEvent.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"

namespace t7test {
namespace {

// Plays a scene file in a real movie on a hidden window, under a clock the test moves.
// Construction takes over two process-wide settings, the UI thread id and the screen size, and
// destruction gives them back. Load replaces the current movie, registers its dispatcher for the
// UI thread and then makes the stage; script, frame and input calls all go through that movie, so
// they need a Load that succeeded.
constexpr char16_t kWindowClass[] = u"t7test.ScenePlayer";

// The movie's window answers its edit boxes as the host's does, so their text changes reach them.
intptr_t WindowProcedure(platform::window::Handle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (intptr_t result = 0; ForwardToControl(message, wParam, lParam, result)) return result;
  return platform::window::DefaultProcedure(hwnd, message, wParam, lParam);
}

}  // namespace

ScenePlayer::ScenePlayer(int32_t width, int32_t height) {
  m_previousUiThread = tessel7::Movie::g_dwThreadId;
  tessel7::Movie::g_dwThreadId = platform::CurrentThreadId();
  m_previousScreen = {platform::process::GetMetric(platform::process::kScreenWidth),
                      platform::process::GetMetric(platform::process::kScreenHeight)};
  platform::process::SetScreenSize(width, height);
  // A function-local static, so the class is registered once per process however many players are
  // made.
  static const bool registered = platform::window::RegisterClass({kWindowClass, &WindowProcedure, 0});
  (void)registered;
  m_window = platform::window::Create(kWindowClass, u"scene", 0, 0, 0, width, height, nullptr, nullptr);
  m_context.GetSurfaceRect()->width = width;
  m_context.GetSurfaceRect()->height = height;
}

ScenePlayer::~ScenePlayer() {
  Unload();
  platform::window::Destroy(m_window);
  platform::process::SetScreenSize(m_previousScreen.first, m_previousScreen.second);
  tessel7::Movie::g_dwThreadId = m_previousUiThread;
}

bool ScenePlayer::Load(const SceneWriter& scene, bool binary) {
  // The old movie goes before the scene file it may have been loaded from is overwritten.
  Unload();
  if (binary)
    m_root.Write("Apps/main.tessel7", scene.Binary());
  else
    m_root.Write("Apps/main.t7", scene.Xml());
  return Load(binary ? u"\\Apps\\main.tessel7" : u"\\Apps\\main.t7");
}

bool ScenePlayer::Load(const std::u16string& scene) {
  Unload();
  m_movie = std::make_unique<tessel7::Movie>();
  m_movie->Initialize(m_window);
  CThreadDispatcher::RegisterDispatcher(ThreadID_UI, m_movie->GetDispatcher());
  // On failure the movie stays in place without a stage; the next Load or Unload removes it.
  if (!m_movie->Load(scene.c_str(), u"en-us", false) || !m_movie->GetActiveScene()) return false;
  m_stage = std::make_unique<tessel7::GLESStage>();
  return m_stage->Initialize(m_window, false);
}

void ScenePlayer::Unload() {
  if (!m_movie) return;
  // The dispatcher belongs to the movie, so it has to be unregistered while the movie still
  // exists. Resetting the movie can queue deletions, hence the flush after it.
  CThreadDispatcher::UnregisterDispatcher(ThreadID_UI, m_movie->GetDispatcher());
  m_movie.reset();
  ostrim::DeferredDelete::Flush();
  m_stage.reset();
  while (tessel7::Movie::DeleteQueuedTextures() != 0) {
  }
}

lua_State* ScenePlayer::L() const { return m_movie->GetActiveScene()->GetLuaState(); }

std::string ScenePlayer::Run(const std::string& code) const {
  lua_State* L = this->L();
  if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
    // lua_tostring gives null when the error value is neither a string nor a number, such as a
    // table. The text is copied before the pop, because Lua may free it once it leaves the stack.
    std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error without a message)";
    lua_pop(L, 1);
    ostrim::DeferredDelete::Flush();
    return message;
  }
  ostrim::DeferredDelete::Flush();  // as the host frees what a call deleted once it returns
  return "";
}

void ScenePlayer::Frames(int count, uint32_t ms) {
  for (int i = 0; i < count; ++i) {
    // Step and total are equal, so the clock moves in one jump with a pump before and after it:
    // Frames(3, 34) makes three jumps, 102 ms in all. With ms 0 the clock stands still, but
    // pending messages are still delivered.
    AdvanceWhilePumping(m_clock, ms, ms);
    m_movie->UpdateAndRender(m_stage.get(), &m_context);
  }
}

void ScenePlayer::Pointer(uint32_t message, int x, int y) {
  m_movie->ProcessMouseEvent(static_cast<tessel7::MouseEvent::Value>(message), x, y);
}

void ScenePlayer::Key(uint32_t code) {
  m_movie->ProcessKeyEvent(tessel7::KeyboardEvent::Down, code, false);
  m_movie->ProcessKeyEvent(tessel7::KeyboardEvent::Up, code, false);
}

}  // namespace t7test
