// window.cpp - windows: classes, creation and destruction, procedures and subclassing, per-window
// values, find-by-class, rectangles, visibility, focus, capture, text and the paint requests.
// The queues, posting and timers are in message_queue.cpp.
#include "platform/window.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "platform/gdi.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "window_state.h"

namespace platform::window {
namespace {

using detail::State;
using detail::WindowData;

// Each value is cut to 16 bits before the merge, so a negative low half can't spill its sign bits
// into the high half. For example (-1, 2) gives 0x0002FFFF. Coordinates beyond 16 bits lose their
// upper part: 70000 arrives as 4464.
intptr_t PackPair(int32_t low, int32_t high) {
  return static_cast<intptr_t>(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16);
}

// The procedure of a window that is sent a message (null for no window); the message goes into
// the log when that is on.
Procedure ProcedureFor(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The pointer is copied out under the lock and called by Send after the lock is gone. The mutex
  // isn't recursive, so a procedure run under it would hang on its first call back into these
  // functions.
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const WindowData* data = state.Find(window);
  if (!data) return nullptr;
  if (state.logging) state.log.push_back({window, message, wParam, lParam, false});
  return data->procedure;
}

// The window and its descendants, the window first and each parent before its children.
void CollectTree(State& state, Handle window, std::vector<Handle>* out) {
  // The handle goes in before the lookup, and the recursion appends depth first: A with children B
  // and C, where B has child D, gives A, B, D, C.
  out->push_back(window);
  if (const WindowData* data = state.Find(window)) {
    const std::vector<Handle> children = data->children;
    for (Handle child : children) CollectTree(state, child, out);
  }
}

// Destroys the window and its descendants. kDestroy goes to each in order (to the window itself
// only when `notifyRoot`), then all are forgotten. False when the window is not there or is
// already being destroyed.
bool DestroyTree(Handle window, bool notifyRoot) {
  State& state = State::Get();
  std::vector<Handle> tree;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    WindowData* data = state.Find(window);
    // A window already told is on its way. One whose turn has not come yet (a parent being
    // destroyed destroys it while handling its own kDestroy) goes now, with its descendants.
    if (!data || data->notified) return false;
    CollectTree(state, window, &tree);
    // Descendants already told are left to the call that is destroying them. The root stays, as it
    // was tested just above. Find is used here without a null test, which relies on the child
    // lists naming only windows that are still recorded.
    tree.erase(std::remove_if(tree.begin() + 1, tree.end(), [&](Handle h) { return state.Find(h)->notified; }),
               tree.end());
    // Marking the whole tree before the first message stops Create from adding children to it and
    // Find from returning its windows while the procedures run.
    for (Handle h : tree) state.Find(h)->destroying = true;
    if (!notifyRoot) data->notified = true;
  }
  // The lock is taken anew for each window and dropped before Send. Say the tree is A, B, C and A
  // destroys B while handling its kDestroy: the nested call tells and forgets B, the lookup here
  // then finds nothing, and the loop goes on to C.
  for (size_t i = notifyRoot ? 0 : 1; i < tree.size(); ++i) {
    {
      std::lock_guard<std::mutex> guard(state.lock);
      WindowData* data = state.Find(tree[i]);
      if (!data) continue;  // destroyed meanwhile by a parent's kDestroy
      // Set before the message goes out, so a procedure that calls Destroy on its own window from
      // kDestroy gets false instead of a second kDestroy.
      data->notified = true;
    }
    Send(tree[i], msg::kDestroy, 0, 0);
  }
  // The table names are copied out before Forget drops the windows, so the withdrawal from the
  // shared table can run without the lock.
  std::vector<std::pair<Handle, std::string>> shared;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    for (Handle h : tree)
      if (WindowData* data = state.Find(h); data && !data->sharedIn.empty()) shared.emplace_back(h, data->sharedIn);
    state.Forget(std::unordered_set<Handle>(tree.begin(), tree.end()));
  }
  detail::Unshare(shared);
  return true;
}

}  // namespace

bool RegisterClass(const ClassInfo& info) {
  // A class without a name or a procedure is refused, as is a second one under a name that
  // FindClass already knows; the first registration stays as it was.
  if (info.name.empty() || !info.procedure) return false;
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.FindClass(info.name)) return false;
  state.classes.push_back(info);
  return true;
}

