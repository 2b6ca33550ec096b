// SequentialItemGeneratorBaseCleanup.cpp - the sequential generator's deferred cleanup: the hidden
// records waiting at both ends of the run, trimmed outermost first by the posted pass, at once past
// MaximumItemsPendingCleanup, or all together when asked.
#include "tessel7/lists/SequentialItemGeneratorBase.h"

#include "SequentialItemGeneratorBaseDetail.h"

namespace tessel7 {

using sequentialitemgeneratorbase_detail::Assert;

// Cleanup

template <class T>
bool SequentialItemGeneratorBase<T>::BoundPending() {
  const auto after = [this] { return GetRealizedItemCount() - 1 - m_TailIndex; };
  if (m_HeadIndex + after() <= m_MaximumItemsPendingCleanup) return false;
  // The records farthest from the window go at once, half the most at each end staying.
  Lifeline::Hold hold(m_Lifeline);
  const int half = m_MaximumItemsPendingCleanup >> 1;
  while (hold.Lives() && m_HeadIndex > half && TrimHead()) {
  }
  while (hold.Lives() && after() > half && TrimTail()) {
  }
  return false;
}

template <class T>
bool SequentialItemGeneratorBase<T>::DestroyNextPending() {
  if (GetRealizedItemCount() < 2) return false;
  if (m_RealizedItems.front().IsHidden && TrimHead()) return true;
  return m_RealizedItems.back().IsHidden && TrimTail();
}

template <class T>
bool SequentialItemGeneratorBase<T>::TooManyPending() {
  const int half = m_MaximumItemsPendingCleanup >> 1;
  const int count = GetRealizedItemCount();
  return m_HeadIndex > half || (count > 0 && count - m_TailIndex > half);
}

template <class T>
bool SequentialItemGeneratorBase<T>::HasPending() {
  return GetRealizedItemCount() >= 2 && (m_RealizedItems.front().IsHidden || m_RealizedItems.back().IsHidden);
}

template <class T>
void SequentialItemGeneratorBase<T>::CleanupNow() {
  Lifeline::Hold hold(m_Lifeline);
  m_Link.Cancel();
  while (hold.Lives() && GetRealizedItemCount() >= 2 && m_RealizedItems.front().IsHidden && TrimHead()) {
  }
  while (hold.Lives() && GetRealizedItemCount() >= 2 && m_RealizedItems.back().IsHidden && TrimTail()) {
  }
  if (!hold.Lives()) return;
  if (m_RealizedItems.empty()) Assert(u"m_RealizedItems.size() > 0", 1880);
  if (m_HeadIndex != 0) Assert(u"m_HeadIndex == 0", 1881);
  if (m_TailIndex != GetRealizedItemCount() - 1) Assert(u"m_TailIndex == m_RealizedItems.size() - 1", 1882);
}

// The members defined here, for both kinds of entries.
#define INSTANTIATE_MEMBERS(T) \
  template bool SequentialItemGeneratorBase<T>::BoundPending(); \
  template bool SequentialItemGeneratorBase<T>::DestroyNextPending(); \
  template bool SequentialItemGeneratorBase<T>::TooManyPending(); \
  template bool SequentialItemGeneratorBase<T>::HasPending(); \
  template void SequentialItemGeneratorBase<T>::CleanupNow();

INSTANTIATE_MEMBERS(int)
INSTANTIATE_MEMBERS(ostrim::LuaObjectRef)

#undef INSTANTIATE_MEMBERS

}  // namespace tessel7
