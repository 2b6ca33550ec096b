// RegistryText.h - the registry file's text: the REGEDIT4 format, in UTF-8.
// "REGEDIT4", then a "[HKEY_LOCAL_MACHINE\Software\X]" section for each key that has values or no
// subkeys (the others are there as the ancestors of those), with one line per value:
// `"name"="text"` (\\ and \" escaped) or `@=...` for the default value; `dword:0000002a`;
// `hex:01,02` for binary data; `hex(N):...` for any other type, where the text types (1 string,
// 2 expandable string, 7 multi-string) carry the UTF-8 bytes of their UTF-16 units, terminating
// nulls included, and every other type its bytes as stored. Long hex lines continue after a
// trailing backslash. The reader also takes the short root names (HKLM, HKCU, HKCR, HKU), ";"
// comment lines and CR LF or CR line ends.
// Every value the registry holds comes back from its text exactly. Two forms go beyond REGEDIT4 for
// what it cannot hold: a UTF-16 unit that is half of no surrogate pair (in a name or a text) is
// written as the three bytes UTF-8 would give its number (as WTF-8 does), and a text type whose data
// are not whole UTF-16 units is written `raw(N):01,02,...`, its bytes as stored.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "RegistryTree.h"

namespace platform::registry {

// Reads a registry file's text into `tree`, in time and memory in proportion to the text. A line that
// cannot be read, or holds what goes past the registry's bounds (a line longer than any the registry
// writes, a key nested too deep or with too long a name, a value too large, text that is not UTF-8),
// is skipped and described in `problems` ("line 7: ..."); the rest is read. A text whose keys and
// values would take more memory than RegistryTree::BytesRead gives it is read only so far, which is
// reported too. What is skipped or not read, and comments, are kept in the tree as they were
// (RegistryTree::Keep), so that the text written from the tree holds them all where they were.
void ParseRegistryText(std::string_view text, RegistryTree& tree, std::vector<std::string>& problems);
// Why a file's text is not one the registry can read at all (UTF-16 or UTF-32 of either byte order,
// with a byte-order mark or without, or any text whose first line that is not blank or a comment is
// not the REGEDIT4 header), or null when it is read as REGEDIT4 (whose lines that can't be read are
// skipped). A text with no such line at all is an empty registry.
const char* NotRegistryText(std::string_view text);

// The text of a whole tree, with the lines it keeps, in time in proportion to it. Empty keys are
// kept; a root is written only when it has values or lines kept in its section. The first form
// hands it to `piece` a section (or a block of lines kept) at a time.
void FormatRegistryText(const RegistryTree& tree, const std::function<void(std::string_view)>& piece);
std::string FormatRegistryText(const RegistryTree& tree);
// The size of that text, without making it whole.
size_t RegistryTextSize(const RegistryTree& tree);

}  // namespace platform::registry
