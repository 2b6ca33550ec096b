// QuenroScroll2.cpp - a stand-in scroll library for the wrapper's tests: its two entry points make
// and release an empty instance. Built once as "QuenroScroll2.dll" and once, without the destroy
// entry, as "QuenroScrollNoDestroy.dll".
#include <cstdint>

#define SCROLL_API extern "C" __attribute__((visibility("default")))

struct IQuenroScroll {
  int live = 1;
};

SCROLL_API int32_t CreateQuenroScrollInstance(IQuenroScroll** instance) {
  if (!instance) return static_cast<int32_t>(0x80070057);  // E_INVALIDARG
  *instance = new IQuenroScroll;
  return 0;
}

#ifndef QUENRO_SCROLL_WITHOUT_DESTROY
SCROLL_API void DestroyQuenroScrollInstance(IQuenroScroll* instance) { delete instance; }
#endif
