// CListViewScrollPhysics.cpp - the gesture of a finger on a list: the sample history and its
// small-step filter, the behaviour step, the flick test and the velocity; or, with the scroll
// library, its instance fed and heard.
#include "tessel7/lists/CListViewScrollPhysics.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/debug.h"
#include "platform/process.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/IQuenroScroll.h"
#include "tessel7/foundation/QuenroScrollWrap.h"
#include "tessel7/foundation/ThreadDispatcher.h"
#include "tessel7/lists/ILayout.h"
#include "tessel7/scene/WMMessage.h"

namespace tessel7 {

SwigTypeInfo* CListViewScrollPhysics::s_pvSwigType = nullptr;

namespace {

// The limits the library gets for a list without a layout: a long content, scrolled to its middle.
constexpr int32_t kFreeContent = 10000000;
constexpr int32_t kFreeViewport = 500;
constexpr int32_t kFreePosition = 5000000;

// The handle that decimal text names; null for text that is not an unsigned decimal number.
platform::window::Handle ParseHandle(const Bstrlib::BString& text) {
  const int length = text.length();
  if (length == 0) return nullptr;
  uintptr_t value = 0;
  for (int i = 0; i < length; ++i) {
    const char16_t unit = text.charAt(i);
    if (unit < u'0' || unit > u'9') return nullptr;
    const uintptr_t digit = unit - u'0';
    if (value > (std::numeric_limits<uintptr_t>::max() - digit) / 10) return nullptr;
    value = value * 10 + digit;
  }
  return reinterpret_cast<platform::window::Handle>(value);
}

// The path the finger went in y over the samples [first, last].
int64_t Path(const std::deque<CListViewScrollPhysics::Sample>& samples, size_t first, size_t last) {
  int64_t path = 0;
  for (size_t i = first; i < last; ++i) path += std::llabs(static_cast<int64_t>(samples[i].y) - samples[i + 1].y);
  return path;
}

// A speed over a time; a zero time leaves the path as it is.
double Speed(int64_t path, uint32_t milliseconds) {
  return milliseconds ? static_cast<double>(path) / milliseconds : static_cast<double>(path);
}

// Positions past any screen (a script may send any int) are held where the difference of two of
// them still fits an int.
constexpr int kFarthest = 1 << 24;
int Bounded(int coordinate) { return std::clamp(coordinate, -kFarthest, kFarthest); }

}  // namespace

CListViewScrollPhysics::CListViewScrollPhysics() { ChooseScreenDefaults(); }

CListViewScrollPhysics::CListViewScrollPhysics(const Bstrlib::BString* windowName, ILayout* layout) {
  ChooseScreenDefaults();
  // A null name names no window.
  const platform::window::Handle window = windowName ? ParseHandle(*windowName) : nullptr;
  if (!window || !platform::window::IsWindow(window)) {
    platform::DebugOutput(u"[CListViewScrollPhysics] HWND is invalid!\r\n");
    return;
  }
  m_Layout = ostrim::WeakLink<ILayout>(layout);
  if (!LibraryInUse()) return;
  IQuenroScroll* instance = nullptr;
  if (QuenroScrollWrap::Instance()->CreateQuenroScrollInstance(&instance) < 0 || !instance) {
    platform::DebugOutput(u"[CListViewScrollPhysics] CreateQuenroScrollInstance failed!\r\n");
    return;
  }
  m_Instance = instance;
  m_Instance->RegisterCallback(&CListViewScrollPhysics::Notified, this);
  if (layout) {
    m_Instance->SetLimits(layout->GetAllItemsHeight(), layout->GetViewportHeight(), 0);
    layout->SetScrollInstance(m_Instance, window);
  } else {
    m_Instance->SetLimits(kFreeContent, kFreeViewport, kFreePosition);
  }
}

CListViewScrollPhysics::~CListViewScrollPhysics() {
  if (!m_Instance) return;
  // The layout, which the physics uses while it lives, must not keep driving a released instance.
  if (ILayout* layout = m_Layout.get(); layout && layout->GetScrollInstance() == m_Instance)
    layout->SetScrollInstance(nullptr, nullptr);
  QuenroScrollWrap::Instance()->DestroyQuenroScrollInstance(m_Instance);
  // The released instance calls back no more; a handling posted for it must not reach this object.
  std::lock_guard<std::mutex> guard(m_QueueLock);
  if (m_QueueDispatcher && CThreadDispatcher::GetDispatcherForThreadNoThrow(ThreadID_UI) == m_QueueDispatcher)
    m_QueueDispatcher->CancelOperation(m_QueueOperation);
}

void CListViewScrollPhysics::ChooseScreenDefaults() {
  const int larger = std::max(platform::process::GetMetric(platform::process::kScreenWidth),
                              platform::process::GetMetric(platform::process::kScreenHeight));
  const bool small = larger == 320;
  m_DistanceToPan = small ? 17 : 42;
  m_VelocityFactor = small ? 1.0f : 2.0f;
  m_MaxVelocity = small ? 1.6f : 3.0f;
  m_MinVelocity = small ? 0.8f : 1.0f;
  m_FlickRange = small ? 40 : 100;
}

bool CListViewScrollPhysics::LibraryInUse() { return QuenroScrollWrap::Instance()->IsApplyQuenroScroll(); }

// ---- the finger -------------------------------------------------------------------------------

void CListViewScrollPhysics::MouseButtonDown(int x, int y) {
  if (LibraryInUse()) {
    if (m_Instance) m_Instance->ButtonDown({x, y});
    return;
  }
  m_PanHistory.clear();
  m_Velocity = 0;
  m_FlickDirection = 2;
  m_nPanIndex = 0;
  m_MoveDirection = -1;
  m_SmallMoveCount = 0;
  m_Released = false;
  m_PanDistance = 0;
  m_MinY = INT_MAX;
  m_MaxY = INT_MIN;
  const Sample press{Bounded(x), Bounded(y), platform::window::MessageTime()};
  m_LastSample = press;
  m_DownSample = press;
  AddSample(press);
  // A finger that lands on a flicking list catches it and pans it.
  m_FlickInterrupted = m_CurrentBehavior == kFlicking;
  m_CurrentBehavior = m_FlickInterrupted ? kPanning : kPressed;
}

void CListViewScrollPhysics::MouseMove(int x, int y) {
  if (LibraryInUse()) {
    if (m_Instance) m_Instance->Move({x, y});
    return;
  }
  AddSample({Bounded(x), Bounded(y), platform::window::MessageTime()});
}

void CListViewScrollPhysics::MouseButtonUp(int x, int y) {
  if (LibraryInUse()) {
    if (m_Instance) m_Instance->ButtonUp({x, y});
    return;
  }
  AddSample({Bounded(x), Bounded(y), platform::window::MessageTime()});
  m_Released = true;
  UpdateBehavior();
}

void CListViewScrollPhysics::DropOldest() {
  m_PanHistory.pop_front();
  m_nPanIndex = std::max(0, m_nPanIndex - 1);
}

void CListViewScrollPhysics::AddSample(const Sample& sample) {
  // Only vertical movement counts: a sample at the newest one's height adds nothing.
  if (!m_PanHistory.empty() && sample.y == m_PanHistory.back().y) return;
  if (sample.y < m_MinY || m_MinY == -1) m_MinY = sample.y;
  if (sample.y > m_MaxY || m_MaxY == -1) m_MaxY = sample.y;
  m_PanHistory.push_back(sample);
  if (m_PanHistory.size() > kHistory) DropOldest();
  if (m_PanHistory.size() > 1) m_PanDistance = std::abs(m_DownSample.y - sample.y);
  if (m_CurrentBehavior == kPanning) {
    // Slow panning: steps under 10 pixels count only from the fourth in one direction on.
    constexpr int kSmallStep = 10;
    constexpr int kSmallStepsReported = 4;
    const int step = sample.y - m_LastSample.y;
    if (std::abs(step) < kSmallStep) {
      const int direction = step < 0 ? 1 : 0;
      if (direction != m_MoveDirection) {
        m_SmallMoveCount = 0;
        m_MoveDirection = direction;
        return;
      }
      ++m_SmallMoveCount;
      m_LastSample = sample;
      if (m_SmallMoveCount < kSmallStepsReported) return;
    }
  }
  UpdateBehavior();
  m_LastSample = sample;
}

void CListViewScrollPhysics::UpdateBehavior() {
  if (LibraryInUse() || m_PanHistory.empty()) return;
  const uint32_t held = platform::window::MessageTime() - m_PanHistory.front().tick;
  const int previous = m_CurrentBehavior;
  int next = previous;
  switch (previous) {
    case kPressed:
      if (!m_Released) {
        if (m_PanDistance > m_DistanceToPan)
          next = kPanning;
        else if (held > static_cast<uint32_t>(std::max(m_InitTimePeriod, 0)))
          next = kHeld;
      } else if (m_PanDistance < m_DistanceToPan) {
        // A quick tap is announced as held for an instant, then as tapped.
        m_CurrentBehavior = kHeld;
        Fire();
        next = kTapped;
      } else {
        next = FlickTest() ? kFlicking : kIdle;
      }
      break;
    case kHeld:
      if (!m_Released) {
        if (m_PanDistance > m_DistanceToPan) next = kPanning;
      } else if (m_PanDistance <= m_DistanceToPan) {
        next = kTapped;
      } else {
        next = FlickTest() ? kFlicking : kTapped;
      }
      break;
    case kPanning:
      if (m_Released) next = FlickTest() ? kFlicking : kPanEnded;
      break;
    default:
      break;
  }
  m_CurrentBehavior = next;
  if (next == previous && next != kPanning) return;
  if (next >= kHeld && next <= kPanEnded) {
    Fire();
  } else if (next == kFlicking) {
    ComputeVelocity();
    Fire();
  }
}

bool CListViewScrollPhysics::IsFlick() {
  if (LibraryInUse()) return m_Instance && m_Instance->IsScrolling();
  return FlickTest();
}

bool CListViewScrollPhysics::FlickTest() {
  constexpr double kMinSpeed = 0.4;  // pixels per millisecond
  if (static_cast<int64_t>(m_MaxY) - m_MinY <= m_FlickRange && m_PanHistory.size() == kHistory) return false;
  // The press itself does not count.
  if (m_PanHistory.size() > 2) DropOldest();
  const size_t n = m_PanHistory.size();
  if (n < 2) return false;
  const auto& samples = m_PanHistory;
  const uint32_t span = samples[n - 1].tick - samples[0].tick;
  if (span <= 2) return false;
  if (Speed(Path(samples, 0, n - 1), span) < kMinSpeed) return false;
  if (n <= 4) return true;
  // The finger must not have slowed down too much in the second half.
  const size_t half = n / 2;
  const double first = Speed(Path(samples, 0, half), samples[half].tick - samples[0].tick);
  const double second = Speed(Path(samples, half, n - 1), samples[n - 1].tick - samples[half].tick);
  if (first == 0) return false;
  const bool down = samples[n - 1].y > samples[n - 2].y;
  return second / first > (down ? m_FlickDownThreshold : m_FlickUpThreshold);
}

void CListViewScrollPhysics::ComputeVelocity() {
  if (m_PanHistory.empty()) {
    m_Velocity = 0;
    m_FlickDirection = 2;
    return;
  }
  const Sample& oldest = m_PanHistory.front();
  const Sample& newest = m_PanHistory.back();
  float velocity;
  if (newest.tick == oldest.tick) {
    if (m_PanHistory.size() < 2) {
      m_Velocity = 0;
      m_FlickDirection = 2;
      return;
    }
    velocity = m_MaxVelocity;
  } else {
    const double path = static_cast<double>(Path(m_PanHistory, 0, m_PanHistory.size() - 1));
    velocity = static_cast<float>(m_VelocityFactor * path / (newest.tick - oldest.tick));
  }
  velocity = std::min(velocity, m_MaxVelocity);
  if (velocity != 0 && velocity < m_MinVelocity) velocity = m_MinVelocity;
  // Up the screen is positive.
  m_Velocity = newest.y > oldest.y ? -velocity : velocity;
}

int CListViewScrollPhysics::GetMovement() {
  if (LibraryInUse()) return m_Movement;
  const int size = static_cast<int>(m_PanHistory.size());
  if (size < 2) return 0;
  if (!(m_nPanIndex >= 0 && m_nPanIndex < size)) {
    Debug::AssertFailure(u"m_nPanIndex >= 0 && m_nPanIndex < size", u".\\src\\ListViewScrollPhysics", 719);
    return 0;
  }
  const int movement = m_PanHistory[static_cast<size_t>(m_nPanIndex)].y - m_PanHistory.back().y;
  m_nPanIndex = size - 1;
  return movement;
}

// ---- the library ------------------------------------------------------------------------------

void CListViewScrollPhysics::StopFlick() {
  if (!LibraryInUse() || !m_Instance) return;
  m_Instance->Start(0);
  QuenroScrollPoint ignored{0, 0};
  m_Instance->GetNewPosition(&ignored);
}

void CListViewScrollPhysics::SetHScroll(int mode) {
  if (!LibraryInUse() || !m_Instance) return;
  m_HScrollMode = mode;
  m_Instance->SetHorizontal(Horizontal());
}

bool CListViewScrollPhysics::OnQuenroGesture(const WMMessage& message) {
  if (!m_Instance) return false;
  if (Horizontal()) m_Instance->SetHorizontal(true);
  return m_Instance->HandleMessage(message.hWnd, message.msg, message.wParam, message.lParam) >= 0;
}

void CListViewScrollPhysics::Notified(int32_t type, int32_t kind, int32_t a, int32_t b, void* context) {
  auto* physics = static_cast<CListViewScrollPhysics*>(context);
  if (!physics) return;
  {
    std::lock_guard<std::mutex> guard(physics->m_QueueLock);
    physics->m_Queued.push_back({type, kind, a, b});
    if (platform::CurrentThreadId() != physics->m_UIThread) {
      physics->PostHandling();
      return;
    }
  }
  physics->HandleQueued();
}

void CListViewScrollPhysics::PostHandling() {
  if (m_HandlingPosted) return;
  CThreadDispatcher* dispatcher = CThreadDispatcher::GetDispatcherForThreadNoThrow(ThreadID_UI);
  if (!dispatcher) {
    // Kept for the next notification that arrives on the UI thread.
    if (!m_NoDispatcherTraced)
      Debug::Trace(u"[CListViewScrollPhysics] a notification from another thread waits: no UI dispatcher\n");
    m_NoDispatcherTraced = true;
    return;
  }
  if (dispatcher != m_QueueDispatcher) {
    m_QueueDispatcher = dispatcher;
    m_QueueOperation = dispatcher->GetNextID();
  }
  m_HandlingPosted = true;
  dispatcher->Post(m_QueueOperation, &CListViewScrollPhysics::HandleQueued, this);
}

void CListViewScrollPhysics::HandleQueued() {
  if (m_Handling) return;
  m_Handling = true;
  for (;;) {
    Notification next;
    {
      std::lock_guard<std::mutex> guard(m_QueueLock);
      m_HandlingPosted = false;
      if (m_Queued.empty()) break;
      next = m_Queued.front();
      m_Queued.pop_front();
    }
    Handle(next);
  }
  m_Handling = false;
}

void CListViewScrollPhysics::Handle(const Notification& notification) {
  if (!m_Instance) return;
  m_Movement = m_HScrollMode == 1 ? notification.a : m_HScrollMode == 3 ? -notification.a : notification.b;
  // The library's gestures, from held to flicking; anything else ends the gesture.
  const int behavior = notification.type >= 0 && notification.type <= 4 ? kHeld + notification.type : kIdle;
  OnLibraryGesture(notification.kind, behavior);
}

void CListViewScrollPhysics::OnLibraryGesture(int32_t kind, int behavior) {
  m_Velocity = m_Instance->GetSpeed();
  const int previous = m_CurrentBehavior;
  m_CurrentBehavior = behavior;
  if (behavior == previous && behavior != kPanning) return;
  switch (behavior) {
    case kHeld:
    case kTapped:
    case kPanning:
      Fire();
      break;
    case kPanEnded: {
      Fire();
      ILayout* layout = m_Layout.get();  // a handler of the event may have replaced it
      if (!layout) break;
      const int64_t landing = static_cast<int64_t>(layout->GetScrollPos()) + m_Movement;
      const int64_t end = static_cast<int64_t>(layout->GetAllItemsHeight()) - layout->GetViewportHeight();
      if (landing >= 0 && landing <= end) break;
      // Let go beyond an end: sent back.
      m_CurrentBehavior = kFlicking;
      Rebound(kind);
      break;
    }
    case kFlicking:
      Rebound(kind);
      break;
    default:
      break;
  }
}

void CListViewScrollPhysics::Rebound(int32_t kind) {
  ILayout* layout = m_Layout.get();
  if (!layout) {
    m_Instance->SetLimits(kFreeContent, kFreeViewport, kFreePosition);
    m_Instance->Start(m_Instance->GetSpeed());
    Fire();
    return;
  }
  const int32_t content = layout->GetAllItemsHeight();
  const int32_t viewport = layout->GetViewportHeight();
  const int32_t position = layout->GetScrollPos();
  if (!Horizontal()) {
    m_Instance->SetLimits(content, viewport, position);
    m_Instance->Start(m_Instance->GetSpeed());
    Fire();
    return;
  }
  m_Instance->SetHorizontal(false);
  m_Instance->SetLimits(content, viewport, position);
  m_Instance->SetHorizontal(true);
  float speed = m_Instance->GetSpeed();
  if ((kind == 4 && m_HScrollMode == 1) || (kind == 3 && m_HScrollMode == 3)) speed = -speed;
  if (kind != 3 && kind != 4) speed = 0;
  m_Instance->SetHorizontal(false);
  m_Instance->Start(speed);
  Fire();
}

}  // namespace tessel7
