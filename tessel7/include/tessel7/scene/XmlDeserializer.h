// XmlDeserializer.h - the reader of ".t7" XML scene files.
// The file is little-endian UTF-16 text that begins with its byte-order signature. It is read
// whole, converted to UTF-8 and parsed; a file without the signature, a big-endian file and
// malformed XML are refused (the parser's complaint is traced). Element and attribute names are
// matched by their NameHash; values are read from the attribute text (see the node's getters).
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/IDeserializer.h"

class Tessel7DeserializerXml;

class TESSEL7_API XmlDeserializer : public IDeserializer {
 public:
  XmlDeserializer();
  ~XmlDeserializer() override;

  // False for a null path, a file that can't be opened or read, an empty file, and text that is
  // not signed little-endian UTF-16 or not well-formed XML; each but the null path is one trace
  // line with the path and the reason.
  bool Load(const char16_t* path) override;
  bool LoadMemory(const void* bytes, int length) override;

  bool GetChild(uint32_t hash, DeserializerNodePtr& node) override;
  bool GetRoot(DeserializerNodePtr& node) override;  // always true
  bool GetChildren(uint32_t hash, DeserializerNodeList& nodes) override;
  bool GetAllChildren(DeserializerNodeList& nodes) override;
  void NoteUnread() override;

 private:
  boost::intrusive_ptr<Tessel7DeserializerXml> m_data;
};
