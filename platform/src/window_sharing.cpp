// window_sharing.cpp - the window manager's side of sharing windows with the other processes of the
// device root: publishing this process's top-level windows in the shared table as they change, and
// finding, asking about and posting to the windows of other processes (see WindowDirectory.h).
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
              data->className, data->text};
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

bool DeliverShared(Handle window, Request request, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const auto remote = Remote(window);
  return remote && WindowDirectory::Lookup(remote->table, remote->process, remote->handle) &&
         WindowDirectory::Deliver(remote->process, remote->handle, request, message, wParam, lParam);
}

}  // namespace platform::window::detail
