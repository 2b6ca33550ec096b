// QuenroScrollWrap.cpp - deciding whether the scroll library is used, loading it and finding its
// entry points.
#include "tessel7/foundation/QuenroScrollWrap.h"

#include "platform/debug.h"
#include "platform/registry.h"
#include "tessel7/foundation/RegistryReaders.h"

namespace {

// Loads the scroll library when the wrapper is first asked for, and forwards the creation and
// destruction of scroll instances to it. The constructor goes through its conditions in order: two
// registry switches, the load, then two entry points. Only when all hold does it set m_bEnabled,
// which the forwarding methods test before they use an entry pointer.
constexpr int32_t kFail = static_cast<int32_t>(0x80004005);  // E_FAIL

// Whether the switch reads as exactly 1.
bool SwitchOn(const char16_t* name) {
  // A value that is missing or of another type counts as off.
  uint32_t value = 0;
  return ReadRegistryDword(platform::registry::kLocalMachine, u"Software\\Quenro\\Orvanta", name, &value) ==
             kRegistryRead &&
         value == 1;
}

}  // namespace

QuenroScrollWrap* QuenroScrollWrap::s_pInstance = nullptr;

// A wrapper that failed to load is kept too, so the switches are not read again until Destroy has
// been called.
QuenroScrollWrap* QuenroScrollWrap::Instance() {
  if (!s_pInstance) s_pInstance = new QuenroScrollWrap(u"QuenroScroll2.dll");
  return s_pInstance;
}

void QuenroScrollWrap::Destroy() {
  QuenroScrollWrap* wrapper = s_pInstance;
  // Cleared before the delete, so s_pInstance doesn't point at a wrapper being torn down.
  s_pInstance = nullptr;
  delete wrapper;
}

QuenroScrollWrap::QuenroScrollWrap(std::u16string_view libraryName)
    : m_hLibrary(nullptr), m_pfnCreate(nullptr), m_pfnDestroy(nullptr), m_bEnabled(false) {
  if (!SwitchOn(u"IsWM6.5")) {
    platform::DebugOutput(u"[QuenroScrollWrap] OS is not WM65!\r\n");
    return;
  }
  if (!SwitchOn(u"QuenroScroll.Enable")) {
    platform::DebugOutput(u"[QuenroScrollWrap] QuenroScroll is disabled!\r\n");
    return;
  }
  m_hLibrary = platform::library::Load(libraryName);
  if (!m_hLibrary) {
    platform::DebugOutput(u"[QuenroScrollWrap] LoadLibrary failed!\r\n");
    return;
  }
  m_pfnCreate = reinterpret_cast<CreateEntry>(platform::library::Symbol(m_hLibrary, "CreateQuenroScrollInstance"));
  if (!m_pfnCreate) {
    platform::DebugOutput(u"[QuenroScrollWrap] Get ProcAddress CreateQuenroScrollInstance failed!\r\n");
    return;
  }
  m_pfnDestroy =
      reinterpret_cast<DestroyEntry>(platform::library::Symbol(m_hLibrary, "DestroyQuenroScrollInstance"));
  if (!m_pfnDestroy) {
    platform::DebugOutput(u"[QuenroScrollWrap] Get ProcAddress DestroyQuenroScrollInstance failed!\r\n");
    return;
  }
  platform::DebugOutput(u"[QuenroScrollWrap] QuenroScroll is enabled!\r\n");
  m_bEnabled = true;
}

// Also frees a library that loaded but lacked an entry point. Scroll instances must be destroyed
// before this, as their code may go with the library.
QuenroScrollWrap::~QuenroScrollWrap() {
  if (m_hLibrary) platform::library::Free(m_hLibrary);
}

int32_t QuenroScrollWrap::CreateQuenroScrollInstance(IQuenroScroll** instance) const {
  return m_bEnabled ? m_pfnCreate(instance) : kFail;
}

void QuenroScrollWrap::DestroyQuenroScrollInstance(IQuenroScroll* instance) const {
  if (m_bEnabled) m_pfnDestroy(instance);
}
