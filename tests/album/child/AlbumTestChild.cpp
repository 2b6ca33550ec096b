// AlbumTestChild.cpp - a program the album's tests start as "AlbumTestChild.exe", in the device they
// share with it:
//   AlbumTestChild <n>          writes n as the DWORD "tickcount" under HKLM
//                               "Software\Quenro\QuenroAlbum", as the media indexer does;
//   AlbumTestChild hold         takes the named mutex "PICTORIUM_MUTEX", says so by writing the file
//                               "\held", and keeps it until the file "\release" is there (at most
//                               a minute: a test that never writes it is broken anyway).
//   AlbumTestChild sleep        waits a minute.
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/thread.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "hold") == 0) {
    platform::NamedMutex mutex(u"PICTORIUM_MUTEX");
    if (mutex.Lock() != platform::WaitResult::Acquired || !platform::files::WriteWholeFile(u"\\held", "", 0)) return 1;
    for (int waited = 0; waited < 60000 && !platform::files::Exists(u"\\release"); waited += 10) platform::Sleep(10);
    mutex.Unlock();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "sleep") == 0) {
    platform::Sleep(60000);
    return 0;
  }
  if (argc < 2) return 2;
  const auto value = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  return platform::registry::WriteDword(platform::registry::kLocalMachine, u"Software\\Quenro\\QuenroAlbum",
                                        u"tickcount", value) == 0
             ? 0
             : 1;
}
