// window_layout.cpp - what native windows inside the scene need of the window manager: sibling
// order, the show states, moving with ordering, screen coordinates, re-parenting, the foreground
// window, the caret, the erase part of a paint request and key presses for the focused window.
#include <algorithm>
#include <utility>

#include "platform/window.h"
#include "window_state.h"

namespace platform::window {
namespace {

using detail::State;
using detail::WindowData;

// Puts the window at its place among its siblings (see SetPosition).
void Order(State& state, Handle window, Handle insertAfter) {
  WindowData* data = state.Find(window);
  WindowData* parent = data ? state.Find(data->parent) : nullptr;
  // Order is kept only among children of a parent, so a top-level window is left alone. The caller
  // must hold the lock.
  if (!parent || insertAfter == kNoTopMost) return;
  auto& siblings = parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  if (insertAfter == kBottom) {
    siblings.insert(siblings.begin(), window);
    return;
  }
  // The list runs from bottom to top, so inserting before `insertAfter` puts the window directly
  // beneath it. From A, B, C, placing C after B gives A, C, B. A handle that isn't a sibling puts
  // the window on top.
  auto below = std::find(siblings.begin(), siblings.end(), insertAfter);
  if (insertAfter == kTop || insertAfter == kTopMost || below == siblings.end())
    siblings.push_back(window);
  else
    siblings.insert(below, window);
}

// The offset of the window's client space on the screen.
bool ClientOrigin(State& state, Handle window, Point* origin) {
  const WindowData* data = state.Find(window);
  if (!data) return false;
  *origin = {};
  // Each rectangle is relative to its parent, so the offsets add up along the chain: a child at
  // (10, 20) in a window at (100, 50) has its origin at (110, 70).
  for (; data; data = state.Find(data->parent)) {
    origin->x += data->rect.left;
    origin->y += data->rect.top;
  }
  return true;
}

// Moves the point by the window's client origin, forwards (1) or back (-1).
bool ShiftByClientOrigin(Handle window, Point* point, int32_t sign) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  Point origin;
  if (!point || !ClientOrigin(state, window, &origin)) return false;
  point->x += sign * origin.x;
  point->y += sign * origin.y;
  return true;
}

}  // namespace

bool ShowWindow(Handle window, int command) {
  if (command == kShow || command == kShowNormal) {
    State& state = State::Get();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.Find(window)) return false;
    // The lock ends with this block, as Show takes it again. Commands other than these two leave
    // the sibling order unchanged.
    Order(state, window, kTop);
  }
  return Show(window, command != kHide);
}

bool SetPosition(Handle window, Handle insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint32_t flags) {
  Rect rect;
  if (!GetRect(window, &rect)) return false;
  // A kept position or size is filled in from the current rectangle, because Move always sets
  // both.
  if (flags & kNoMove) x = rect.left, y = rect.top;
  if (flags & kNoSize) width = rect.Width(), height = rect.Height();
  if (!(flags & kNoZOrder)) {
    State& state = State::Get();
    std::lock_guard<std::mutex> guard(state.lock);
    Order(state, window, insertAfter);
  }
  if ((flags & (kNoMove | kNoSize)) != (kNoMove | kNoSize)) Move(window, x, y, width, height);
  if (flags & kShowFlag) Show(window, true);
  // Comes after the show step, so hiding wins when both flags are given.
  if (flags & kHideFlag) Show(window, false);
  return true;
}

std::vector<Handle> Children(Handle window) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const WindowData* data = state.Find(window);
  // A copy, so callers can walk it without the lock while the list changes.
  return data ? data->children : std::vector<Handle>();
}

Handle ChildAt(Handle window, Point point) {
  const std::vector<Handle> children = Children(window);
  // Walks backwards because the last child is on top and should be hit first. The right and bottom
  // edges are outside: a child spanning 0 to 10 contains 9 but not 10.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Rect rect;
    const bool shown = (GetLong(*it, kLongStyle) & kStyleVisible) != 0;
    if (!shown || !GetRect(*it, &rect)) continue;
    if (point.x < rect.left || point.x >= rect.right || point.y < rect.top || point.y >= rect.bottom) continue;
    // The point is made relative to the child before descending, so the deepest visible window
    // under it is returned.
    const Handle deeper = ChildAt(*it, {point.x - rect.left, point.y - rect.top});
    return deeper ? deeper : *it;
  }
  return nullptr;
}

