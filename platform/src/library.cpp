// library.cpp - run-time library loading over dlopen: device library names to the project's shared
// libraries, symbols by name and by the exported ordinal table.
#include "platform/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host_files.h"
#include "platform/debug.h"
#include "platform/text.h"

namespace platform::library {

struct LibraryRecord {
  void* module;
};

namespace {

// "libx.so" for a device name "x.dll" (with or without a folder); empty for any other name.
std::string SharedObjectName(const std::string& name) {
  if (!host::EndsWithNoCase(name, ".dll")) return {};
  const std::string fileName = host::FileNameOf(name);
  return "lib" + fileName.substr(0, fileName.size() - 4) + ".so";
}

// Where a name is looked for, in order: "x.dll" as the project's "libx.so" beside this library
// (matched without regard to case), then as the host's "libx.so"; any other name as it stands.
std::vector<std::string> Candidates(const std::string& name) {
  const std::string soName = SharedObjectName(name);
  if (soName.empty()) return {name};
  std::vector<std::string> candidates;
  const std::string project = ProjectFile(Utf8ToUtf16(name));
  if (::access(project.c_str(), F_OK) == 0) candidates.push_back(project);
  candidates.push_back(soName);
  return candidates;
}

}  // namespace

std::string ProjectFile(std::u16string_view name) {
  const std::string soName = SharedObjectName(Utf16ToUtf8(name));
  if (soName.empty()) return {};
  const std::string folder = host::FolderOf(host::ModuleFile(reinterpret_cast<const void*>(&Load)));
  return folder + "/" + host::FindEntryNoCase(folder, soName).value_or(soName);
}

Handle Load(std::u16string_view name) {
  std::string reasons;
  if (name.empty() || name.find(u'\0') != std::u16string_view::npos) {
    reasons = "not a library name";
  } else {
    for (const auto& candidate : Candidates(Utf16ToUtf8(name))) {
      if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return new LibraryRecord{module};
      const char* error = ::dlerror();
      reasons += (reasons.empty() ? "" : "; ") + std::string(error ? error : candidate + ": not loaded");
    }
  }
  DebugOutput(u"Library \"" + std::u16string(name) + u"\" not loaded: " + Utf8ToUtf16(reasons) + u"\n");
  return nullptr;
}

void* Symbol(Handle library, const char* name) {
  return library && name ? ::dlsym(library->module, name) : nullptr;
}

void* SymbolByOrdinal(Handle library, uint32_t ordinal) {
  if (!library || ordinal == 0) return nullptr;
  const auto* table = static_cast<const OrdinalEntry*>(::dlsym(library->module, kOrdinalTableSymbol));
  for (; table && table->ordinal != 0; ++table)
    if (table->ordinal == ordinal) return table->symbol ? ::dlsym(library->module, table->symbol) : nullptr;
  return nullptr;
}

bool Free(Handle library) {
  if (!library) return false;
  const bool closed = ::dlclose(library->module) == 0;
  delete library;
  return closed;
}

bool KeepLoaded(const void* address) {
  const std::string file = host::ModuleFile(address);
  // The reference taken here is never given back, and the library is marked never to be unloaded.
  return !file.empty() && ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

}  // namespace platform::library
