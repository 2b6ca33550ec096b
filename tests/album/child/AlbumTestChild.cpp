// AlbumTestChild.cpp - a program the album's tests start as "AlbumTestChild.exe": it writes its
// argument as the DWORD "tickcount" under HKLM "Software\Quenro\QuenroAlbum" of the device it
// shares with its parent, as the media indexer does.
#include <cstdlib>

#include "platform/registry.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const auto value = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  return platform::registry::WriteDword(platform::registry::kLocalMachine, u"Software\\Quenro\\QuenroAlbum",
                                        u"tickcount", value) == 0
             ? 0
             : 1;
}
