// window_sharing.cpp - the window manager's side of sharing windows with the other processes of the
// device root: publishing this process's top-level windows in the shared table as they change, and
// finding, asking about and posting to the windows of other processes (see WindowDirectory.h).
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/text.h"
#include "window_state.h"

namespace platform::window::detail {

void ShareWindow(Handle window) {
  State& state = State::Get();
  SharedWindow shared;
  std::string table;
  bool publish;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    WindowData* data = state.Find(window);
    if (!data) return;
    publish = !data->parent && !data->destroying;
    if (publish && data->sharedIn.empty()) data->sharedIn = WindowDirectory::CurrentTable();
    table = publish ? data->sharedIn : std::exchange(data->sharedIn, std::string());
    shared = {WindowDirectory::Self(), reinterpret_cast<uintptr_t>(window), (data->style & kStyleVisible) != 0,
              data->className, data->text, {}};
  }
  if (table.empty()) return;
  if (publish)
    WindowDirectory::Publish(table, shared);
  else
    WindowDirectory::Withdraw(table, shared.handle);
}

void Unshare(const std::vector<std::pair<Handle, std::string>>& windows) {
  for (const auto& [window, table] : windows)
    if (!table.empty()) WindowDirectory::Withdraw(table, reinterpret_cast<uintptr_t>(window));
}

Handle FindShared(std::u16string_view className, std::u16string_view text) {
  const std::string table = WindowDirectory::CurrentTable();
  for (const SharedWindow& window : WindowDirectory::Others(table)) {
    if (!className.empty() && !EqualsNoCase(window.className, className)) continue;
    if (!text.empty() && !EqualsNoCase(window.text, text)) continue;
    State& state = State::Get();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.RemoteHandle(table, window);
  }
  return nullptr;
}

namespace {

std::optional<RemoteWindow> Remote(Handle window) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const RemoteWindow* remote = state.FindRemote(window);
  return remote ? std::optional<RemoteWindow>(*remote) : std::nullopt;
}

}  // namespace

std::optional<SharedWindow> LookupShared(Handle window) {
  const auto remote = Remote(window);
  return remote ? WindowDirectory::Lookup(remote->table, remote->process, remote->handle) : std::nullopt;
}

bool CrossesProcesses(uint32_t message) {
  if (message >= msg::kUser) return message != kBringToFrontRequest;
  switch (message) {
    case msg::kMove:
    case msg::kSize:
    case msg::kClose:
    case msg::kShowWindow:
    case msg::kKeyDown:
    case msg::kKeyUp:
    case msg::kChar:
    case msg::kCommand:
    case msg::kMouseMove:
    case msg::kLButtonDown:
    case msg::kLButtonUp:
    case msg::kHotKey:
      return true;
    default:
      return false;  // kSetText, kGetText, kCreate, kTimer and the rest carry addresses or are the system's own
  }
}

bool DeliverShared(Handle window, Request request, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (request == Request::kPost && !CrossesProcesses(message)) return false;
  const auto remote = Remote(window);
  if (!remote) return false;
  const auto shared = WindowDirectory::Lookup(remote->table, remote->process, remote->handle);
  return shared && WindowDirectory::Deliver(remote->table, *shared, request, message, wParam, lParam);
}

void ReceiveShared(const std::string& table, uint64_t handle, Request request, uint32_t message, uintptr_t wParam,
                   intptr_t lParam) {
  if (request == Request::kBringToFront)
    message = kBringToFrontRequest, wParam = 0, lParam = 0;
  else if (request != Request::kPost || !CrossesProcesses(message))
    return;
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const Handle window = reinterpret_cast<Handle>(static_cast<uintptr_t>(handle));
  const WindowData* data = state.Find(window);
  // Only to a window this process published in the sender's table, so never to handle 0, a child
  // window or another process's window known here.
  if (!data || data->parent || data->destroying || data->sharedIn.empty() || data->sharedIn != table) return;
  ThreadQueue* queue = state.QueueOf(data->owner);
  if (!queue || queue->posted.size() >= kMostPendingFromOthers) return;
  Enqueue(state, *queue, {window, message, wParam, lParam, TickCount()});
}

}  // namespace platform::window::detail
