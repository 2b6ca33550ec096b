// Language.cpp - reading language files into string tables.
// The file's UTF-16 text is converted to UTF-8 and parsed as 8-bit XML (the parser can't classify
// UTF-16 units); ids and texts are converted back to UTF-16 as they are stored.
#include "tessel7/text/Language.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include <boost/make_shared.hpp>
#include <rapidxml.hpp>

#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/FileStream.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/scene/XmlText.h"

namespace tessel7 {

using Bstrlib::BString;

namespace {

// The parser recurses once per element level; a language file nests five.
constexpr int kMaxNesting = 1024;

// A file that is there but could not be read counts in the run's problems, named with why: a scene
// whose strings did not load shows their ids.
void NoteNotLoaded(const char16_t* path, std::u16string_view why) {
  ProblemTally::Note(ProblemTally::kLanguageFileNotLoaded, std::u16string(path) + u" (" + std::u16string(why) + u")");
}

void TraceParseError(const char16_t* path, const char* what, const uint8_t* bytes, size_t length, ptrdiff_t offset) {
  Debug::Trace(u"Language::Load - rapidxml::parse_error caught what = %s \n",
               XmlParseFailure(what, bytes, length, offset, path).c_str());
  NoteNotLoaded(path, XmlParseFailure(what, bytes, length, offset, nullptr));
}

BString FromUtf8(const char* text, size_t size) {
  return BString::__UTF8ToBString(text, static_cast<int>(size));
}

// The file's bytes; false when it can't be opened or read whole (a missing file is not traced:
// a movie need not have strings).
bool ReadFile(const char16_t* path, std::vector<uint8_t>& bytes) {
  FileStream file;
  if (!file.Initialize(path)) return false;
  const int length = file.GetLength();
  if (length < 0) return false;
  bytes.resize(static_cast<size_t>(length));
  if (length == 0 || file.Read(bytes.data(), length) == length) return true;
  Debug::Trace(u"Language::Load - %s could not be read whole \n", path);
  NoteNotLoaded(path, u"it could not be read whole");
  return false;
}

}  // namespace

size_t Language::IdHash::operator()(const BString& id) const {
  return NameHash(id.View());
}

boost::shared_ptr<Language> Language::Create(const char16_t* path) {
  if (path == nullptr) {
    Debug::AssertFailure(u"wszPath", u".\\src\\Language", 22);
    return {};
  }
  auto language = boost::make_shared<Language>();
  language->Load(path);
  return language;
}

bool Language::Load(const char16_t* path) {
  if (path == nullptr) return false;
  m_strings.clear();
  try {
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) return false;
    XmlTextBuffer text;
    size_t size = 0;
    const XmlTextResult converted = Utf16FileToUtf8(bytes.data(), bytes.size(), text, size);
    if (converted != XmlTextResult::Ok) {
      Debug::Trace(u"Language::Load - %s: %s \n", path, XmlTextRefusal(converted));
      NoteNotLoaded(path, XmlTextRefusal(converted));
      return false;
    }
    if (XmlNestsDeeperThan(text.get(), size, kMaxNesting)) {
      TraceParseError(path, "elements nested too deeply", nullptr, 0, -1);
      return false;
    }
    auto document = std::make_unique<rapidxml::xml_document<char>>();
    try {
      document->parse<rapidxml::parse_default>(text.get());
    } catch (const rapidxml::parse_error& error) {
      TraceParseError(path, error.what(), bytes.data(), bytes.size(), error.where<char>() - text.get());
      return false;
    }

    rapidxml::xml_node<char>* xliff = document->first_node("xliff");
    rapidxml::xml_node<char>* file = xliff ? xliff->first_node("file") : nullptr;
    rapidxml::xml_node<char>* body = file ? file->first_node("body") : nullptr;
    if (body == nullptr) {
      const char16_t* missing = xliff == nullptr  ? u"\"xliff\" element at the top"
                                : file == nullptr ? u"\"file\" element in \"xliff\""
                                                  : u"\"body\" element in \"file\"";
      Debug::Trace(u"Language::Load - %s: no %s \n", path, missing);
      NoteNotLoaded(path, u"no " + std::u16string(missing));
      return false;
    }
    for (auto* unit = body->first_node("trans-unit"); unit != nullptr; unit = unit->next_sibling("trans-unit")) {
      const rapidxml::xml_attribute<char>* id = unit->first_attribute("id");
      const rapidxml::xml_node<char>* source = unit->first_node("source");
      if (id == nullptr || source == nullptr) continue;
      m_strings.try_emplace(FromUtf8(id->value(), id->value_size()),
                            FromUtf8(source->value(), source->value_size()));
    }
    return true;
  } catch (const std::bad_alloc&) {
    m_strings.clear();
    return false;
  }
}

bool Language::GetString(const BString& id, BString& text) const {
  const auto found = m_strings.find(id);
  if (found == m_strings.end()) return false;
  text = found->second;
  return true;
}

void Language::SetString(const BString& id, const BString& text) { m_strings.insert_or_assign(id, text); }

void Language::Clear() { m_strings.clear(); }

}  // namespace tessel7
