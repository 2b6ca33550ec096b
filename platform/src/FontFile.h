// FontFile.h - a font file open for FreeType (internal to the platform library). FreeType reads it
// through stream calls over reads of one open descriptor, never through a mapping: a file that
// another process cuts short or rewrites while it is open (a sync or an installer replacing a font)
// gives FreeType short reads, which it reports as errors (a glyph that can't be loaded draws
// nothing), and no signal. Every face has a stream of its own; the faces of one file share the
// descriptor.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>

#include "UniqueFd.h"

namespace platform::gdi::detail {

class FontFile {
 public:
  // Takes an open regular file and its status.
  FontFile(host::UniqueFd fd, const struct stat& info);

  // Whether two readings of a file's status describe one version of it: the same file, size and
  // modification time.
  static bool SameVersion(const struct stat& a, const struct stat& b);
  const struct stat& Info() const { return m_info; }  // as it was opened
  // Face `index` of the file, read through `stream`, which must stay in place until FT_Done_Face.
  FT_Error OpenFace(FT_Library library, long index, FT_StreamRec& stream, FT_Face* face) const;

 private:
  static unsigned long Read(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count);

  host::UniqueFd m_fd;
  struct stat m_info;
};

}  // namespace platform::gdi::detail
