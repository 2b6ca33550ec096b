// QuenroScroll2.cpp - a stand-in scroll library: its two entry points make and release scripted
// instances (ScriptedQuenroScroll.h) that tests drive and read. Built once as "QuenroScroll2.dll"
// and once, without the destroy entry, as "QuenroScrollNoDestroy.dll".
#include <cstdint>

#include "ScriptedQuenroScroll.h"

#define SCROLL_API extern "C" __attribute__((visibility("default")))

SCROLL_API int32_t CreateQuenroScrollInstance(IQuenroScroll** instance) {
  if (!instance) return static_cast<int32_t>(0x80070057);  // E_INVALIDARG
  *instance = new ScriptedQuenroScroll;
  return 0;
}

#ifndef QUENRO_SCROLL_WITHOUT_DESTROY
SCROLL_API void DestroyQuenroScrollInstance(IQuenroScroll* instance) {
  auto* scripted = static_cast<ScriptedQuenroScroll*>(instance);
  if (!scripted) return;
  if (scripted->releases) ++*scripted->releases;
  delete scripted;
}
#endif
