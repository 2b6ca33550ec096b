// TempDeviceRoot.h - a fresh, empty device root for the life of a test.
// Points the platform's device root at a new temporary folder, puts the old root back and removes
// the folder when it goes. Files can be written into it by device path.
#pragma once

#include <string>
#include <string_view>

namespace t7test {

class TempDeviceRoot {
 public:
  TempDeviceRoot();
  ~TempDeviceRoot();
  TempDeviceRoot(const TempDeviceRoot&) = delete;
  TempDeviceRoot& operator=(const TempDeviceRoot&) = delete;

  const std::string& HostFolder() const { return m_folder; }
  // Writes a file at a host path relative to the root ("windows/a.txt"), making its folders.
  void Write(const std::string& relativeHostPath, std::string_view content) const;
  std::string Read(const std::string& relativeHostPath) const;

 private:
  std::string m_folder;
  std::string m_previous;
};

}  // namespace t7test
