// LayoutBinding.h - what the tile and the sequential layouts share around their generator and host:
// the checks before binding, the host's viewport with its sides made sound, and whether the scroll
// library drives a list's passes.
#pragma once

#include <cmath>

#include "tessel7/foundation/IQuenroScroll.h"
#include "tessel7/foundation/QuenroScrollWrap.h"
#include "tessel7/foundation/Vector3F.h"
#include "tessel7/lists/IItemHost.h"

namespace tessel7::layoutbinding {

// A side read from a scene or a script: negative and not finite count as 0.
inline float Side(float value) { return std::isfinite(value) && value > 0 ? value : 0; }

// The host's viewport, each side made sound; none without a host.
inline Vector3F Viewport(IItemHost* host) {
  if (!host) return Vector3F(0, 0, 0);
  const Vector3F viewport = host->GetViewport();
  return Vector3F(Side(viewport.x), Side(viewport.y), Side(viewport.z));
}

inline bool LibraryInUse() { return QuenroScrollWrap::Instance()->IsApplyQuenroScroll(); }

// Whether the scroll library is in use and the list has its instance: without one the list scrolls
// by itself, since nothing else would bring it back from beyond an end.
inline bool LibraryDrives(IQuenroScroll* instance) { return instance && LibraryInUse(); }

// The checks before a layout binds: a layout bound already is finalized first ("!m_Initialized"),
// and a missing generator or host is traced ("pGenerator != NULL", "pHost != NULL"), each through
// the layout's `trace` at `line`. True when both are there to bind.
template <class Layout>
bool ReadyToBind(Layout& layout, bool initialized, const void* generator, const void* host,
                 void (*trace)(const char16_t*, int), int line) {
  if (initialized) {
    trace(u"!m_Initialized", line);
    layout.Finalize();
  }
  if (!generator) trace(u"pGenerator != NULL", line);
  if (!host) trace(u"pHost != NULL", line);
  return generator && host;
}

}  // namespace tessel7::layoutbinding
