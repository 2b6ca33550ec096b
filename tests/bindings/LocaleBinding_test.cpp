// Tests of the script face of localisation: a movie's locale seen as a scene's global "Locale",
// languages loaded and linked by scripts (found only while a script holds them), the holders of a
// language, and the errors of wrong arguments.
#include <gtest/gtest.h>

#include <string>

#include "script/PooledState.h"
#include "support/CapturedTrace.h"
#include "support/LanguageFile.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/bindings/luaopen_tessel7.h"
#include "tessel7/script/SwigScriptObject.h"
#include "tessel7/text/Locale.h"

namespace {

using Bstrlib::BString;
using tessel7::Locale;

// Opens the engine's script module on a fresh state and lends it the fixture's own locale as the
// global "Locale". Each test starts from one loaded locale with a single entry of its own and one
// language file on disk that nothing has linked yet.
struct LocaleBindings : ::testing::Test {
  LocaleBindings() {
    // "extra" exists only in this file, so finding it proves the link works. "own" is also in the
    // locale's table, with different text, so it shows which table answers first.
    root.Write("strings/extra.xml", t7test::LanguageFile({{u"extra", u"Extra"}, {u"own", u"linked"}}));
    // The movie's path supplies the folder for language paths: with this one, "menu" gives
    // \Program Files\Shell\.\locales\en-us\menu.en-us.xml.
    locale.Load(nullptr, u"en-us", u"\\Program Files\\Shell\\home.t7");
    locale.AddString(BString(u"own"), BString(u"own"));
    luaopen_tessel7(L);
    // The 0 leaves ownership with the fixture: the locale is a member here, so a collection by the
    // script must not delete it.
    ostrim::SwigScriptObject{Locale::s_pvSwigType, &locale, 0}.SetGlobal(L, u"Locale");
  }

  std::string Run(const std::string& code) { return L.Run(code); }
  std::u16string Get(const char16_t* id) {
    // Kept in a named variable so that the text outlives the view until it is copied.
    const BString text = locale.GetString(BString(id));
    return std::u16string(text.View());
  }

