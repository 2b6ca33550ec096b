// GeneratorLink.cpp - binding a generator to its list and posting its cleanup pass.
#include "tessel7/lists/GeneratorLink.h"

#include "tessel7/foundation/Debug.h"
#include "tessel7/lists/IItemHost.h"

namespace tessel7 {

// The three checks report consecutive lines, so the caller passes the line of the first: 100
// reports 100, 101 and 102.
void GeneratorLink::Bind(IItemHost* host, Platform* platform, Library* library, const char16_t* source, int line,
                         const char16_t* noDispatcher) {
  if (!host) Debug::AssertFailure(u"pHost != NULL", source, line);
  if (!platform) Debug::AssertFailure(u"pPlatform != NULL", source, line + 1);
  if (!library) Debug::AssertFailure(u"pLibrary != NULL", source, line + 2);
  m_Host = host;
  m_Platform = platform;
  m_Library = library;
  // GetDispatcher reads m_Host, so the host must be stored before this call.
  CThreadDispatcher* dispatcher = GetDispatcher();
  m_OperationID = dispatcher ? dispatcher->GetNextID() : kNoOperation;
  if (host && !dispatcher) Debug::Trace(noDispatcher);
}

// Cancel must come first, since it reaches the dispatcher through m_Host and names the pass by
// m_OperationID.
void GeneratorLink::Unbind() {
  Cancel();
  m_Host = nullptr;
  m_Platform = nullptr;
  m_Library = nullptr;
  m_OperationID = kNoOperation;
}

CThreadDispatcher* GeneratorLink::GetDispatcher() const { return m_Host ? m_Host->GetDispatcher() : nullptr; }

void GeneratorLink::Cancel() {
  if (!m_Pending) return;
  // The flag is cleared even when no dispatcher is left to take the cancellation.
  m_Pending = false;
  if (CThreadDispatcher* dispatcher = GetDispatcher()) dispatcher->CancelOperation(m_OperationID);
}

}  // namespace tessel7
