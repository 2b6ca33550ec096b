// TextureMemory.h - the memory of the textures the engine uploads, counted against the memory
// ceiling (luart/ceiling.h) from the upload of each level to the texture's deletion. A level the
// ceiling refuses is not uploaded: the texture fails as one the driver refused does, the refusal is
// noted for the run's summary line, and inside a script's call of a bound operation the script gets
// "not enough memory". UI thread only, as GL is.
#pragma once

#include <GLES/gl.h>

#include <cstddef>

namespace tessel7 {

class TextureMemory {
 public:
  // The bytes of a level of `width` x `height` texels in `format` and `type`.
  static size_t LevelBytes(int width, int height, GLenum format, GLenum type);
  // Counts `bytes` more for the texture `name` (a level about to be uploaded); false, counting
  // nothing, past the ceiling.
  static bool Hold(GLuint name, size_t bytes);
  // Deletes the texture (a name without counted levels too) and gives back what it counted.
  static void Delete(GLuint name);
  // A texture of `width` x `height` the ceiling refused, for `what` (its texture deleted already):
  // noted for the summary line; raised as std::bad_alloc inside a refusing engine call.
  static void Refused(const char16_t* what, int width, int height);
};

}  // namespace tessel7