  t7test::TempDeviceRoot root;
  Locale locale;
  // Declared last so that it is destroyed first: closing the state collects the script's objects
  // while the locale they refer to still exists.
  scripttest::PooledState L;
};

TEST_F(LocaleBindings, ALinkedLanguageIsFoundWhileTheScriptHoldsIt) {
  // "held" is a global because the language has to survive the end of this chunk for the checks
  // that follow. An id found in no table comes back as itself, which is why "extra" answers
  // "extra" before the link and "Extra" after it. Linking the same language twice also answers
  // true.
  EXPECT_EQ(Run("assert(swig_type(Locale) == 'tessel7::Locale *')\n"
                "held = Language_Create('\\\\strings\\\\extra.xml')\n"
                "assert(swig_type(held) == 'boost::shared_ptr<tessel7::Language > *')\n"
                "assert(Locale:GetString('extra') == 'extra')\n"
                "assert(Locale:Link(held) == true and Locale:Link(held) == true)\n"
                "assert(Locale:GetString('extra') == 'Extra')\n"
                "assert(Locale:GetString('own') == 'own', 'the own table comes first')\n"
                "assert(Locale:GetString('none') == 'none')\n"
                "assert(Locale:GetLanguagePath('menu') ==\n"
                "       '\\\\Program Files\\\\Shell\\\\.\\\\locales\\\\en-us\\\\menu.en-us.xml')"),
            "");
  EXPECT_EQ(Get(u"extra"), u"Extra");
  // Collecting the only holder ends the language, and the lookup falls back to the id although
  // nothing was unlinked.
  EXPECT_EQ(Run("held = nil collectgarbage() collectgarbage()\n"
                "assert(Locale:GetString('extra') == 'extra')"),
            "");
  EXPECT_EQ(Get(u"extra"), u"extra");
}

TEST_F(LocaleBindings, HoldersShareOneOwner) {
  // A holder made from a language that another holder owns shares that owner: the locale's weak
  // link stays good while either holder lives.
  EXPECT_EQ(Run("local first = Language_Create('\\\\strings\\\\extra.xml')\n"
                "local copy = shared_ptrLanguage(first)\n"
                "assert(copy:__deref__() == first:__deref__())\n"
                "fromLanguage = shared_ptrLanguage(first:__deref__())\n"
                "assert(fromLanguage:__deref__() == first:__deref__())\n"
                "Locale:Link(fromLanguage)\n"
                "kept = first"),
            "");
  // The holder the link was made through goes first. Had it owned the language separately, the
  // link would end here instead of lasting through "kept".
  EXPECT_EQ(Run("fromLanguage = nil collectgarbage() collectgarbage()\n"
                "assert(Locale:GetString('extra') == 'Extra')"),
            "");
  // A language reached through a holder keeps that holder alive.
  EXPECT_EQ(Run("kept = nil collectgarbage() collectgarbage()\n"
                "assert(Locale:GetString('extra') == 'extra')\n"
                "language = shared_ptrLanguage():Create('\\\\strings\\\\extra.xml'):__deref__()\n"
                "collectgarbage() collectgarbage()\n"
                "again = shared_ptrLanguage(language)\n"
                "Locale:Link(again)\n"
                "assert(Locale:GetString('extra') == 'Extra')"),
            "");
}

TEST_F(LocaleBindings, EmptyHoldersAndWrongArguments) {
  t7test::CapturedTrace trace;
  // An absent path or a table gives an empty holder, while a missing file still gives a language,
  // just one without entries.
  EXPECT_EQ(Run("local none = Language_Create()\n"
                "assert(swig_type(none) == 'boost::shared_ptr<tessel7::Language > *')\n"
                "assert(none:__deref__() == nil)\n"
                "assert(shared_ptrLanguage():__deref__() == nil and shared_ptrLanguage(nil):__deref__() == nil)\n"
                "assert(Language_Create({}):__deref__() == nil)\n"
                "assert(Language_Create('\\\\strings\\\\missing.xml'):__deref__() ~= nil, 'a table, empty')\n"
                "assert(Language_Create(12):__deref__() ~= nil, 'a number is a path')\n"
                "assert(Locale:Link(nil) == false)\n"
                "assert(Language == nil, 'no constructor')"),
            "");
  // The null path is reported in the trace and not raised, so the script above ran to its end.
  EXPECT_TRUE(trace.Contains("wszPath in .\\src\\Language at line 22")) << trace.Text();
  // Two arguments fit no form of the constructor, so its dispatcher answers. One argument of a
  // wrong type, as in the next check, is named by its position instead.
  EXPECT_EQ(Run("shared_ptrLanguage(1, 2)"), "test:1: No matching function for overloaded 'new_shared_ptrLanguage'");
  EXPECT_EQ(Run("shared_ptrLanguage('x')"),
            "test:1: Invalid argument 1 to 'shared_ptrLanguage' (shared_ptrLanguage expected, got string)");
  // Called with a dot, so the table lands in the object's place as argument 1. With a colon, as
  // for Link below, the object is argument 1 and the string is argument 2.
  EXPECT_EQ(Run("local holder = shared_ptrLanguage() holder.Create({}, 'x')"),
            "test:1: Invalid argument 1 to 'Create' (shared_ptrLanguage expected, got table)");
  EXPECT_EQ(Run("Locale:Link('x')"), "test:1: Invalid argument 2 to 'Link' (shared_ptrLanguage expected, got string)");
  // An object of another bound class is refused by its type before it could be read as a locale.
  EXPECT_EQ(Run("Locale.GetString(shared_ptrLanguage(), 'x')"),
            "test:1: Invalid argument 1 to 'GetString' (Locale expected, got shared_ptrLanguage)");
}

}  // namespace
