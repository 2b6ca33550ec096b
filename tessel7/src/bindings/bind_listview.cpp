// bind_listview.cpp - the script classes of list views: the two instances of the list-view template
// ("ListViewBase_IItemGenerator_IListLayout" and
// "ListViewBase_ISequentialItemGenerator_ISequentialListLayout", each a node and an item host) and
// the scene's list views "ListView" and "SequentialListView" that derive from them. Scripts get list
// views from the scene, borrowed; they hand a list view the generator and the layout they made, and
// the list view owns them from then on. GetGenerator and GetLayout push the handles the list view
// keeps (nil when none); "Viewport" is the list view's own property object.
#include <string>

#include "PropertyAttribute.h"
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/lists/IItemGenerator.h"
#include "tessel7/lists/IListLayout.h"
#include "tessel7/lists/ISequentialItemGenerator.h"
#include "tessel7/lists/ISequentialListLayout.h"
#include "tessel7/lists/ListView.h"
#include "tessel7/lists/SequentialListView.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using tessel7::Asset;
using tessel7::IItemHost;
using tessel7::ListViewBase;
using tessel7::Node;
using tessel7::SceneGraphObject;

// The handle the list view keeps, pushed as it is kept.
template <class View, ostrim::SwigScriptObject (View::*Handle)() const>
int PushHandle(lua_State* L) {
  (detail::ArgReader<View&, word::Object>::Read(L, 1)->*Handle)().Push(L);
  return 1;
}

