// SceneLookup.cpp - the device root's origin and the reasons a scene's file is not on the device.
#include "SceneLookup.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/text.h"

namespace player {

namespace fs = std::filesystem;

namespace {

// How the root was chosen, as the player says it.
const char* OriginText(platform::deviceroot::Origin origin) {
  using Origin = platform::deviceroot::Origin;
  // kDefault leaves the switch by break, so the last return serves it and the function still
  // returns a text for a value outside the cases.
  switch (origin) {
    case Origin::kOption:
      return "from --root";
    case Origin::kEnvironment:
      return "from $TESSEL7_ROOT";
    case Origin::kDefault:
      break;
  }
  return "the default: neither --root nor $TESSEL7_ROOT is given";
}

}  // namespace

SceneLookup::SceneLookup(platform::deviceroot::Choice root)
    : m_root(std::move(root.folder)), m_origin(OriginText(root.origin)) {}

std::string SceneLookup::DescribeRoot() const {
  std::error_code ignored;
  // The overload with an error_code keeps a failure to read the current folder from throwing.
  // lexically_normal works on the text alone, so symbolic links stay unresolved.
  const std::string absolute = fs::absolute(m_root, ignored).lexically_normal().string();
  // With the root samples/device and the current folder /work this gives "samples/device
  // (/work/samples/device), from --root"; a root already absolute and normal is shown once.
  return m_root + (absolute != m_root ? " (" + absolute + ")" : "") + ", " + m_origin;
}

std::string SceneLookup::ExplainMissing(const std::string& scene) const {
  std::error_code error;
  const std::u16string device = platform::files::CanonicalPath(platform::Utf8ToUtf16(scene));
  const std::string host = platform::files::HostPath(device);
  // A folder at that path is not a regular file, so it goes on to the explanation, which words it
  // as "is a folder".
  if (fs::is_regular_file(host, error)) return std::string();

  std::string lines = "  the device root is " + DescribeRoot() + "\n";
  lines += "  the scene's file would be " + host + ", which " +
           (fs::is_directory(host, error) ? "is a folder" : "does not exist") + "\n";
  const fs::path root(platform::files::DeviceRoot());
  // Tests the argument exactly as typed, relative to the current folder rather than to the device
  // root.
  const bool onThisComputer = fs::is_regular_file(scene, error);
  // The root comes first, since below a missing root every first folder would be missing too.
  if (!fs::is_directory(root, error)) {
    lines += "  the device root " + root.string() + " does not exist: give the folder that holds the device's files "
             "(such as samples/device) with --root\n";
  } else if (!onThisComputer) {
    // The search starts at 1 to skip the leading backslash: for \scenes\home.x, next is 7 and
    // substr(1, 6) gives "scenes". Without a second backslash the name is the file itself, and the
    // folder check is skipped.
    const size_t next = device.find(u'\\', 1);
    const std::u16string first = device.substr(1, next == std::u16string::npos ? std::u16string::npos : next - 1);
    if (next != std::u16string::npos && !fs::is_directory(platform::files::HostPath(u"\\" + first), error))
      lines += "  the device root has no folder \"" + platform::Utf16ToUtf8(first) + "\": is it the right root?\n";
  }
  // A path of this computer: the file exists as given.
  if (onThisComputer) {
    const fs::path file = fs::absolute(scene, error).lexically_normal();
    const auto underRoot = platform::files::DevicePath(file.string());
    lines += "  " + scene + " is a file on this computer; the player takes the scene's device path under the root";
    std::string devicePath = underRoot ? platform::Utf16ToUtf8(*underRoot) : std::string();
    for (char& c : devicePath) c = c == '\\' ? '/' : c;
    lines += underRoot ? ": " + devicePath + "\n"
                       : ", so give the device's folder with --root and the path below it (--root DIR /PATH)\n";
  }
  return lines;
}

}  // namespace player
