// XmlDeserializerNode.h - one element (or the whole document) of an XML scene file.
// Attributes are the element's XML attributes, children its child elements in document order;
// names are hashed afresh at every lookup. Values are read from the attribute text: numbers as
// "%d, %d, ..." (colours as four numbers keeping their low 8 bits), booleans true only for the
// exact text "True" (a text other than "True" and "False" reads as false and is noted among the
// run's problems), blobs as Base64. A value that can't be read whole leaves the output as it was.
// Each attribute and element a lookup finds is marked read in the file's data.
#pragma once

#include <boost/intrusive_ptr.hpp>
#include <rapidxml.hpp>

#include "tessel7/scene/IDeserializerNode.h"
#include "Tessel7DeserializerXml.h"

class XmlDeserializerNode : public IDeserializerNode {
 public:
  XmlDeserializerNode(boost::intrusive_ptr<Tessel7DeserializerXml> data, rapidxml::xml_node<char>* node,
                      const Bstrlib::BString& folder);
  ~XmlDeserializerNode() override;

  SceneEncoding GetEncoding() const override { return SceneEncoding::Xml; }
  uint32_t GetNameHash() const override;

  bool GetBlob(uint32_t hash, Blob& blob) override;
  bool GetVector3(uint32_t hash, Vector3& value) override;
  bool GetVector2(uint32_t hash, Vector2& value) override;
  bool GetRectF(uint32_t hash, RectF& value) override;
  bool GetRect(uint32_t hash, tessel7::Rect& value) override;
  bool GetSize(uint32_t hash, Size& value) override;
  bool GetColor(uint32_t hash, Color& value) override;
  bool GetString(uint32_t hash, Bstrlib::BString& value) override;
  bool GetInt(uint32_t hash, int32_t& value) override;
  bool GetBool(uint32_t hash, bool& value) override;
  bool GetAttributeText(uint32_t hash, const char16_t*& text) override;
  bool GetAttributeHash(uint32_t hash, uint32_t& textHash) override;

  bool GetChild(uint32_t hash, DeserializerNodePtr& child) override;
  bool GetChildren(uint32_t hash, DeserializerNodeList& children) override;
  bool GetAllChildren(DeserializerNodeList& children) override;
  // One node goes from child to child while no visitor keeps it.
  bool ForEachChild(uint32_t hash, const std::function<bool(DeserializerNodePtr&)>& visit) override;
  void SetAside() override { m_data->SetAside(m_node); }
  void NoteUnread() override { m_data->NoteUnread(m_node); }

  // Child lookups shared with the reader, over any parent (element or document).
  static bool FindChild(const boost::intrusive_ptr<Tessel7DeserializerXml>& data, rapidxml::xml_node<char>* parent,
                        uint32_t hash, const Bstrlib::BString& folder, DeserializerNodePtr& child);
  static void AppendChildren(const boost::intrusive_ptr<Tessel7DeserializerXml>& data,
                             rapidxml::xml_node<char>* parent, bool everyName, uint32_t hash,
                             const Bstrlib::BString& folder, DeserializerNodeList& children);

 private:
  rapidxml::xml_attribute<char>* FindAttribute(uint32_t hash) const;
  // Reads exactly `count` numbers of the attribute into `words`.
  bool ScanAll(uint32_t hash, int32_t* words, int count) const;
  // Notes a boolean attribute written neither "True" nor "False" among the run's problems.
  void NoteMisreadBoolean(const rapidxml::xml_attribute<char>& attribute) const;

  boost::intrusive_ptr<Tessel7DeserializerXml> m_data;
  rapidxml::xml_node<char>* m_node;
};
