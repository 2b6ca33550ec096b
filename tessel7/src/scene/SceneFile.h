// SceneFile.h - reading a whole scene file for a reader, and saying why when it can't.
// Each refusal is one trace line "<reader>::Load - <path> ...": the file could not be opened (with
// the system's reason), it is empty, or it could not be read whole. The readers then refuse the
// file; what they find wrong inside it they trace themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "luart/fastheap.h"

class FileStream;

namespace scene_file {

struct FreeBlock {
  void operator()(uint8_t* block) const { fast_free(block); }
};
// A block from the fast heap, so that a memory stream can adopt it.
using Bytes = std::unique_ptr<uint8_t[], FreeBlock>;

// Opens the file and tells its length, tracing why when it can't be opened or is empty.
bool Open(const char16_t* path, const char16_t* reader, FileStream& file, int& length);
// Reads the file into a block of exactly its length. `reader` names the reader in the trace, such as
// u"XmlDeserializer".
bool Read(const char16_t* path, const char16_t* reader, Bytes& bytes, int& length);

// Why the last open of `path` on this thread failed, from the platform's error code: "it is a
// folder", "no such file", and so on.
std::u16string OpenFailureReason(const char16_t* path);

}  // namespace scene_file
