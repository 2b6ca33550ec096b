// bind_text.cpp - the script class of the text node "GLESText" and the two scopes of its
// constants, Alignment and LinkType (their values are registered with the module's constants).
// Colours cross as new Color copies; "Size" pushes the node's own property. SetMatchData takes the
// runtime's byte vector, which only other modules make, or nil, which clears the match data.
#include <cstdint>
#include <vector>

#include "PropertyAttribute.h"
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/render/GLESText.h"
#include "tessel7/scene/SceneGraphObject.h"
#include "tessel7/scene/StringProperty.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using tessel7::Asset;
using tessel7::GLESText;
using tessel7::Node;
using tessel7::SceneGraphObject;

// Nil, the only match data a script of this module can give, clears the text's match data.
void SetMatchData(GLESText& text, const std::vector<uint8_t>* data) {
  // The two branches have to give one type, so a vector that was passed in is copied here and the
  // caller's own is left untouched. A null pointer becomes an empty vector, which means the member
  // function never has to deal with null.
  text.SetMatchData(data != nullptr ? *data : std::vector<uint8_t>());
}

// Empties the match data and the highlight pattern (whose change event fires, also when it was
// empty already), then what was highlighted.
void ClearHighlightData(GLESText& text) {
  // An empty vector, the same value that nil leads to in SetMatchData above.
  text.SetMatchData({});
  // This has to stay a reference: with a copy, the lines below would empty the copy and leave the
  // node's own pattern as it was.
  StringProperty& pattern = text.GetHLRegexProperty();
  // The field is assigned directly, without a setter, which is why the change is announced by hand
  // on the next line.
  pattern.value = Bstrlib::BString();
  // It comes after the assignment so that listeners reading the property find the empty pattern
  // and not the old one. There is no comparison with the former value, so clearing twice fires
  // twice.
  pattern.FireChanged();
  // This calls the node's member function and not this function again. Coming last, it also clears
  // highlighting that a listener put in place during the change event above.
  text.ClearHighlightData();
}