bool GetClassInfo(std::u16string_view name, ClassInfo* info) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const ClassInfo* found = state.FindClass(name);
  // The caller gets a copy, not a pointer into the class list, because later registrations can
  // move that list's storage. A null `info` gives false even for a known class.
  if (!found || !info) return false;
  *info = *found;
  return true;
}

bool UnregisterClass(std::u16string_view name) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const ClassInfo* info = state.FindClass(name);
  if (!info) return false;
  // Windows refer to their class by name and ClassBackground looks it up again later, so a class
  // must outlive its windows.
  for (const auto& [handle, data] : state.windows)
    if (EqualsNoCase(data.className, name)) return false;  // still in use
  // FindClass returns a pointer into the vector; its distance from data() is the index to erase,
  // for example 2 for the third class.
  state.classes.erase(state.classes.begin() + (info - state.classes.data()));
  return true;
}

Handle Create(std::u16string_view className, std::u16string_view text, uint32_t style, int32_t x, int32_t y,
              int32_t width, int32_t height, Handle parent, void* createParam) {
  State& state = State::Get();
  // Negative sizes become 0, so the right and bottom edges never start out left of or above the
  // origin.
  width = std::max(width, 0);
  height = std::max(height, 0);
  Handle window;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    const ClassInfo* info = state.FindClass(className);
    if (!info) return nullptr;
    WindowData* parentData = nullptr;
    // A parent that is being destroyed is refused: its tree has already been collected, so a child
    // added now would be missed and left behind.
    if (parent && (!(parentData = state.Find(parent)) || parentData->destroying)) return nullptr;
    state.OwnQueue();
    window = state.NewHandle();
    WindowData& data = state.windows[reinterpret_cast<uintptr_t>(window)];
    // The name comes from the registration rather than from the argument. The procedure is copied
    // too, so subclassing with SetLong changes this one window and not its class.
    data.className = info->name;
    data.procedure = info->procedure;
    data.style = style;
    data.parent = parent;
    data.text = text;
    data.rect = {x, y, x + width, y + height};
    data.owner = CurrentThreadId();
    data.needsPaint = (style & kStyleVisible) != 0;
    // The end of the child list is the top of the sibling order, so a new child starts above its
    // siblings.
    if (parentData) parentData->children.push_back(window);
  }
  // This lives on the stack, so the pointer in lParam is good only while kCreate is being handled;
  // a procedure must copy what it wants to keep.
  CreateInfo info{createParam, parent, x, y, width, height, style};
  if (Send(window, msg::kCreate, 0, reinterpret_cast<intptr_t>(&info)) == -1) {
    // Refused: it never came to be, so it gets no kDestroy; children it made meanwhile do.
    DestroyTree(window, false);
    return nullptr;
  }
  // Sharing waits until kCreate has accepted the window. A child isn't shared here, since the
  // table holds top-level windows.
  if (!parent) detail::ShareWindow(window);
  // A procedure may destroy its own window during kCreate without returning -1, so the handle is
  // checked once more before it is given out.
  return IsWindow(window) ? window : nullptr;
}

bool Destroy(Handle window) {
  std::vector<Handle> owned;
  {
    State& state = State::Get();
    std::lock_guard<std::mutex> guard(state.lock);
    // The owned windows are gathered first and destroyed after the lock is released, because
    // Destroy takes the lock and removes entries from the map being walked. Each goes through
    // Destroy itself, so windows owned by an owned window go before it.
    for (const auto& [handle, data] : state.windows)
      if (data.ownerWindow == window) owned.push_back(reinterpret_cast<Handle>(handle));
  }
  for (Handle h : owned) Destroy(h);
  return DestroyTree(window, true);
}

Handle Owner(Handle window) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const WindowData* data = state.Find(window);
  // The stored owner is checked again, so a handle whose window has gone is reported as null.
  return data && state.Find(data->ownerWindow) ? data->ownerWindow : nullptr;
}

bool IsWindow(Handle window) {
  State& state = State::Get();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.Find(window)) return true;
  }
  // LookupShared takes the same lock, so it must be called after the block above has released it.
  return detail::LookupShared(window).has_value();
}

uint32_t OwnerThread(Handle window) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const WindowData* data = state.Find(window);
  return data ? data->owner : 0;
}

intptr_t Send(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The procedure runs at once on the calling thread, whichever thread owns the window; nothing is
  // queued. An unknown window gives a null procedure and so the result 0. Callers here must not
  // hold the state lock.
  return CallProcedure(ProcedureFor(window, message, wParam, lParam), window, message, wParam, lParam);
}

