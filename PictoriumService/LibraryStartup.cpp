// LibraryStartup.cpp - what the service library does when it is loaded and unloaded, in this
// order: the logger and the imaging kit are given the service's counted memory, the process's
// logger comes up (its settings, its log file, its own zones), the service's usage report joins the
// fast heap's reports, and the album's zone 73 "Photo" is registered. At unload the report leaves
// the fast heap again; the logger closes its file and gives its record back when the library is
// unloaded or the process ends.
#include "CountedAlloc.h"
#include "DebLogger.h"
#include "PhotoLog.h"
#include "caps/KitMemory.h"
#include "luart/fastheap.h"

namespace {

struct LibraryStartup {
  LibraryStartup() {
    DebLogger::SetRecordMemory(CountedAlloc, CountedFree);
    caps::SetKitMemory(CountedAllocKit, CountedFree);
    g_DebLogger = DebLogger::Instance();
    register_fastheap(ReportUsedSize);
    RegisterZone(kPhotoZone, u"Photo", u".\\PictoriumServiceDllMain", 28);
  }
  ~LibraryStartup() { unregister_fastheap(ReportUsedSize); }
};

const LibraryStartup g_startup;

}  // namespace
