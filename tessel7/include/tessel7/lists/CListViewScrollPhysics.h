// CListViewScrollPhysics.h - turns the finger on a list into a gesture: press, hold, tap, pan, the
// end of a pan, or a flick with a velocity. Scripts feed it a list's mouse events (screen
// coordinates), hear OnGestureNotify and read the behaviour, the movement and the velocity to scroll
// the list. Only vertical movement counts.
//
// When the scroll library is in use (QuenroScrollWrap), the object made for a window makes one
// instance of the library for its list, hands it the raw input, stores it in the layout and turns
// its notifications into the same behaviours; a list let go beyond an end is sent back. Otherwise
// the engine's own detection runs over a history of at most 10 samples, each stamped with the time
// of the window message being handled (platform::window::MessageTime: when the finger was there, not
// when a busy machine got round to it; outside a message, the clock's tick). UI thread only: the thread
// that makes the object. The library may call back on a thread of its own; such notifications are
// queued and handled on the UI thread, through its registered dispatcher, in the order they came.
#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/thread.h"
#include "platform/window.h"
#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Lifetime.h"
#include "tessel7/foundation/Point.h"
#include "tessel7/lists/ListEvents.h"

class CThreadDispatcher;
struct IQuenroScroll;
struct SwigTypeInfo;

namespace tessel7 {

class ILayout;
struct WMMessage;

class TESSEL7_API CListViewScrollPhysics {
 public:
  // The values of CurrentBehavior.
  enum Behavior : int {
    kIdle = 0,      // let go after panning without a flick
    kPressed = 1,
    kHeld = 2,      // pressed for a while without panning; announced for an instant on a quick tap
    kTapped = 3,    // let go without panning
    kPanning = 4,
    kPanEnded = 5,  // let go after panning, without a flick
    kFlicking = 6,  // with Velocity set
  };

  struct Sample {
    int x = 0;
    int y = 0;
    uint32_t tick = 0;
  };

  // No library instance.
  CListViewScrollPhysics();
  // For the window whose handle `windowName` gives as decimal text (null, text that is no number,
  // or no window: "HWND is invalid!" and no instance) and the list's layout (may be null; not owned).
  explicit CListViewScrollPhysics(const Bstrlib::BString* windowName, ILayout* layout = nullptr);
  // Releases the library instance through the library, after taking it out of the layout; queued
  // notifications are dropped unhandled.
  ~CListViewScrollPhysics();
  CListViewScrollPhysics(const CListViewScrollPhysics&) = delete;
  CListViewScrollPhysics& operator=(const CListViewScrollPhysics&) = delete;

  void MouseButtonDown(int x, int y);
  void MouseMove(int x, int y);
  void MouseButtonUp(int x, int y);
  void UpdateBehavior();
  // With the library: whether its instance moves. Otherwise the flick test over the history, which
  // drops the press from it.
  bool IsFlick();
  // The pan since the last call, positive when the finger moved up.
  int GetMovement();
  // Stops the library's motion.
  void StopFlick();
  // The library's horizontal mode (1 and 3 scroll horizontally, 3 reversed).
  void SetHScroll(int mode);
  // Hands a gesture message to the library's instance; true when it handled it.
  bool OnQuenroGesture(const WMMessage& message);

  int GetCurrentBehavior() const { return m_CurrentBehavior; }
  void SetCurrentBehavior(int behavior) { m_CurrentBehavior = behavior; }
  float GetVelocity() const { return m_Velocity; }
  float GetVelocityFactor() const { return m_VelocityFactor; }
  void SetVelocityFactor(float factor) { m_VelocityFactor = factor; }
  int GetDistanceToPan() const { return m_DistanceToPan; }
  void SetDistanceToPan(int distance) { m_DistanceToPan = distance; }
  float GetFlickUpThreshold() const { return m_FlickUpThreshold; }
  void SetFlickUpThreshold(float threshold) { m_FlickUpThreshold = threshold; }
  float GetFlickDownThreshold() const { return m_FlickDownThreshold; }
  void SetFlickDownThreshold(float threshold) { m_FlickDownThreshold = threshold; }
  int GetInitTimePeriod() const { return m_InitTimePeriod; }
  void SetInitTimePeriod(int period) { m_InitTimePeriod = period; }
  int GetFlickDirection() const { return m_FlickDirection; }
  Point GetLastPosition() const { return Point{m_LastSample.x, m_LastSample.y}; }

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

  ostrim::NotifyEvent OnGestureNotify;
  IQuenroScroll* m_Instance = nullptr;
  ostrim::WeakLink<ILayout> m_Layout;  // not owned: its list view deletes it when it drops it
  bool m_FlickInterrupted = false;
  bool m_Released = true;
  std::deque<Sample> m_PanHistory;
  int m_CurrentBehavior = kIdle;
  int m_FlickDirection = 2;
  int m_Movement = 0;
  float m_Velocity = 0;
  int m_MinY = INT_MAX;
  int m_MaxY = INT_MIN;
  Sample m_LastSample;
  Sample m_DownSample;
  int m_nPanIndex = 0;
  int m_PanDistance = 0;
  int m_MoveDirection = -1;
  int m_SmallMoveCount = 0;
  int m_InitTimePeriod = 100;
  int m_DistanceToPan = 42;
  float m_VelocityFactor = 2.0f;
  float m_MaxVelocity = 3.0f;
  float m_MinVelocity = 1.0f;
  float m_FlickUpThreshold = 0.4f;
  float m_FlickDownThreshold = 0.4f;
  int m_FlickRange = 100;
  int m_HScrollMode = 0;

 private:
  static constexpr size_t kHistory = 10;

  // The values that depend on the screen's larger side.
  void ChooseScreenDefaults();
  static bool LibraryInUse();
  bool Horizontal() const { return m_HScrollMode == 1 || m_HScrollMode == 3; }
  void AddSample(const Sample& sample);
  void DropOldest();
  bool FlickTest();
  void ComputeVelocity();
  void Fire() { OnGestureNotify.Fire(); }
  // One notification of the library, as it called back.
  struct Notification {
    int32_t type, kind, a, b;
  };

  static void Notified(int32_t type, int32_t kind, int32_t a, int32_t b, void* context);
  // Handles the queued notifications in order (UI thread); one arriving meanwhile waits its turn.
  void HandleQueued();
  // Posts HandleQueued to the UI thread's dispatcher unless one is waiting there; with m_QueueLock.
  void PostHandling();
  void Handle(const Notification& notification);
  void OnLibraryGesture(int32_t kind, int behavior);
  // Sends a list let go after a pan (or flicked) on with the library's own speed.
  void Rebound(int32_t kind);

  const uint32_t m_UIThread = platform::CurrentThreadId();
  std::mutex m_QueueLock;  // guards the members down to m_NoDispatcherTraced
  std::deque<Notification> m_Queued;
  CThreadDispatcher* m_QueueDispatcher = nullptr;  // where the posted handling goes
  unsigned m_QueueOperation = 0;                    // its operation ID there, cancelled on destruction
  bool m_HandlingPosted = false;                    // a handling waits in the dispatcher
  bool m_NoDispatcherTraced = false;
  bool m_Handling = false;  // UI thread only
};

}  // namespace tessel7