void StartMessageLog() {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  state.logging = true;
  state.log.clear();
}

std::vector<LoggedMessage> StopMessageLog() {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  state.logging = false;
  // The exchange hands the entries to the caller and leaves the log empty. Logging is switched off
  // under the same lock, so no entry can slip in between.
  return std::exchange(state.log, {});
}

intptr_t CallProcedure(Procedure procedure, Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // A subclassing procedure can pass a message on through here to the one SetLong returned. That
  // step isn't logged again, as the log is written in ProcedureFor.
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

intptr_t GetLong(Handle window, int index) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const WindowData* data = state.Find(window);
  // An unknown window or index reads as 0, which a caller can't tell from a stored 0.
  if (!data) return 0;
  switch (index) {
    case kLongProcedure:
      return reinterpret_cast<intptr_t>(data->procedure);
    case kLongId:
      return data->id;
    case kLongStyle:
      return data->style;
    case kLongUserData:
      return data->userData;
    default:
      return 0;
  }
}

intptr_t SetLong(Handle window, int index, intptr_t value) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  WindowData* data = state.Find(window);
  if (!data) return 0;
  intptr_t old = 0;
  switch (index) {
    case kLongProcedure:
      if (!value) return 0;  // a window always keeps a procedure
      old = reinterpret_cast<intptr_t>(data->procedure);
      data->procedure = reinterpret_cast<Procedure>(value);
      break;
    case kLongId:
      old = std::exchange(data->id, value);
      break;
    case kLongStyle:
      // This only swaps the bits. Show is the way to change visibility with its message, paint
      // request and shared entry.
      old = std::exchange(data->style, static_cast<uint32_t>(value));
      break;
    case kLongUserData:
      old = std::exchange(data->userData, value);
      break;
    default:
      break;
  }
  return old;
}

namespace {

// The background colour of the window's class; kNoColour when it has none.
uint32_t ClassBackground(Handle window) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const WindowData* data = state.Find(window);
  const ClassInfo* info = data ? state.FindClass(data->className) : nullptr;
  return info ? info->background : kNoColour;
}

// Fills the rectangle of the context with the colour.
void FillWithColour(gdi::Dc dc, const Rect& rect, uint32_t colour) {
  const gdi::Object brush = gdi::CreateSolidBrush(colour);
  gdi::FillRect(dc, rect, brush);
  gdi::DeleteObject(brush);
}

}  // namespace

intptr_t DefaultProcedure(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Entered without the lock. Each case takes it just for its own access, because the helpers,
  // Destroy and ShareWindow lock for themselves.
  State& state = State::Get();
  switch (message) {
    case msg::kEraseBackground: {
      const uint32_t background = ClassBackground(window);
      Rect client;
      // The result tells the sender whether the background was filled: 0 leaves it undone, when
      // the class has no colour, no context came in wParam or the window is gone.
      if (background == kNoColour || !wParam || !GetClientRect(window, &client)) return 0;
      FillWithColour(reinterpret_cast<gdi::Dc>(wParam), client, background);
      return 1;
    }
    case msg::kPaint: {
      const uint32_t background = ClassBackground(window);
      gdi::PaintInfo paint;
      // The colour is tested first, so a paint is begun only when it will also be ended below.
      if (background == kNoColour || !gdi::BeginPaint(window, &paint)) return 0;
      FillWithColour(paint.dc, paint.paint, background);
      gdi::EndPaint(window, paint);
      return 0;
    }
    case msg::kSetText: {
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      {
        std::lock_guard<std::mutex> guard(state.lock);
        WindowData* data = state.Find(window);
        if (!data) return 0;
        data->text.assign(text ? text : u"", Length(text));
      }
      // Publishes the new text for other processes; for a child window ShareWindow has nothing to
      // publish.
      detail::ShareWindow(window);
      return 1;
    }
    case msg::kGetText: {
      auto* buffer = reinterpret_cast<char16_t*>(lParam);
      std::lock_guard<std::mutex> guard(state.lock);
      const WindowData* data = state.Find(window);
      if (!data || !buffer || wParam == 0) return 0;
      // wParam counts the terminator as well, hence one less for the text. With the text "Window"
      // and a buffer of 4, "Win" and the terminator are written and 3 is returned. A size of 0 was
      // turned away above, so the subtraction can't wrap.
      const size_t count = std::min<size_t>(data->text.size(), wParam - 1);
      std::copy_n(data->text.data(), count, buffer);
      buffer[count] = u'\0';
      return static_cast<intptr_t>(count);
    }
    case msg::kGetTextLength: {
      std::lock_guard<std::mutex> guard(state.lock);
      const WindowData* data = state.Find(window);
      return data ? static_cast<intptr_t>(data->text.size()) : 0;
    }
    case msg::kClose:
      // Closing destroys the window unless its procedure handles kClose itself and doesn't pass it
      // on to here.
      Destroy(window);
      return 0;
    default:
      return 0;
  }
}

