// XmlDeserializer.cpp - reading an XML scene file and finding its top-level elements.
#include "tessel7/scene/XmlDeserializer.h"

#include "tessel7/foundation/PathHelpers.h"
#include "Tessel7DeserializerXml.h"
#include "XmlDeserializerNode.h"

// Each load parses its text into a fresh Tessel7DeserializerXml, and the lookups hand out nodes
// that point into its document. Those nodes share the data by reference count, so nodes from an
// earlier load stay usable after a later load replaces m_data.
XmlDeserializer::XmlDeserializer() : m_data(new Tessel7DeserializerXml) {}

XmlDeserializer::~XmlDeserializer() = default;

bool XmlDeserializer::Load(const char16_t* path) {
  if (path == nullptr) return false;
  RemoveFileSpec(path, folder);
  m_data.reset(new Tessel7DeserializerXml);
  return m_data->ParseFile(path, u"XmlDeserializer");
}

bool XmlDeserializer::LoadMemory(const void* bytes, int length) {
  // Replaced before the arguments are checked, so a refused call still drops the previous
  // document; Load with a null path keeps it. The folder stays as the last Load set it.
  m_data.reset(new Tessel7DeserializerXml);
  if (bytes == nullptr || length <= 0) return false;
  return m_data->Parse(static_cast<const uint8_t*>(bytes), static_cast<size_t>(length), u"the text in memory");
}

bool XmlDeserializer::GetChild(uint32_t hash, DeserializerNodePtr& node) {
  return XmlDeserializerNode::FindChild(m_data, &m_data->document, hash, folder, node);
}

bool XmlDeserializer::GetRoot(DeserializerNodePtr& node) {
  node = new XmlDeserializerNode(m_data, &m_data->document, folder);
  return true;
}

bool XmlDeserializer::GetChildren(uint32_t hash, DeserializerNodeList& nodes) {
  XmlDeserializerNode::AppendChildren(m_data, &m_data->document, false, hash, folder, nodes);
  // Finding no match is not a failure: the list just gains nothing.
  return true;
}

bool XmlDeserializer::GetAllChildren(DeserializerNodeList& nodes) {
  XmlDeserializerNode::AppendChildren(m_data, &m_data->document, true, 0, folder, nodes);
  return true;
}


void XmlDeserializer::NoteUnread() { m_data->NoteUnread(&m_data->document); }
