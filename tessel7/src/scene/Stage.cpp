// Stage.cpp - the render target's common part: the window, the profiling switch and the profiling
// step that counts frames and takes the frame rate and memory figures about once a second.
#include "tessel7/scene/Stage.h"

#include "platform/process.h"

namespace tessel7 {

// Keeps a render target's window and size, and measures its frames while profiling is on.
// Initialize or ToggleProfiling makes the profile record, and EndScene then runs ProfileStep once
// per call. Counts build up in the record until more than a second has been gathered, when the
// published figures are replaced together.
Stage::Stage() : m_hWnd(nullptr), m_Width(240), m_Height(320), m_bProfiling(false) {}

Stage::Stage(const Stage& other)
    : m_hWnd(other.m_hWnd),
      m_Width(other.m_Width),
      m_Height(other.m_Height),
      m_pProfile(other.m_pProfile ? std::make_unique<ProfileRecord>(*other.m_pProfile) : nullptr),
      m_bProfiling(other.m_bProfiling) {}

Stage& Stage::operator=(const Stage& other) {
  if (this == &other) return *this;
  m_hWnd = other.m_hWnd;
  m_Width = other.m_Width;
  m_Height = other.m_Height;
  // The record is uniquely owned, so each stage gets its own copy and later frames of one don't
  // count in the other.
  m_pProfile = other.m_pProfile ? std::make_unique<ProfileRecord>(*other.m_pProfile) : nullptr;
  m_bProfiling = other.m_bProfiling;
  return *this;
}

Stage::~Stage() = default;

bool Stage::Initialize(platform::window::Handle window, bool profiling) {
  m_hWnd = window;
  m_bProfiling = profiling;
  if (profiling) {
    m_pProfile = std::make_unique<ProfileRecord>();
    m_pProfile->stopwatch.Start();
  }
  return true;
}

bool Stage::EndScene() {
  // Both tests are needed: the record outlives switching profiling off, and it is null until
  // profiling is first asked for.
  if (m_bProfiling && m_pProfile) ProfileStep();
  return true;
}

void Stage::ToggleProfiling(bool on) {
  m_bProfiling = on;
  if (on && !m_pProfile) m_pProfile = std::make_unique<ProfileRecord>();
}

void Stage::ProfileStep() {
  ProfileRecord& record = *m_pProfile;
  ++record.frames;
  record.seconds += record.stopwatch.GetElapsedTime();
  // Until then the previous figures stand. Past this line the divisor is above 1, so 30 frames in
  // 1.25 seconds give 24 per second.
  if (record.seconds <= 1.0f) return;
  record.framesPerSecond = float(record.frames) / record.seconds;
  record.frames = 0;
  record.seconds = 0;
  const platform::process::MemoryStatus status = platform::process::GetMemoryStatus();
  record.totalVirtual = status.totalVirtual;
  record.availableVirtual = status.availableVirtual;
  record.availablePhysical = status.availablePhysical;
}

}  // namespace tessel7