Handle Find(std::u16string_view className, std::u16string_view text) {
  State& state = State::Get();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    for (const auto& [handle, data] : state.windows) {
      // Only living top-level windows count. An empty class name or text matches everything, so
      // two empty arguments give the first such window in the map's order. Other processes are
      // searched when this one has no match.
      if (data.parent || data.destroying) continue;
      if (!className.empty() && !EqualsNoCase(data.className, className)) continue;
      if (!text.empty() && !EqualsNoCase(data.text, text)) continue;
      return reinterpret_cast<Handle>(handle);
    }
  }
  return detail::FindShared(className, text);
}

Handle Parent(Handle window) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const WindowData* data = state.Find(window);
  return data ? data->parent : nullptr;
}

std::u16string ClassName(Handle window) {
  State& state = State::Get();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (const WindowData* data = state.Find(window)) return data->className;
  }
  const auto shared = detail::LookupShared(window);
  return shared ? shared->className : std::u16string();
}

bool GetRect(Handle window, Rect* rect) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const WindowData* data = state.Find(window);
  if (!data || !rect) return false;
  *rect = data->rect;
  return true;
}

bool GetClientRect(Handle window, Rect* rect) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  const WindowData* data = state.Find(window);
  if (!data || !rect) return false;
  *rect = {0, 0, data->rect.Width(), data->rect.Height()};
  return true;
}

bool Move(Handle window, int32_t x, int32_t y, int32_t width, int32_t height) {
  State& state = State::Get();
  width = std::max(width, 0);
  height = std::max(height, 0);
  bool moved, sized;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    WindowData* data = state.Find(window);
    if (!data) return false;
    // The old rectangle is kept so that each message goes out only for a real change. A 100 by 50
    // window moved from (10, 20) to (30, 20) gets kMove but no kSize.
    const Rect old = data->rect;
    data->rect = {x, y, x + width, y + height};
    moved = old.left != x || old.top != y;
    sized = old.Width() != width || old.Height() != height;
  }
  if (moved) Send(window, msg::kMove, 0, PackPair(x, y));
  if (sized) Send(window, msg::kSize, 0, PackPair(width, height));
  return true;
}

bool Show(Handle window, bool shown) {
  State& state = State::Get();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    const WindowData* data = state.Find(window);
    if (!data) return false;
    // The result is the visibility before the call, as in ShowWindow. With nothing to change, no
    // message is sent and no paint is asked for.
    if (((data->style & kStyleVisible) != 0) == shown) return shown;
  }
  // Sent before the style bit changes, so a procedure that reads the style during kShowWindow
  // still sees the old state.
  Send(window, msg::kShowWindow, shown, 0);
  {
    std::lock_guard<std::mutex> guard(state.lock);
    WindowData* data = state.Find(window);
    // The procedure may have destroyed the window while handling the message, so the earlier
    // pointer can't be reused and the window is looked up again.
    if (!data) return !shown;
    data->style = shown ? data->style | kStyleVisible : data->style & ~kStyleVisible;
    if (shown) {
      data->needsPaint = true;
      // Wakes a thread waiting on the owner's queue so that it notices the new paint request.
      if (detail::ThreadQueue* queue = state.QueueOf(data->owner)) queue->wake.notify_all();
    }
    if (data->parent) return !shown;
  }
  detail::ShareWindow(window);
  return !shown;
}

bool IsVisible(Handle window) {
  State& state = State::Get();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.Find(window)) return state.IsVisible(window);
  }
  const auto shared = detail::LookupShared(window);
  return shared && shared->shown;
}

Handle SetFocus(Handle window) {
  State& state = State::Get();
  Handle old;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (window && !state.Find(window)) return nullptr;
    old = state.focus;
    // Setting the focus where it already is sends no messages. Null is accepted and takes the
    // focus away.
    if (old == window) return old;
    state.focus = window;
  }
  // The new focus is already stored here, so GetFocus called from kKillFocus gives the new window.
  // Each of the two messages carries the other window in wParam.
  if (old) Send(old, msg::kKillFocus, reinterpret_cast<uintptr_t>(window), 0);
  if (window) Send(window, msg::kSetFocus, reinterpret_cast<uintptr_t>(old), 0);
  return old;
}

