// Lifeline.cpp - holds on a layout or generator, and deleting a released one when it is idle.
#include "tessel7/Lifeline.h"

#include <utility>

namespace tessel7 {

struct LifelineState {
  int holds = 0;
  unsigned binding = 0;
  bool alive = true;
  bool released = false;
  std::function<void()> destroy;  // set by a release while holds are out
};

Lifeline::Hold::Hold(const Lifeline& lifeline) : m_state(lifeline.m_state), m_binding(m_state->binding) {
  ++m_state->holds;
}

Lifeline::Hold::~Hold() {
  if (--m_state->holds > 0 || !m_state->destroy) return;
  // The object's destructor runs the lifeline's, which leaves this state alone: the hold keeps it.
  std::exchange(m_state->destroy, {})();
}

bool Lifeline::Hold::Lives() const { return m_state->alive && !m_state->released; }

bool Lifeline::Hold::Holds() const { return Lives() && m_state->binding == m_binding; }

Lifeline::Lifeline() : m_state(std::make_shared<LifelineState>()) {}

Lifeline::Lifeline(const Lifeline&) : Lifeline() {}

Lifeline::~Lifeline() { m_state->alive = false; }

bool Lifeline::IsBusy() const { return m_state->holds > 0; }

void Lifeline::Rebind() { ++m_state->binding; }

void Lifeline::Release(std::function<void()> destroy) {
  m_state->released = true;
  if (m_state->holds > 0)
    m_state->destroy = std::move(destroy);
  else
    destroy();
}

void Lifeline::Reclaim() {
  m_state->released = false;
  m_state->destroy = {};
}

}  // namespace tessel7
