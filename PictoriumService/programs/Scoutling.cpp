// Scoutling.cpp - the stand-in for the media indexer that the album service starts as
// "\windows\Scoutling.exe": it makes the window of class "Scoutling" that the service looks for
// (first, so that an album looking for it while it works starts no second one), lists the pictures
// and videos of a media folder of the device (its argument, else "\My Documents\My Pictures") in
// the album's media list, tells the album by changing "sg_update" and "tickcount" under the album's
// key, and waits until the album posts it 0x466. An indexer started while another one runs (its window
// is there) lists and tells all the same, then ends: the album closes only the first.
//
// The media list is "\Application Data\Quenro\QUENRO ALBUM\SG_MediaList.db": UTF-16 little-endian
// with a byte-order mark, a line per file "path:width:height" ended by CR LF, the paths as device
// paths and the size of a picture as its header gives it (0 for a video, or for a picture whose
// header can't be read or is over the album's pixel bound). A name holding ':', the list's field
// separator, or a line break, a name that is not valid UTF-8 (no device path names the file), and
// an entry that is no file inside the device root (a link out of it) are left out with a line on
// standard error. The list is written under the named mutex
// "PICTORIUM_MUTEX", which the album takes to read it.
#include <cstdio>
#include <string>
#include <vector>

#include "StandInWindow.h"
#include "caps/KitPictureFile.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace {

namespace files = platform::files;

constexpr char16_t kDefaultFolder[] = u"\\My Documents\\My Pictures";
constexpr char16_t kListFolder[] = u"\\Application Data\\Quenro\\QUENRO ALBUM";
constexpr char16_t kListFile[] = u"\\Application Data\\Quenro\\QUENRO ALBUM\\SG_MediaList.db";
constexpr uint32_t kMutexWaitMs = 5000;

const char16_t* const kPictureExtensions[] = {u"jpg", u"jpeg", u"png", u"gif", u"bmp", u"tif", u"tiff", u"wbmp"};
const char16_t* const kVideoExtensions[] = {u"avi", u"3gp", u"mp4", u"m4v", u"skm", u"wmv", u"3g2"};

template <size_t N>
bool HasExtension(const std::u16string& name, const char16_t* const (&extensions)[N]) {
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  for (const char16_t* extension : extensions)
    if (platform::EqualsNoCase(name.substr(dot + 1), extension)) return true;
  return false;
}

// Why a file of the folder can't be in the media list, or null when it can: its name must fit on
// one line of the list without its field separator, and must name the file again when the album
// opens it (a name that is not valid UTF-8 was listed with U+FFFD in its place, which names no file).
const char* Unlisted(std::u16string_view name, std::u16string_view path) {
  if (name.find(u':') != std::u16string_view::npos) return "':' separates the media list's fields";
  if (name.find_first_of(u"\r\n") != std::u16string_view::npos) return "a line break would split its line";
  if (files::Exists(path)) return nullptr;
  return name.find(u'\xFFFD') != std::u16string_view::npos ? "its name is not valid UTF-8"
                                                            : "no file of the device root has its name (a link out?)";
}

// A name as a line of standard error shows it: line breaks written as "\r" and "\n".
std::string Printable(std::u16string_view name) {
  std::string text;
  for (const char c : platform::Utf16ToUtf8(name)) {
    if (c == '\r' || c == '\n')
      text += c == '\r' ? "\\r" : "\\n";
    else
      text += c;
  }
  return text;
}

// The media list's content: the byte-order mark and a line for each picture or video of the folder.
std::u16string MediaList(const std::u16string& folder) {
  std::u16string list(1, u'\xFEFF');
  for (const std::u16string& name : files::ListDirectory(folder)) {
    const bool picture = HasExtension(name, kPictureExtensions);
    if (!picture && !HasExtension(name, kVideoExtensions)) continue;
    const std::u16string path = files::CanonicalPath(folder + u"\\" + name);
    if (const char* why = Unlisted(name, path)) {
      std::fprintf(stderr, "Scoutling: %s is left out: %s\n", Printable(name).c_str(), why);
      continue;
    }
    int width = 0, height = 0;
    if (picture) caps::ReadPictureSize(path, &width, &height);
    list += path + u":" + platform::Utf8ToUtf16(std::to_string(width)) + u":" +
            platform::Utf8ToUtf16(std::to_string(height)) + u"\r\n";
  }
  return list;
}

// Writes the list while holding the album's mutex; false when it could not.
bool WriteMediaList(const std::u16string& list) {
  platform::NamedMutex mutex(u"PICTORIUM_MUTEX");
  const platform::WaitResult locked = mutex.Lock(kMutexWaitMs);
  if (locked != platform::WaitResult::Acquired && locked != platform::WaitResult::Abandoned) return false;
  std::vector<uint8_t> bytes;
  for (char16_t unit : list) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  const bool written = files::CreateDirectories(kListFolder) &&
                       files::WriteWholeFile(kListFile, bytes.data(), bytes.size(), files::Privacy::kPrivate);
  mutex.Unlock();
  return written;
}

// Counts the lists written in "sg_update" and notes the time in "tickcount".
bool TellTheAlbum() {
  namespace registry = platform::registry;
  const uint32_t updates = registry::ReadDword(registry::kLocalMachine, standin::kAlbumKey, u"sg_update").value_or(0);
  return registry::WriteDword(registry::kLocalMachine, standin::kAlbumKey, u"sg_update", updates + 1) == 0 &&
         standin::WriteTickCount();
}

}  // namespace

int main(int argc, char** argv) {
  const std::u16string folder = argc > 1 ? platform::Utf8ToUtf16(argv[1]) : std::u16string(kDefaultFolder);
  // The window comes first: an album that looks for the indexer while it lists finds it at work.
  const bool another = platform::window::Find(u"Scoutling") != nullptr;
  if (!another && !standin::MakeWindow(u"Scoutling")) return 1;
  const std::u16string list = MediaList(folder);
  if (!WriteMediaList(list))
    std::fputs("Scoutling: the media list can't be written\n", stderr);
  else if (!TellTheAlbum())
    std::fputs("Scoutling: the registry can't be written\n", stderr);
  return another ? 0 : standin::RunUntilClosed();
}
