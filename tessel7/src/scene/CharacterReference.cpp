// CharacterReference.cpp - why a scene file's character reference found nothing, as one trace line
// that names the object, what it asked for and what the movie has instead.
#include "tessel7/scene/CharacterReference.h"

#include <string>

#include "platform/text.h"
#include "tessel7/foundation/ProblemTally.h"

namespace tessel7 {

namespace {

constexpr uint32_t kType = NameHash(u"Type");
constexpr uint32_t kProperty = NameHash(u"Property");
constexpr uint32_t kName = NameHash(u"Name");
constexpr uint32_t kValue = NameHash(u"Value");
constexpr uint32_t kInstanceName = NameHash(u"Instance Name");

// The object's "Instance Name" as its scene file writes it, or empty.
std::u16string InstanceNameOf(IDeserializerNode& object) {
  DeserializerNodeList properties;
  object.GetChildren(kProperty, properties);
  for (const DeserializerNodePtr& property : properties) {
    const char16_t* name = nullptr;
    const char16_t* value = nullptr;
    if (property->GetAttributeText(kName, name) && NameHash(name) == kInstanceName &&
        property->GetAttributeText(kValue, value))
      return value;
  }
  return std::u16string();
}

std::u16string Text(const Bstrlib::BString& text) { return std::u16string(text.CStr(), text.length()); }

std::u16string WhyNothing(Movie* movie, const Bstrlib::BString& library, int id, const char16_t* kind) {
  LibraryManager* manager = movie != nullptr ? movie->GetLibraryManager() : nullptr;
  if (manager == nullptr) return u"the movie has no libraries";
  const Bstrlib::BString name = LibraryManager::ConvertPathToLibraryName(library);
  if (!manager->IsFiled(name)) {
    return u"this movie has no library \"" + Text(name) + u"\"; it has " + Text(manager->ListNames()) +
           u" (a scene file's own library is named after the file: " + Text(movie->GetPath()) + u" is \"" +
           Text(LibraryManager::ConvertPathToLibraryName(movie->GetPath())) + u"\")";
  }
  Library* found = manager->GetLibrary(name, false);
  if (found == nullptr) return u"that library did not load (the lines above say why)";
  Library::CharacterPtr character;
  if (!found->GetCharacter(id, character))
    return u"the library has no character whose \"LibraryID\" is " + std::u16string(platform::FormatString(u"%d", id));
  return u"that character is not a " + std::u16string(kind);
}

// The library a reference that names none of the movie's may have meant: a near name, else the
// scene file's own library (a scene copied under another name refers to its library by the old
// name); empty when the name is filed, or nothing is near.
std::u16string LibraryMeant(Movie* movie, const Bstrlib::BString& library) {
  LibraryManager* manager = movie != nullptr ? movie->GetLibraryManager() : nullptr;
  if (manager == nullptr) return std::u16string();
  const Bstrlib::BString name = LibraryManager::ConvertPathToLibraryName(library);
  if (manager->IsFiled(name)) return std::u16string();
  if (std::u16string meant = manager->NameMeant(name.View()); !meant.empty()) return meant;
  const Bstrlib::BString own = LibraryManager::ConvertPathToLibraryName(movie->GetPath());
  return manager->IsFiled(own) ? Text(own) : std::u16string();
}

}  // namespace

void TraceUnresolvedReference(IDeserializerNode& object, Movie* movie, const Bstrlib::BString& library, int id,
                              const char16_t* kind) {
  const char16_t* type = u"object";
  object.GetAttributeText(kType, type);
  std::u16string note = u"\"" + Text(library) + u"\" " + platform::FormatString(u"%d", id) + u" (for " + type + u" \"" +
                        InstanceNameOf(object) + u"\")";
  if (const std::u16string meant = LibraryMeant(movie, library); !meant.empty())
    note += u" (did you mean \"" + meant + u"\"?)";
  ProblemTally::Note(ProblemTally::kCharacterNotFound, note);
  Debug::Trace(u"CharacterReference - the %s \"%s\" names character %d of the library \"%s\", which gives nothing: %s \n",
               type, InstanceNameOf(object).c_str(), id, library.CStr(), WhyNothing(movie, library, id, kind).c_str());
}

}  // namespace tessel7