bool GetScreenRect(Handle window, Rect* rect) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const WindowData* data = state.Find(window);
  if (!data || !rect) return false;
  Point origin;
  // The rectangle is relative to the parent, so the parent's origin is added, not the window's
  // own. A top-level rectangle is already in screen coordinates.
  if (data->parent) ClientOrigin(state, data->parent, &origin);
  *rect = {data->rect.left + origin.x, data->rect.top + origin.y, data->rect.right + origin.x,
           data->rect.bottom + origin.y};
  return true;
}

bool ClientToScreen(Handle window, Point* point) { return ShiftByClientOrigin(window, point, 1); }

bool ScreenToClient(Handle window, Point* point) { return ShiftByClientOrigin(window, point, -1); }

Handle SetParent(Handle window, Handle parent) {
  State& state = State::Get();
  Handle old;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    WindowData* data = state.Find(window);
    // A window can't go under itself or its own descendant: the parent chain would become a ring,
    // and walks such as ClientOrigin would never end. Null is returned for a refusal and also when
    // the window had no parent before.
    if (!data || (parent && (!state.Find(parent) || state.IsSelfOrDescendant(parent, window)))) return nullptr;
    old = data->parent;
    if (WindowData* oldParent = state.Find(old)) {
      auto& siblings = oldParent->children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    // The rectangle keeps its numbers, which from now on count from the new parent's origin.
    data->parent = parent;
    if (WindowData* newParent = state.Find(parent)) newParent->children.push_back(window);
  }
  detail::ShareWindow(window);  // a top-level window is found by other processes, a child is not
  return old;
}

bool SetForeground(Handle window) {
  State& state = State::Get();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    // Null is accepted and means that no window is in front.
    if (!window || state.Find(window)) {
      state.foreground = window;
      return true;
    }
  }
  // Reached with the lock released, since LookupShared takes it.
  if (!detail::LookupShared(window)) return false;
  std::lock_guard<std::mutex> guard(state.lock);
  state.foreground = window;
  return true;
}

Handle GetForeground() {
  State& state = State::Get();
  Handle foreground;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    foreground = state.foreground;
    if (!state.FindRemote(foreground)) return foreground;
  }
  // Another process's window stays in front only while it is there.
  return detail::LookupShared(foreground) ? foreground : nullptr;
}

bool BringToFront(Handle window) {
  if (!window || !IsWindow(window)) return false;
  if (detail::LookupShared(window)) {
    // Its own process shows it and gives it the focus; here it becomes the window in front.
    return detail::DeliverShared(window, detail::Request::kBringToFront, 0, 0, 0) && SetForeground(window);
  }
  // Shown before it gets the focus, so its kSetFocus comes when it is already visible.
  Show(window, true);
  SetFocus(window);
  return SetForeground(window);
}

bool ShowCaret(Handle window) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  WindowData* data = state.Find(window);
  if (!data) return false;
  // Hides are counted, so after two hides one show still leaves the caret hidden. Extra shows stop
  // at 0 and aren't saved up against a later hide.
  data->caretHides = std::max(0, data->caretHides - 1);
  return true;
}

bool HideCaret(Handle window) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  WindowData* data = state.Find(window);
  if (!data) return false;
  ++data->caretHides;
  return true;
}

bool IsCaretShown(Handle window) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const WindowData* data = state.Find(window);
  return data && data->caretHides == 0;
}

bool TakeEraseRequest(Handle window) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  WindowData* data = state.Find(window);
  // Reading takes the request away: a second call gives false until Invalidate asks for an erase
  // again.
  return data && std::exchange(data->needsErase, false);
}

bool KeyEvent(uint8_t virtualKey, uint32_t flags) {
  const Handle focus = GetFocus();
  // The key is posted, not sent, so it waits in the queue. Without a focused window nothing is
  // posted and the result is false.
  return focus && Post(focus, (flags & kKeyEventUp) ? msg::kKeyUp : msg::kKeyDown, virtualKey, 0);
}

}  // namespace platform::window
