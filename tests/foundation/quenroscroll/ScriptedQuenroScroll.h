// ScriptedQuenroScroll.h - the scroll library's instance as the stand-in library makes it, shared by
// that library and the tests that reach its instances. Every command it is given (callback,
// finger, limits, start, position, message, horizontal switch) is written to `told` in a fixed
// text form (Message gives a window message's). Every answer comes from the members the tests set:
// `positions` is the queue of new positions it reports (one per ask, each counting as a movement;
// with the queue empty it reports `position` unmoved; setting the limits or the position moves it
// there), then `speed`, `scrolling`, `bouncing` and `messageAnswer`. `Notify` calls the registered
// callback at once, on the caller's thread, as the library does on the UI thread;
// `NotifyFromThread` calls it from a thread of the library's own and returns when it has.
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "tessel7/foundation/IQuenroScroll.h"

class ScriptedQuenroScroll final : public IQuenroScroll {
 public:
  void RegisterCallback(NotifyCallback callback, void* context) override {
    m_callback = callback;
    m_context = context;
    told.emplace_back("RegisterCallback");
  }
  void ButtonDown(QuenroScrollPoint point) override { Tell("ButtonDown(%d,%d)", point.x, point.y); }
  void ButtonUp(QuenroScrollPoint point) override { Tell("ButtonUp(%d,%d)", point.x, point.y); }
  void Move(QuenroScrollPoint point) override { Tell("Move(%d,%d)", point.x, point.y); }
  void SetLimits(int32_t contentHeight, int32_t viewportHeight, int32_t at) override {
    position.y = at;
    Tell("SetLimits(%d,%d,%d)", contentHeight, viewportHeight, at);
  }
  void Start(float speed) override { Tell("Start(%g)", static_cast<double>(speed)); }
  bool GetNewPosition(QuenroScrollPoint* reached) override {
    ++newPositionAsks;
    const bool moved = !positions.empty();
    if (moved) {
      position = positions.front();
      positions.pop_front();
    }
    *reached = position;
    return moved;
  }
  float GetSpeed() override { return speed; }
  bool IsScrolling() override { return scrolling; }
  void GetPosition(QuenroScrollPoint* at) override { *at = position; }
  void SetPosition(QuenroScrollPoint at) override {
    position = at;
    Tell("SetPosition(%d,%d)", at.x, at.y);
  }
  int32_t HandleMessage(platform::window::Handle window, uint32_t message, uintptr_t wParam,
                        intptr_t lParam) override {
    told.push_back(Message(window, message, wParam, lParam));
    return messageAnswer;
  }
  void SetHorizontal(bool horizontal) override { Tell("SetHorizontal(%d)", horizontal ? 1 : 0); }
  bool IsBouncing() override { return bouncing; }

  // Calls back as the library does on a gesture; false when no callback is registered.
  bool Notify(int32_t type, int32_t kind, int32_t a, int32_t b) {
    if (!m_callback) return false;
    m_callback(type, kind, a, b, m_context);
    return true;
  }
  bool NotifyFromThread(int32_t type, int32_t kind, int32_t a, int32_t b) {
    bool notified = false;
    std::thread([&] { notified = Notify(type, kind, a, b); }).join();
    return notified;
  }
  // How `told` records a window message.
  static std::string Message(platform::window::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    char text[96];
    std::snprintf(text, sizeof text, "HandleMessage(%p,%u,%lu,%ld)", static_cast<void*>(window), message,
                  static_cast<unsigned long>(wParam), static_cast<long>(lParam));
    return text;
  }
  // The commands given since the last call, which forgets them.
  std::vector<std::string> TakeTold() {
    std::vector<std::string> commands;
    commands.swap(told);
    return commands;
  }

  std::vector<std::string> told;
  std::deque<QuenroScrollPoint> positions;
  QuenroScrollPoint position;
  float speed = 0;
  bool scrolling = false;
  bool bouncing = false;
  int32_t messageAnswer = 0;
  int newPositionAsks = 0;
  // Counted up when the library's destroy entry releases the instance, when set.
  int* releases = nullptr;

 private:
  template <typename... Args>
  void Tell(const char* format, Args... args) {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    told.emplace_back(text);
  }

  NotifyCallback m_callback = nullptr;
  void* m_context = nullptr;
};
