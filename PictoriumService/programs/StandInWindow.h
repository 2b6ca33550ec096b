// StandInWindow.h - what the album's two stand-in programs (the media indexer and the album program)
// share: a hidden top-level window of their class, found by the album from its process, and a message
// loop that ends when the window is told to close (message 0x466, or kClose).
#pragma once

#include <cstdint>
#include <string_view>

namespace standin {

// The message the album posts to close the program.
constexpr uint32_t kCloseMessage = 0x466;
// The album's registry key, where the programs say what they did.
constexpr char16_t kAlbumKey[] = u"Software\\Quenro\\QuenroAlbum";

// Writes the tick count as the DWORD "tickcount" under the album's key; false when it can't.
bool WriteTickCount();
// Registers the class and makes the window; false when it could not.
bool MakeWindow(std::u16string_view className);
// Pumps messages until the window closes; the exit code.
int RunUntilClosed();

}  // namespace standin
