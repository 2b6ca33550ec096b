// QuenroScrollWrap.h - the process's wrapper of the optional scroll-physics library.
// Devices that have it supply kinetic scrolling for lists through "QuenroScroll2.dll". The wrapper
// loads it only when HKLM "Software\Quenro\Orvanta" "IsWM6.5" and "QuenroScroll.Enable" are both 1,
// and is enabled only when the library and both its entry points were found; every failure is
// reported once on the system debug output and leaves it disabled, and the lists then use the
// engine's own scroll physics. Made on first use (or by tessel7Initialize) on the UI thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/library.h"
#include "tessel7/foundation/Export.h"

// One scroll-physics instance of the library (its operations: IQuenroScroll.h).
struct IQuenroScroll;

class TESSEL7_API QuenroScrollWrap {
 public:
  // The library's entry points: create fills the instance pointer and returns a negative value on
  // failure; destroy releases an instance.
  using CreateEntry = int32_t (*)(IQuenroScroll** instance);
  using DestroyEntry = void (*)(IQuenroScroll* instance);

  // The process's wrapper of "QuenroScroll2.dll", made (reading the registry) on the first call.
  static QuenroScrollWrap* Instance();
  // Destroys the process's wrapper, if any; the next Instance makes a new one.
  static void Destroy();

  // A wrapper of the library of that name, loaded when the registry switches allow it.
  explicit QuenroScrollWrap(std::u16string_view libraryName);
  // Frees the library; instances made from it must be destroyed before.
  ~QuenroScrollWrap();
  QuenroScrollWrap(const QuenroScrollWrap&) = delete;
  QuenroScrollWrap& operator=(const QuenroScrollWrap&) = delete;

  bool IsApplyQuenroScroll() const { return m_bEnabled; }
  // Through the entry points; a disabled wrapper answers E_FAIL and leaves the pointer as it was,
  // and destroys nothing.
  int32_t CreateQuenroScrollInstance(IQuenroScroll** instance) const;
  void DestroyQuenroScrollInstance(IQuenroScroll* instance) const;

 private:
  platform::library::Handle m_hLibrary;
  CreateEntry m_pfnCreate;
  DestroyEntry m_pfnDestroy;
  bool m_bEnabled;

  static QuenroScrollWrap* s_pInstance;
};
