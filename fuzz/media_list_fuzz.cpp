// media_list_fuzz.cpp - libFuzzer target: arbitrary bytes as the album's media list.
// The bytes are written as the indexer's list under a temporary device root and read by the album's
// media list, whose items are then asked for as the image provider asks for them.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CQuenroAlbumModule.h"
#include "platform/files.h"

namespace {

// A device root of its own with the album's folder, removed when the process ends.
struct TempRoot {
  TempRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "t7medialist.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    platform::files::SetDeviceRoot(folder);
    if (!platform::files::CreateDirectories(u"\\Application Data\\Quenro\\QUENRO ALBUM")) std::abort();
  }
  ~TempRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempRoot root;
  static CQuenroAlbumModule* album = new CQuenroAlbumModule;  // kept: the mutex and the registry stay
  if (!platform::files::WriteWholeFile(CQuenroAlbumModule::kMediaListPath, data, size)) std::abort();
  album->ReadMediaList();
  const unsigned count = album->GetItemCount();
  if (count > unsigned(CQuenroAlbumModule::kMaximumItems)) __builtin_trap();
  for (unsigned i = 0; i <= count; ++i) {
    char16_t path[MediaItem::kPathCapacity];
    int type = 0, width = 0, height = 0;
    if (album->GetItemFileInfo(i, path, &type) != (i < count)) __builtin_trap();
    album->GetItemThumbnailInfo(i, path, &width, &height);
  }
  return 0;
}