// One instance of the template and the scene class that derives from it. The names are the
// instance's script name, type name and display name, then the same three of the scene class;
// `scrolled` says what "VerticalScroll" gives in that instance.
template <class Generator, class Layout, class Scene>
void AddListView(SwigModuleTable& module, const char16_t* const (&names)[6], const char* scrolled) {
  using View = ListViewBase<Generator, Layout>;
  module.Add(ClassTable<View>(names[0], names[1], names[2])
                 .template Bases<Node, IItemHost>()
                 .template Ancestors<SceneGraphObject, Asset>()
                 .Methods({
                     Method<&View::ApplyScrollDelta>(u"ApplyScrollDelta")
                         .Note("scrolls by that many pixels (y: further down the list)"),
                     Method<&View::HasComponent>(u"HasComponent"),
                     Method<&View::ApplyMomentum>(u"ApplyMomentum")
                         .Note("sets the list gliding at that speed (a scroll physics' Velocity)"),
                     Method<&View::GetMomentum>(u"GetMomentum"),
                     Method<&View::ClearMomentum>(u"ClearMomentum"),
                     Method<&View::EnableMomentum>(u"EnableMomentum"),
                     Method<&View::DisableMomentum>(u"DisableMomentum"),
                     Method<&View::IsScrolling>(u"IsScrolling"),
                     Method<&View::IndicatorBarVisibility>(u"IndicatorBarVisibility"),
                     Method<&PushHandle<View, &View::GetGenerator>>(u"GetGenerator"),
                     Method<&View::SetGenerator, Arg<2, word::Taken>>(u"SetGenerator"),
                     Method<&View::HasGenerator>(u"HasGenerator"),
                     Method<&PushHandle<View, &View::GetLayout>>(u"GetLayout"),
                     Method<&View::SetLayout, Arg<2, word::Taken>>(u"SetLayout"),
                     Method<&View::HasLayout>(u"HasLayout"),
                     Method<&View::FocusItems>(u"FocusItems"),
                     Method<&View::ForceLayout>(u"ForceLayout"),
                     Method<&View::JumpToIndex>(u"JumpToIndex")
                         .Note("scrolls to the item of that index (from 0)"),
                     Method<&View::JumpToFirstVisible>(u"JumpToFirstVisible"),
                     Method<&View::GetIndexAtPoint>(u"GetIndexAtPoint")
                         .Note("the index (from 0; a realized index in a sequential list) under a point of the "
                               "list's own space (y up from its top, so negative inside); -1: none"),
                     Method<&View::GetIndexAtMousePoint>(u"GetIndexAtMousePoint")
                         .Note("the index (from 0) under a point in window pixels, as Mouse.x and Mouse.y give it; "
                               "-1: none"),
                     Method<&View::GetVerticalScrollOffset>(u"GetVerticalScrollOffset"),
                     Method<&View::SetVerticalScrollOffset>(u"SetVerticalScrollOffset"),
                     Method<&View::GetHorizontalScrollOffset>(u"GetHorizontalScrollOffset"),
                     Method<&View::SetHorizontalScrollOffset>(u"SetHorizontalScrollOffset"),
                     Method<&View::GetAllowScrollToEnd>(u"GetAllowScrollToEnd"),
                     Method<&View::SetAllowScrollToEnd>(u"SetAllowScrollToEnd"),
                     Method<&View::GetComponentLibraryName>(u"GetComponentLibraryName"),
                     Method<&View::GetComponentLibraryID>(u"GetComponentLibraryID"),
                     Method<&View::GetMouseBehavior>(u"GetMouseBehavior"),
                     Method<&View::SetMouseBehavior>(u"SetMouseBehavior"),
                     Method<&View::GetIndicatorBarOffset>(u"GetIndicatorBarOffset"),
                     Method<&View::SetIndicatorBarOffset>(u"SetIndicatorBarOffset"),
                 })
                 .Attributes({
                     PropertyAttribute<&View::GetViewportProperty>(u"Viewport"),
                     Attribute<&View::GetVerticalScrollOffset, &View::SetVerticalScrollOffset>(u"VerticalScroll")
                         .Note(scrolled),
                     Attribute<&View::GetHorizontalScrollOffset, &View::SetHorizontalScrollOffset>(
                         u"HorizontalScroll"),
                     Attribute<&View::GetAllowScrollToEnd, &View::SetAllowScrollToEnd>(u"AllowScrollToEnd"),
                     Attribute<&View::GetComponentLibraryName>(u"ComponentLibraryName"),
                     Attribute<&View::GetComponentLibraryID>(u"ComponentLibraryID"),
                     Attribute<&View::GetMouseBehavior, &View::SetMouseBehavior>(u"MouseBehavior"),
                     Attribute<&View::GetIndicatorBarOffset, &View::SetIndicatorBarOffset>(u"IndicatorBarOffset"),
                     Attribute<&View::OnIndicatorBarVisibility>(u"OnIndicatorBarVisibility")
                         .Note("handler(shown): the auto-hiding indicator bar came (true) or went (false)"),
                 }));
  module.Add(ClassTable<Scene>(names[3], names[4], names[5])
                 .template Bases<View>()
                 .template Ancestors<Node, IItemHost, SceneGraphObject, Asset>());
}

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  AddListView<tessel7::IItemGenerator, tessel7::IListLayout, tessel7::ListView>(
      module, {u"ListViewBase_IItemGenerator_IListLayout",
               u"_p_tessel7__ListViewBaseT_tessel7__IItemGenerator_tessel7__IListLayout_t",
               u"tessel7::ListViewBase< tessel7::IItemGenerator,tessel7::IListLayout > *", u"ListView",
               u"_p_tessel7__ListView", u"tessel7::ListView *"},
      "how far the list is scrolled, in pixels from its top");
  AddListView<tessel7::ISequentialItemGenerator, tessel7::ISequentialListLayout, tessel7::SequentialListView>(
      module, {u"ListViewBase_ISequentialItemGenerator_ISequentialListLayout",
               u"_p_tessel7__ListViewBaseT_tessel7__ISequentialItemGenerator_tessel7__ISequentialListLayout_t",
               u"tessel7::ListViewBase< tessel7::ISequentialItemGenerator,tessel7::ISequentialListLayout > *",
               u"SequentialListView", u"_p_tessel7__SequentialListView", u"tessel7::SequentialListView *"},
      "always 0, and set in vain: a sequential layout scrolls only by steps; how far the list is scrolled is its "
      "layout's `GetScrollOffset().y` (scripting.md, Group headers)");
  return true;
}();

}  // namespace
