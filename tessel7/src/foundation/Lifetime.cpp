// Lifetime.cpp - the life flags of engine objects.
#include "tessel7/foundation/Lifetime.h"

namespace ostrim {

// Gives each object a counted flag that can outlive it, so whoever holds a LifeRef can still ask
// whether the object's life has ended.
void intrusive_ptr_release(LifeFlag* flag) {
  if (--flag->m_references == 0) delete flag;
}

LifeRef NewLife() { return LifeRef(new LifeFlag(true)); }

void EndLife(LifeFlag& flag) { flag.m_alive = false; }

Lifetime::~Lifetime() { EndLife(); }

LifeFlag* Lifetime::Flag() const {
  // Made on first request; m_ended lets a flag first asked for after EndLife start out dead.
  if (!m_flag) m_flag.reset(new LifeFlag(!m_ended));
  return m_flag.get();
}

LifeRef Lifetime::AliveFlag() const { return LifeRef(Flag()); }

void Lifetime::Retire() { EndLife(); }

void Lifetime::EndLife() {
  m_ended = true;
  if (m_flag) m_flag->m_alive = false;
}

}  // namespace ostrim
