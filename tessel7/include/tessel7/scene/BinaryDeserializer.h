// BinaryDeserializer.h - the reader of ".tessel7" binary scene files.
// The file has no header: it is a sequence of records {32-bit type (1 element, 2 attribute, others
// skipped), 32-bit name hash, 32-bit payload size, payload}, little-endian and unpadded, and an
// element's payload is again a sequence of records. The whole file is read into one block that
// the nodes share. Every size is checked against what is left of the enclosing payload before it
// is used: a record that is cut short or claims more than is left ends the scan, as if the
// sequence ended there.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/BinarySceneBuffer.h"
#include "tessel7/scene/IDeserializer.h"

class TESSEL7_API BinaryDeserializer : public IDeserializer {
 public:
  BinaryDeserializer();
  ~BinaryDeserializer() override;

  // False for a null path, a file that can't be opened, an empty file, or a failed allocation or
  // read; each but the null path is one trace line with the path and the reason. A file that loads
  // but holds a record its parent can't hold gets one trace line with that record's byte offset
  // (the scan stops there, so what follows it is not seen).
  bool Load(const char16_t* path) override;
  bool LoadMemory(const void* bytes, int length) override;

  bool GetChild(uint32_t hash, DeserializerNodePtr& node) override;
  bool GetRoot(DeserializerNodePtr& node) override;  // always false
  bool GetChildren(uint32_t hash, DeserializerNodeList& nodes) override;
  bool GetAllChildren(DeserializerNodeList& nodes) override;

 private:
  boost::intrusive_ptr<BinarySceneBuffer> m_buffer;
};