// The registration runs once, while static objects are set up, and covers the text node and the
// three types its members use. The unnamed namespace lets other binding files have a constant of
// the same name without a clash.
const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  // SetMatchData and ClearHighlightData name the free functions above, not the members of
  // GLESText. Pointing the rows at the members instead would lose the handling of nil and the
  // reset of the highlight pattern. Match data has a setter but no getter or attribute in this
  // table, and Size is there just as a property attribute. The two URL events are listed with a
  // getter and no setter, and their handlers get the node first, then the link's text and kind.
  module.Add(ClassTable<GLESText>(u"GLESText", u"_p_tessel7__GLESText", u"tessel7::GLESText *")
                 .Bases<Node>()
                 .Ancestors<SceneGraphObject, Asset>()
                 .Constructors<Constructor<GLESText>>()
                 .Methods({
                     Method<&GLESText::GetString>(u"GetString"),
                     Method<&GLESText::SetString>(u"SetString"),
                     Method<&GLESText::GetColor>(u"GetColor"),
                     Method<&GLESText::SetColor>(u"SetColor"),
                     Method<&GLESText::GetFontName>(u"GetFontName"),
                     Method<&GLESText::SetFontName>(u"SetFontName"),
                     Method<&GLESText::GetFontPath>(u"GetFontPath"),
                     Method<&GLESText::SetFontPath>(u"SetFontPath"),
                     Method<&GLESText::GetFontSize>(u"GetFontSize"),
                     Method<&GLESText::SetFontSize>(u"SetFontSize"),
                     Method<&GLESText::GetVerticalAlignment>(u"GetVerticalAlignment"),
                     Method<&GLESText::SetVerticalAlignment>(u"SetVerticalAlignment"),
                     Method<&GLESText::GetHorizontalAlignment>(u"GetHorizontalAlignment"),
                     Method<&GLESText::SetHorizontalAlignment>(u"SetHorizontalAlignment"),
                     Method<&GLESText::GetMultiLine>(u"GetMultiLine"),
                     Method<&GLESText::SetMultiLine>(u"SetMultiLine"),
                     Method<&GLESText::GetCache>(u"GetCache"),
                     Method<&GLESText::SetCache>(u"SetCache"),
                     Method<&GLESText::GetBold>(u"GetBold"),
                     Method<&GLESText::SetBold>(u"SetBold"),
                     Method<&GLESText::GetItalic>(u"GetItalic"),
                     Method<&GLESText::SetItalic>(u"SetItalic"),
                     Method<&GLESText::GetHLRegex>(u"GetHLRegex"),
                     Method<&GLESText::SetHLRegex>(u"SetHLRegex"),
                     Method<&GLESText::GetHLColor>(u"GetHLColor"),
                     Method<&GLESText::SetHLColor>(u"SetHLColor"),
                     Method<&GLESText::GetHLBackgroundColorEnable>(u"GetHLBackgroundColorEnable"),
                     Method<&GLESText::SetHLBackgroundColorEnable>(u"SetHLBackgroundColorEnable"),
                     Method<&GLESText::GetHLBackgroundColor>(u"GetHLBackgroundColor"),
                     Method<&GLESText::SetHLBackgroundColor>(u"SetHLBackgroundColor"),
                     Method<&GLESText::GetURLHighlight>(u"GetURLHighlight"),
                     Method<&GLESText::SetURLHighlight>(u"SetURLHighlight"),
                     Method<&SetMatchData>(u"SetMatchData"),
                     Method<&ClearHighlightData>(u"ClearHighlightData"),
                 })
                 .Attributes({
                     PropertyAttribute<&GLESText::GetSize>(u"Size"),
                     Attribute<&GLESText::GetString, &GLESText::SetString>(u"String"),
                     Attribute<&GLESText::GetColor, &GLESText::SetColor>(u"Color"),
                     Attribute<&GLESText::GetFontName, &GLESText::SetFontName>(u"FontName"),
                     Attribute<&GLESText::GetFontPath, &GLESText::SetFontPath>(u"FontPath"),
                     Attribute<&GLESText::GetFontSize, &GLESText::SetFontSize>(u"FontSize"),
                     Attribute<&GLESText::GetVerticalAlignment, &GLESText::SetVerticalAlignment>(
                         u"VerticalAlignment"),
                     Attribute<&GLESText::GetHorizontalAlignment, &GLESText::SetHorizontalAlignment>(
                         u"HorizontalAlignment"),
                     Attribute<&GLESText::GetMultiLine, &GLESText::SetMultiLine>(u"MultiLine"),
                     Attribute<&GLESText::GetCache, &GLESText::SetCache>(u"Cache"),
                     Attribute<&GLESText::GetBold, &GLESText::SetBold>(u"Bold"),
                     Attribute<&GLESText::GetItalic, &GLESText::SetItalic>(u"Italic"),
                     Attribute<&GLESText::GetHLRegex, &GLESText::SetHLRegex>(u"HLRegex"),
                     Attribute<&GLESText::GetHLColor, &GLESText::SetHLColor>(u"HLColor"),
                     Attribute<&GLESText::GetHLBackgroundColorEnable, &GLESText::SetHLBackgroundColorEnable>(
                         u"HLBackgroundColorEnable"),
                     Attribute<&GLESText::GetHLBackgroundColor, &GLESText::SetHLBackgroundColor>(
                         u"HLBackgroundColor"),
                     Attribute<&GLESText::GetURLHighlight, &GLESText::SetURLHighlight>(u"URLHighlight"),
                     Attribute<&GLESText::GetOnURLPress>(u"OnURLPress")
                         .Note("handler(node, link, kind, handled): the pointer went down on a link: its text and "
                               "its LinkType_ constant"),
                     Attribute<&GLESText::GetOnURLRelease>(u"OnURLRelease")
                         .Note("handler(node, link, kind, handled): it came up on a link"),
                 }));
  // The byte vector gets a type name but no constructor or methods, so a script can pass one on to
  // SetMatchData but can't make or read one through this row. The name has to be spelled just as
  // in the modules that make such vectors, with "unsigned char" where the C++ code says uint8_t.
  module.Add(PlainType<std::vector<uint8_t>>(u"_p_std__vectorTunsigned_char_t", u"std::vector< unsigned char > *"));
  // The C++ type is the nested Value, but the names given to scripts are those of the enclosing
  // Alignment.
  module.Add(Enumeration<tessel7::Alignment::Value>(u"Alignment", u"_p_tessel7__Alignment", u"tessel7::Alignment *"));
  // The link handlers of GLESText get one of these values as their third argument, kind.
  module.Add(Enumeration<tessel7::LinkType::Value>(u"LinkType", u"_p_tessel7__LinkType", u"tessel7::LinkType *"));
  // Reached once all four types are added; the result itself carries no information about them.
  return true;
}();

}  // namespace