Handle GetFocus() {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.focus;
}

Handle InputTarget(Handle topLevel, uint32_t message) {
  if (message != msg::kKeyDown && message != msg::kKeyUp && message != msg::kChar) return topLevel;
  const Handle focus = GetFocus();
  if (!focus || focus == topLevel || !IsVisible(focus)) return topLevel;
  // Climbs from the focused window to see whether it lies inside `topLevel`. With an edit field in
  // a panel in a window, the second step reaches the window and the key goes to the field. Focus
  // in another tree leaves the key with `topLevel`.
  for (Handle above = Parent(focus); above; above = Parent(above))
    if (above == topLevel) return focus;
  return topLevel;
}

Handle SetCapture(Handle window) {
  State& state = State::Get();
  Handle old;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (window && !state.Find(window)) return nullptr;
    old = std::exchange(state.capture, window);
  }
  // The loser is told who took the capture; taking it again for the same window sends nothing.
  if (old && old != window) Send(old, msg::kCaptureChanged, 0, reinterpret_cast<intptr_t>(window));
  return old;
}

bool ReleaseCapture() {
  State& state = State::Get();
  Handle old;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    old = std::exchange(state.capture, nullptr);
  }
  if (old) Send(old, msg::kCaptureChanged, 0, 0);
  return true;
}

Handle GetCapture() {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.capture;
}

bool SetText(Handle window, std::u16string_view text) {
  if (!IsWindow(window)) return false;
  // A view need not end in a terminator, but kSetText reads up to one. The copy must live until
  // Send returns.
  const std::u16string terminated(text);
  // A window of another process passes the test above but has no procedure here, so the result is
  // false.
  return Send(window, msg::kSetText, 0, reinterpret_cast<intptr_t>(terminated.c_str())) != 0;
}

std::u16string GetText(Handle window) {
  if (const auto shared = detail::LookupShared(window)) return shared->text;
  // The text is asked for by message, so a procedure may answer with its own instead of the stored
  // one.
  const intptr_t length = Send(window, msg::kGetTextLength, 0, 0);
  if (length <= 0) return {};
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const intptr_t copied = Send(window, msg::kGetText, text.size(), reinterpret_cast<intptr_t>(text.data()));
  // Cuts off the terminator and keeps a procedure's odd answer in range. For a length of 5 the
  // buffer holds 6, kGetText reports 5 and 5 characters remain.
  text.resize(static_cast<size_t>(std::clamp<intptr_t>(copied, 0, length)));
  return text;
}

bool Invalidate(Handle window) { return Invalidate(window, false); }

bool Invalidate(Handle window, bool erase) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.Find(window)) return false;
  // No window clips its children: what they show of it is invalid as well.
  std::vector<Handle> pending{window};
  while (!pending.empty()) {
    WindowData* data = state.Find(pending.back());
    pending.pop_back();
    if (!data) continue;
    data->needsPaint = true;
    // An earlier erase request survives a later call without one; TakeEraseRequest is what clears
    // it.
    data->needsErase = data->needsErase || erase;
    if (detail::ThreadQueue* queue = state.QueueOf(data->owner)) queue->wake.notify_all();
    pending.insert(pending.end(), data->children.begin(), data->children.end());
  }
  return true;
}

bool Validate(Handle window) {
  State& state = State::Get();
  std::lock_guard<std::mutex> guard(state.lock);
  WindowData* data = state.Find(window);
  if (!data) return false;
  // Covers this window alone: its children keep their paint requests, and a pending erase request
  // stays.
  data->needsPaint = false;
  return true;
}

bool Update(Handle window) {
  State& state = State::Get();
  bool paint = false;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    WindowData* data = state.Find(window);
    if (!data) return false;
    // A hidden window keeps its paint request for later, and its children aren't visited.
    if (!state.IsVisible(window)) return true;
    // Cleared before kPaint is sent, so an Invalidate made while painting leaves a fresh request
    // instead of being wiped out afterwards.
    paint = std::exchange(data->needsPaint, false);
  }
  if (paint) Send(window, msg::kPaint, 0, 0);
  // Then the children that wait for a paint, each before its own.
  for (Handle child : Children(window)) Update(child);
  return true;
}

}  // namespace platform::window
