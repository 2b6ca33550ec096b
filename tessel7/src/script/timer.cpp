// timer.cpp - script timers on system timers without a window, their queued elapses, and the
// parking of timers while timers are blocked.
#include "tessel7/script/timer.h"

#include <stdexcept>
#include <unordered_map>

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/identity.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>

#include "platform/debug.h"
#include "tessel7/foundation/ThreadDispatcher.h"

namespace ostrim {
namespace {

// The timer that runs on each system timer.
std::unordered_map<uintptr_t, timer*> g_timers;
// Timers stopped while blocked, in the order they were parked, and found by address: parking one
// more costs nothing of the others.
using Parked = boost::multi_index_container<
    timer*, boost::multi_index::indexed_by<boost::multi_index::sequenced<>,
                                           boost::multi_index::hashed_unique<boost::multi_index::identity<timer*>>>>;
Parked g_parked;
bool g_blocked = false;

bool IsParked(const timer* t) { return g_parked.get<1>().count(const_cast<timer*>(t)) != 0; }

CThreadDispatcher* UIDispatcher() { return CThreadDispatcher::GetDispatcherForThreadNoThrow(ThreadID_UI); }

timer* Find(uintptr_t id) {
  const auto found = g_timers.find(id);
  return found == g_timers.end() ? nullptr : found->second;
}

// The interval in milliseconds, computed in single precision and truncated; never negative.
uint32_t Milliseconds(fixed interval) {
  const float ms = static_cast<float>(interval.raw()) / 65536.0f * 1000.0f;
  return ms > 0.0f ? static_cast<uint32_t>(ms) : 0;
}

}  // namespace

SwigTypeInfo* timer::s_pvSwigType = nullptr;

timer::timer(fixed interval) : timer(interval, LuaObjectRef()) {}

timer::timer(fixed interval, LuaObjectRef context)
    : m_id(0), m_pending(kNoOperation), m_interval(interval), m_context(context) {
  Start();
}

timer::timer(const timer& other)
    : TimerElapsedEvent(other), m_id(0), m_pending(kNoOperation), m_interval(other.m_interval),
      m_context(other.m_context) {
  if (other.m_id != 0)
    Start();
  else if (IsParked(&other))
    g_parked.push_back(this);
}

timer::~timer() { Stop(); }

void timer::Start() {
  if (m_id != 0) return;
  const uintptr_t id = platform::window::SetTimer(nullptr, 0, Milliseconds(m_interval), &timer::__OnElapsed);
  if (id == 0) throw std::runtime_error("SetTimer returned an error.");
  m_id = id;
  g_timers[id] = this;
}

void timer::Stop() {
  if (m_id != 0) {
    platform::window::KillTimer(nullptr, m_id);
    g_timers.erase(m_id);
    m_id = 0;
  }
  // A parked timer is stopped already; it must leave the list all the same, or a destroyed one
  // would be resumed.
  g_parked.get<1>().erase(this);
  CancelPending();
}

void timer::SetInterval(fixed interval) {
  m_interval = interval;
  if (m_id != 0) {
    Stop();
    Start();
  }
}

void timer::CancelPending() {
  if (m_pending == kNoOperation) return;
  if (CThreadDispatcher* dispatcher = UIDispatcher()) dispatcher->CancelOperation(m_pending);
  m_pending = kNoOperation;
}

void timer::__OnElapsed(platform::window::Handle, uint32_t, uintptr_t id, uint32_t) {
  timer* elapsed = Find(id);
  CThreadDispatcher* dispatcher = UIDispatcher();
  if (!elapsed || !dispatcher) return;
  elapsed->CancelPending();
  if (!g_blocked) {
    elapsed->m_pending = dispatcher->Post(&timer::OnElapsedByDispather, id);
    return;
  }
  elapsed->Stop();
  g_parked.push_back(elapsed);
  platform::DebugOutput(u"orvantamain - Block and push timer \n");
}

void timer::OnElapsedByDispather(uintptr_t id) {
  timer* elapsed = Find(id);
  if (!elapsed) return;
  elapsed->m_pending = kNoOperation;
  const LuaObjectRef context = elapsed->m_context;  // a slot may change the context or destroy the timer
  elapsed->Fire(context);
}

void timer::ResumeNextTimer() {
  if (g_parked.empty() || g_blocked) return;
  platform::DebugOutput(u"orvantamain - ResumeNextTimer \n");
  timer* next = g_parked.front();
  g_parked.pop_front();
  CThreadDispatcher* dispatcher = UIDispatcher();
  if (!dispatcher) return;
  next->CancelPending();
  next->Start();
  next->m_pending = dispatcher->Post(&timer::OnElapsedByDispather, next->m_id);
  if (!g_parked.empty()) dispatcher->Post(&timer::ResumeNextTimer);
}

void BlockTimer(bool on) {
  g_blocked = on;
  if (on) {
    platform::DebugOutput(u"orvantamain - Block timer \n");
    return;
  }
  platform::DebugOutput(u"orvantamain - Resume timer \n");
  if (g_parked.empty()) return;
  if (CThreadDispatcher* dispatcher = UIDispatcher()) dispatcher->Post(&timer::ResumeNextTimer);
}

}  // namespace ostrim
