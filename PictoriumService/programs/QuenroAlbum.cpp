// QuenroAlbum.cpp - the stand-in for the album program that the album service starts as
// "\windows\QuenroAlbum.exe -mode:rezor -show:mini": it makes the window of class "QuenroAlbumClass"
// that the service looks for, writes "tickcount" under the album's key (which the service watches)
// and waits until it is told to close. Its arguments are taken and not looked at.
#include <cstdio>

#include "StandInWindow.h"

int main() {
  if (!standin::WriteTickCount()) std::fputs("QuenroAlbum: the registry can't be written\n", stderr);
  if (!standin::MakeWindow(u"QuenroAlbumClass")) return 1;
  return standin::RunUntilClosed();
}
