// IQuenroScroll.h - one instance of the optional scroll-physics library, as the lists drive it.
// The library ("QuenroScroll2.dll", loaded by QuenroScrollWrap) makes instances through its create
// entry and releases them through its destroy entry. A list's scroll physics makes one per list,
// forwards the finger to it and hears its gestures through the notification callback; the list's
// layout gives it the limits of the content, starts and stops its motion and follows the positions
// it reports. Positions are whole pixels from the top of the content; speeds are signed, in the
// library's own units (0 stops). The library's physics and units are its own: the engine relies only
// on these operations. UI thread only.
#pragma once

#include <cstdint>

#include "platform/window.h"

struct QuenroScrollPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct IQuenroScroll {
  // A gesture: (type, kind, a, b) as the library numbers them, and the context given on registering.
  using NotifyCallback = void (*)(int32_t type, int32_t kind, int32_t a, int32_t b, void* context);

  // In the order of the library's table of operations.
  virtual void RegisterCallback(NotifyCallback callback, void* context) = 0;
  virtual void ButtonDown(QuenroScrollPoint point) = 0;
  virtual void ButtonUp(QuenroScrollPoint point) = 0;
  virtual void Move(QuenroScrollPoint point) = 0;
  virtual void SetLimits(int32_t contentHeight, int32_t viewportHeight, int32_t position) = 0;
  virtual void Start(float speed) = 0;
  // The position reached; true when it moved since the last report.
  virtual bool GetNewPosition(QuenroScrollPoint* position) = 0;
  virtual float GetSpeed() = 0;
  virtual bool IsScrolling() = 0;
  virtual void GetPosition(QuenroScrollPoint* position) = 0;
  virtual void SetPosition(QuenroScrollPoint position) = 0;
  // A window message for the library's gesture handling; a negative answer: not handled.
  virtual int32_t HandleMessage(platform::window::Handle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam) = 0;
  virtual void SetHorizontal(bool horizontal) = 0;
  // Whether its motion is bouncing back at an end of the range.
  virtual bool IsBouncing() = 0;

 protected:
  // Released only through the library's destroy entry.
  ~IQuenroScroll() = default;
};
