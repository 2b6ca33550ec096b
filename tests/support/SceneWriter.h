// SceneWriter.h - builds one scene tree in a test and writes it in both scene-file encodings.
// Elements carry attributes of every value type the readers know and nested children; names and
// text are UTF-16, so any script can be used. The same tree comes out as ".tessel7" binary bytes
// and as ".t7" XML bytes (little-endian UTF-16 with its signature), so a test can run one content
// through both readers. Numbers are written as the raw words the readers return (fixed-point
// components as 16.16: 1.0 is 65536).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDeviceRoot.h"

namespace t7test {

class SceneWriter {
 public:
  class Element {
   public:
    explicit Element(std::u16string name) : m_name(std::move(name)) {}

    Element& Int(std::u16string name, int32_t value);
    Element& Bool(std::u16string name, bool value);
    Element& String(std::u16string name, std::u16string value);
    // Two words (Vector2, Size), three (Vector3) or four (Rect, RectF).
    Element& Words(std::u16string name, std::vector<int32_t> words);
    Element& Color(std::u16string name, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    Element& Blob(std::u16string name, std::vector<uint8_t> bytes);
    // Appends a child and returns it, for building deeper levels.
    Element& Add(std::u16string name);
    // Appends a finished child and returns this element.
    Element& Child(Element child);
    // Appends a "Property" child of the name and returns it, for its value.
    Element& Property(std::u16string name);
    // Appends an "Object" child of the type with the instance name and returns it.
    Element& Object(std::u16string type, std::u16string instanceName);
    // The same, shown for the whole of a test's run (a Duration of 100,000 frames).
    Element& ShownObject(std::u16string type, std::u16string instanceName);

   private:
    friend class SceneWriter;
    enum class Kind { Int, Bool, String, Words, Color, Blob };
    struct Attribute {
      std::u16string name;
      Kind kind;
      std::vector<int32_t> words;  // Int, Bool, Words; Color's four bytes
      std::u16string text;
      std::vector<uint8_t> bytes;
    };

    std::u16string m_name;
    std::vector<Attribute> m_attributes;
    std::vector<Element> m_children;
  };

  // Appends a top-level element and returns it.
  Element& Add(std::u16string name);

  std::string Binary() const;
  std::string Xml() const;
  // Writes "<stem>.tessel7" and "<stem>.t7" (a host path relative to the root, "scenes/main").
  void WriteBoth(const TempDeviceRoot& root, const std::string& stem) const;

 private:
  std::vector<Element> m_top;
};

}  // namespace t7test
