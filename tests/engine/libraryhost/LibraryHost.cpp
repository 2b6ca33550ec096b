// LibraryHost.cpp - a host for the lifecycle tests that loads the engine library at run time and
// frees it, writing its own steps to the system debug output (stderr) between the library's, so a
// test reading that output sees when the library attached and detached. Exits 1 when the library
// can't be loaded.
#include "platform/debug.h"
#include "platform/library.h"

int main() {
  namespace library = platform::library;
  platform::DebugOutput(u"host - loading\n");
  const library::Handle engine = library::Load(u"tessel7.dll");
  if (!engine) return 1;
  platform::DebugOutput(u"host - loaded\n");
  library::Free(engine);
  platform::DebugOutput(u"host - freed\n");
  return 0;
}
