// Screenshot.cpp - PNG files through libpng, encoded in memory and written with every step checked.
#include "Screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace player {
namespace {

// Every byte, through short writes and interruptions; false with errno set.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Writes the bytes into an existing file that is not a regular one (a device, a pipe).
bool WriteInPlace(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, data, size);
  const int saved = errno;
  if (::close(fd) != 0 && written) return false;
  errno = saved;
  return written;
}

// The folder a new or regular file is written in (its temporary file goes there too).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Writes the bytes to a temporary file beside `target`, then renames it into place; on any failure
// the temporary file is removed and the target is untouched.
bool WriteAndRename(const std::string& target, const uint8_t* data, size_t size) {
  const size_t slash = target.rfind('/');
  const std::string folder = FolderOf(target);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary = folder + "/." + name + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;

  // The permissions a new file gets, or those of the file it replaces.
  struct stat existing;
  mode_t mode = 0;
  if (::stat(target.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data, size) && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) ::unlink(temporary.c_str());
  errno = saved;
  return ok;
}

// Writes the whole file: a regular file (or a new one) atomically, any other file in place. A
// symbolic link is followed, so the file it names is replaced and the link stays.
bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return errno == ENOENT && WriteAndRename(path, data, size);
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (!S_ISREG(status.st_mode)) return WriteInPlace(path, data, size);
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return WriteAndRename(resolved ? std::string(resolved.get()) : path, data, size);
}

}  // namespace

bool CanWriteScreenshot(const std::string& path, std::string* error) {
  const auto refuse = [&](const std::string& why) {
    *error = "could not write " + path + ": " + why;
    return false;
  };
  struct stat status;
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return refuse(std::strerror(EISDIR));
    if (!S_ISREG(status.st_mode)) return ::access(path.c_str(), W_OK) == 0 || refuse(std::strerror(errno));
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    const std::string folder = FolderOf(resolved ? std::string(resolved.get()) : path);
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ||
           refuse("its folder " + folder + " can't be written: " + std::strerror(errno));
  }
  if (errno != ENOENT) return refuse(std::strerror(errno));
  const std::string folder = FolderOf(path);
  if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    return refuse("the folder " + folder + " does not exist");
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ||
         refuse("its folder " + folder + " can't be written: " + std::strerror(errno));
}

bool WriteScreenshot(const platform::egl::Frame& frame, const std::string& path, std::string* error) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgba.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4) {
    *error = "the frame is empty";
    return false;
  }
  // The frame's rows are top-down RGBA, as the PNG takes them.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  std::vector<uint8_t> encoded;
  if (png_image_write_get_memory_size(image, size, 0, frame.rgba.data(), 0, nullptr)) {
    encoded.resize(size);
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, frame.rgba.data(), 0, nullptr)) encoded.clear();
  }
  png_image_free(&image);
  if (encoded.empty()) {
    *error = "could not encode the frame as PNG";
    return false;
  }
  encoded.resize(size);
  if (!WriteFile(path, encoded.data(), encoded.size())) {
    *error = "could not write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace player
