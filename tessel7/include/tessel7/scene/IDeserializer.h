// IDeserializer.h - the reader of one scene file.
// A reader loads one file and hands out its top-level elements as nodes (IDeserializerNode.h).
// The nodes share the file's data, so they outlive the reader. Two readers exist, one per
// encoding: BinaryDeserializer (".tessel7" files) and XmlDeserializer (".t7" files).
#pragma once

#include <cstdint>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/scene/IDeserializerNode.h"

class TESSEL7_API IDeserializer {
 public:
  virtual ~IDeserializer();

  // Reads the file at a device path; true when it was read (and understood, for XML). `folder`
  // becomes the file's folder.
  virtual bool Load(const char16_t* path) = 0;
  // The same from bytes in memory (copied); `folder` is left as it is.
  virtual bool LoadMemory(const void* bytes, int length) = 0;

  // The first top-level element with that name.
  virtual bool GetChild(uint32_t hash, DeserializerNodePtr& node) = 0;
  // A node for the whole document, whose children are the top-level elements; the binary reader
  // has none and answers false.
  virtual bool GetRoot(DeserializerNodePtr& node) = 0;
  // Every top-level element with that name, appended in order; true.
  virtual bool GetChildren(uint32_t hash, DeserializerNodeList& nodes) = 0;
  // Every top-level element, appended in order; true.
  virtual bool GetAllChildren(DeserializerNodeList& nodes) = 0;
  // Once the file's load is done: notes among the run's problems ("scene file lines skipped") each
  // attribute and element the engine did not read, with its file and line (IDeserializerNode::SetAside
  // says what is left out). The binary reader, which has no lines, notes nothing.
  virtual void NoteUnread();

  Bstrlib::BString folder;
};
