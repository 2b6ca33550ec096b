// TempDeviceRoot.cpp - a temporary device root for tests.
#include "support/TempDeviceRoot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/files.h"

namespace t7test {

// Swaps the process-wide device root for a new folder and remembers the old one, which is why
// nested roots must go in reverse order of their making. Write and Read use host paths below that
// folder.
TempDeviceRoot::TempDeviceRoot() : m_previous(platform::files::DeviceRoot()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "t7root.XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_folder = pattern;
  platform::files::SetDeviceRoot(m_folder);
}

TempDeviceRoot::~TempDeviceRoot() {
  platform::files::SetDeviceRoot(m_previous);
  // With an error code remove_all reports failure without throwing, which matters in a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

void TempDeviceRoot::Write(const std::string& relativeHostPath, std::string_view content) const {
  const std::filesystem::path path = std::filesystem::path(m_folder) / relativeHostPath;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string TempDeviceRoot::Read(const std::string& relativeHostPath) const {
  std::ifstream in(std::filesystem::path(m_folder) / relativeHostPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace t7test
