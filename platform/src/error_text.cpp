// error_text.cpp - the texts of the system's error codes.
// One table for the Win32 numbers that the platform's services report (files.h, registry.h, gdi.h).
#include <utility>

#include "platform/files.h"

namespace platform::files {

// Looks the code up by running through the table from top to bottom and returns the text as a new
// string. The table holds 0 too, so a success has a text of its own. A code added here needs no
// particular place, as the search does not rely on the order.
std::u16string ErrorText(long code) {
  static const std::pair<long, const char16_t*> kTexts[] = {
      {0, u"The operation completed successfully."},
      {2, u"The file cannot be found."},
      {3, u"The path cannot be found."},
      {4, u"Too many files are open."},
      {5, u"Access is denied."},
      {6, u"The handle is not valid."},
      {8, u"There is not enough memory to complete the operation."},
      {32, u"The file is in use by another process."},
      {33, u"Another process has locked a portion of the file."},
      {80, u"The file exists."},
      {87, u"A parameter is not valid."},
      {112, u"There is not enough space on the disk."},
      {145, u"The folder is not empty."},
      {183, u"The file already exists."},
      {222, u"The file is not a regular file."},
      {223, u"The file is larger than a file of its kind may be."},
      {234, u"More data is available."},
      {259, u"No more items are available."},
      {1006, u"The file was changed by another process and is no longer valid."},
      {1016, u"The registry could not write its file."},
      {1018, u"The registry key has been marked for deletion."},
      {1816, u"Not enough quota is available to process this command."},
  };
  // The first entry with the number wins, so a second entry for the same code would go unseen.
  for (const auto& [number, text] : kTexts)
    if (number == code) return text;
  // A code without an entry gives an empty string, which a caller can tell from the listed texts.
  return {};
}

}  // namespace platform::files
