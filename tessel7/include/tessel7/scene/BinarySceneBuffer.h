// BinarySceneBuffer.h - the bytes of one binary scene file, shared by its reader and nodes.
// The whole file is one block held by an owning memory stream; nodes are views into it and keep
// the buffer alive through its reference count.
#pragma once

#include "tessel7/foundation/CountedObject.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/MemoryStream.h"

class TESSEL7_API BinarySceneBuffer : public CountedObject {
 public:
  MemoryStream stream;
};
