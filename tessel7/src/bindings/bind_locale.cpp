// bind_locale.cpp - the script classes of localisation: "Locale" (a movie's locale, which scenes
// see as their global "Locale"), "Language" (a table of strings from one language file) and
// "shared_ptrLanguage" (a holder of a Language), and the module function "Language_Create".
// A locale links languages weakly: a script keeps the strings of a language it linked available by
// keeping its holder. A Language reached through a holder's __deref__ keeps that holder alive, and
// a holder made from such a Language shares its owner instead of becoming a second one.

#include <boost/shared_ptr.hpp>

#include "luart/boundary.h"
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/text/Language.h"
#include "tessel7/text/Locale.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using Bstrlib::BString;
using tessel7::Language;
using tessel7::Locale;
using SharedLanguage = boost::shared_ptr<Language>;

// A holder of the language: another holder of its owner when it has one, else its new owner (the
// script's ownership of it ends); an empty holder for nil.
SharedLanguage* NewHolder(Language* language) {
  if (language == nullptr) return new SharedLanguage();
  const SharedLanguage owner = language->weak_from_this().lock();
  return new SharedLanguage(owner ? owner : SharedLanguage(language));
}

Language* Deref(SharedLanguage& holder) { return holder.get(); }

// Nil links nothing.
bool LinkLanguage(Locale& locale, const SharedLanguage* language) {
  return language != nullptr && locale.Link(*language);
}

// A language loaded from the path at `index`: a string (or a number's text); anything else is no
// path, which the engine reports, giving an empty holder.
int PushCreated(lua_State* L, int index) {
  const auto path = luart::ToUtf16(L, index);
  return detail::ResultPusher<SharedLanguage, word::Object>::Push(L, Language::Create(path ? path->c_str() : nullptr));
}

int CreateLanguage(lua_State* L) { return PushCreated(L, 1); }

// As a method of a holder, which must be one but is not used.
int CreateThroughHolder(lua_State* L) {
  detail::ArgReader<SharedLanguage&, word::Object>::Read(L, 1);
  return PushCreated(L, 2);
}

constexpr auto kLanguagePath = static_cast<BString (Locale::*)(const char16_t*) const>(&Locale::GetLanguagePath);

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<Language>(u"Language", u"_p_tessel7__Language", u"tessel7::Language *"));
  module.Add(ClassTable<SharedLanguage>(u"shared_ptrLanguage", u"_p_boost__shared_ptrTtessel7__Language_t",
                                        u"boost::shared_ptr<tessel7::Language > *")
                 .Constructors<Constructor<SharedLanguage>, Call<&NewHolder, Arg<1, word::Taken>, Ret<word::New>>,
                               Constructor<SharedLanguage, const SharedLanguage&>>()
                 .Methods({
                     Method<&Deref, Ret<word::Dependent>>(u"__deref__"),
                     Method<&CreateThroughHolder>(u"Create"),
                 }));
  module.Add(ClassTable<Locale>(u"Locale", u"_p_tessel7__Locale", u"tessel7::Locale *")
                 .Methods({
                     Method<&Locale::GetString>(u"GetString"),
                     Method<kLanguagePath>(u"GetLanguagePath"),
                     Method<&LinkLanguage>(u"Link"),
                 }));
  module.AddFunctions({Function<&CreateLanguage>(u"Language_Create")});
  return true;
}();

}  // namespace
