// FontFile.cpp - FreeType's stream over a font file's descriptor.
#include "FontFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::gdi::detail {

FontFile::FontFile(host::UniqueFd fd, const struct stat& info) : m_fd(std::move(fd)), m_info(info) {}

bool FontFile::SameVersion(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// FreeType's read call: `count` bytes at `offset`, fewer at the file's end as it is now. A count of 0
// asks whether the offset can be sought to (0 when it can).
unsigned long FontFile::Read(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  if (count == 0) return offset > stream->size ? 1 : 0;
  const int fd = stream->descriptor.value;
  unsigned long done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<unsigned long>(got);
  }
  return done;
}

FT_Error FontFile::OpenFace(FT_Library library, long index, FT_StreamRec& stream, FT_Face* face) const {
  std::memset(&stream, 0, sizeof stream);
  stream.size = static_cast<unsigned long>(m_info.st_size);
  stream.descriptor.value = m_fd.Get();
  stream.read = Read;
  FT_Open_Args args = {};
  args.flags = FT_OPEN_STREAM;
  args.stream = &stream;
  return FT_Open_Face(library, &args, index, face);
}

}  // namespace platform::gdi::detail
