// bind_windowsprite.cpp - the script class "CWindowSprite": a node hosting a native window (an
// edit box or a Today window) drawn as a captured texture. Its methods show and hide the window,
// drive the input panel and the edit box (text, style, limits, commands and their queries, popup
// menu definition, background image); its attributes are the three events and the window's text
// and style. A window handle goes out as a new "HWND" box; style words cross as integers.
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/scene/SceneGraphObject.h"
#include "tessel7/windows/CWindowSprite.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using tessel7::Asset;
using tessel7::CWindowSprite;
using tessel7::Node;
using tessel7::SceneGraphObject;

// The plug-in window as a new box holding its handle (also a null one).
int GetDLLChildHWND(lua_State* L) {
  CWindowSprite* sprite = detail::ArgReader<CWindowSprite&, word::Object>::Read(L, 1);
  void* word = sprite->GetDLLChildHWND();
  SwigPushValueCopy(L, &word, sizeof word, TypeSlot<WindowBox>::type);
  return 1;
}

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<CWindowSprite>(u"CWindowSprite", u"_p_tessel7__CWindowSprite", u"tessel7::CWindowSprite *")
                 .Bases<Node>()
                 .Ancestors<SceneGraphObject, Asset>()
                 .Constructors<Constructor<CWindowSprite>>()
                 .Methods({
                     Method<&CWindowSprite::SetShowWindowFlag>(u"SetShowWindowFlag"),
                     Method<&CWindowSprite::GetShowWindowFlag>(u"GetShowWindowFlag"),
                     Method<&CWindowSprite::ShowInputPanel>(u"ShowInputPanel"),
                     Method<&CWindowSprite::QueryInputPanelState>(u"QueryInputPanelState"),
                     Method<&CWindowSprite::EnableAutoPopupSIP>(u"EnableAutoPopupSIP"),
                     Method<&CWindowSprite::EnableAutoHideSIP>(u"EnableAutoHideSIP"),
                     Method<&CWindowSprite::UpdateCoordinate>(u"UpdateCoordinate"),
                     Method<&CWindowSprite::SetWindowSize>(u"SetWindowSize"),
                     Method<&CWindowSprite::UpdateWindow>(u"UpdateWindow"),
                     Method<&CWindowSprite::SetForeground>(u"SetForeground"),
                     Method<&CWindowSprite::IsForgroundWndFullScreen>(u"IsForgroundWndFullScreen"),
                     Method<&CWindowSprite::SetCursorAtEnd>(u"SetCursorAtEnd"),
                     Method<&CWindowSprite::SetInputTextType>(u"SetInputTextType"),
                     Method<&CWindowSprite::SetInputTextLimit>(u"SetInputTextLimit"),
                     Method<&CWindowSprite::SetInputContext>(u"SetInputContext"),
                     Method<&GetDLLChildHWND>(u"GetDLLChildHWND"),
                     Method<&CWindowSprite::SetMenuItem>(u"SetMenuItem"),
                     Method<&CWindowSprite::SetHintText>(u"SetHintText"),
                     Method<&CWindowSprite::Copy>(u"Copy"),
                     Method<&CWindowSprite::Undo>(u"Undo"),
                     Method<&CWindowSprite::Paste>(u"Paste"),
                     Method<&CWindowSprite::Cut>(u"Cut"),
                     Method<&CWindowSprite::Clear>(u"Clear"),
                     Method<&CWindowSprite::SelectAll>(u"SelectAll"),
                     Method<&CWindowSprite::IsCopyEnable>(u"IsCopyEnable"),
                     Method<&CWindowSprite::IsUnDoEnable>(u"IsUnDoEnable"),
                     Method<&CWindowSprite::IsPasteEnable>(u"IsPasteEnable"),
                     Method<&CWindowSprite::IsCutEnable>(u"IsCutEnable"),
                     Method<&CWindowSprite::IsCopyEnable>(u"IsClearEnable"),
                     Method<&CWindowSprite::IsSelectAllEnable>(u"IsSelectAllEnable"),
                     Method<&CWindowSprite::SetTransparentFilePath>(u"SetTransparentFilePath"),
                     Method<&CWindowSprite::GetWindowTextW>(u"GetWindowText"),
                     Method<&CWindowSprite::SetWindowTextW>(u"SetWindowText"),
                     Method<&CWindowSprite::GetStyle>(u"GetStyle"),
                     Method<&CWindowSprite::SetStyle>(u"SetStyle"),
                 })
                 .Attributes({
                     Attribute<&CWindowSprite::GetOnTextChanged>(u"OnTextChanged")
                         .Note("handler(): the edit box's text changed"),
                     Attribute<&CWindowSprite::GetOnSIPUP>(u"OnSIPUP")
                         .Note("handler(): the input panel came up for the edit box"),
                     Attribute<&CWindowSprite::GetOnTrackPopupMenu>(u"OnTrackPopupMenu")
                         .Note("handler(item): an item of the edit box's popup menu was chosen (from 1)"),
                     Attribute<&CWindowSprite::GetWindowTextW, &CWindowSprite::SetWindowTextW>(u"WindowText"),
                     Attribute<&CWindowSprite::GetStyle, &CWindowSprite::SetStyle>(u"Style"),
                 }));
  return true;
}();

}  // namespace
