// TextureMemory.h - the memory of the textures the engine uploads, counted against the memory
// ceiling (luart/ceiling.h) from the upload of each level to the texture's deletion. A level the
// ceiling refuses is not uploaded: the texture fails as one the driver refused does, the refusal is
// noted for the run's summary line, and inside a script's call of a bound operation the script gets
// "not enough memory". UI thread only, as GL is. Exported for the tests of its account.
#pragma once

#include <GLES/gl.h>

#include <cstddef>
#include <cstdint>

#include "tessel7/foundation/Export.h"

namespace tessel7 {

class TESSEL7_API TextureMemory {
 public:
  // The bytes of a level of `width` x `height` texels in `format` and `type`.
  static size_t LevelBytes(int width, int height, GLenum format, GLenum type);
  // Counts `bytes` more for the texture `name` (a level about to be uploaded); false, counting
  // nothing, past the ceiling or when the process has no memory for the name's record (the caller
  // deletes the name as for a refusal).
  static bool Hold(GLuint name, size_t bytes);
  // Deletes the texture (a name without counted levels too) and gives back what it counted.
  static void Delete(GLuint name);
  // A texture of `width` x `height` the ceiling refused, for `what` (its texture deleted already):
  // noted for the summary line; raised as std::bad_alloc inside a refusing engine call.
  static void Refused(const char16_t* what, int width, int height);
  // The textures refused so far, for a caller to tell whether what it made was refused for memory.
  static uint64_t Refusals();
};

}  // namespace tessel7
