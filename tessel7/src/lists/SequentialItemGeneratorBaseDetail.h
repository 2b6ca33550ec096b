// SequentialItemGeneratorBaseDetail.h - what the sources of the sequential generator share: the
// source name and assertion of its traces, the rearrangement that holds back the destruction of
// erased records' items, and the reset that repeats a change of the collection.
#pragma once

#include "tessel7/foundation/Debug.h"
#include "tessel7/lists/SequentialItemGeneratorBase.h"

namespace tessel7 {

namespace sequentialitemgeneratorbase_detail {

inline constexpr char16_t kSource[] = u"include\\ListSequentialGenerator";

inline void Assert(const char16_t* expression, int line) { Debug::AssertFailure(expression, kSource, line); }

}  // namespace sequentialitemgeneratorbase_detail

// While the run is rearranged, the items of erased records wait; once it is consistent again they
// are destroyed, so that the handlers of their destruction see a sound run (and may change it).
template <class T>
class SequentialItemGeneratorBase<T>::Rearrangement {
 public:
  explicit Rearrangement(SequentialItemGeneratorBase& generator) : m_generator(generator) {
    ++m_generator.m_Rearranging;
  }
  ~Rearrangement() {
    if (--m_generator.m_Rearranging == 0) m_generator.DestroyDoomed();
  }
  Rearrangement(const Rearrangement&) = delete;
  Rearrangement& operator=(const Rearrangement&) = delete;

 private:
  SequentialItemGeneratorBase& m_generator;
};

template <class T>
template <class Repeat>
void SequentialItemGeneratorBase<T>::ResetAndRepeat(Repeat repeat) {
  Lifeline::Hold hold(m_Lifeline);
  ++m_CollectionEdits;
  Reset();
  if (hold.Lives()) repeat();
}

}  // namespace tessel7
