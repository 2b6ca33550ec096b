// PropertyBase.cpp - the property interface.
#include "tessel7/PropertyBase.h"

namespace {

// The innermost watch of the thread, or null.
thread_local PropertyBase::DestructionWatch* t_watches = nullptr;

}  // namespace

PropertyBase::~PropertyBase() {
  for (DestructionWatch* watch = t_watches; watch != nullptr; watch = watch->m_outer)
    if (watch->m_property == this) watch->m_alive = false;
}

PropertyBase::DestructionWatch::DestructionWatch(const PropertyBase* property)
    : m_property(property), m_outer(t_watches) {
  t_watches = this;
}

PropertyBase::DestructionWatch::~DestructionWatch() { t_watches = m_outer; }
