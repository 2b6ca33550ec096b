// bind_list.cpp - the script classes of list items, item hosts and layout interfaces.
// "ListAlignment" and "ListAlignmentOptions" are the scopes of a jump's constants.
// "IListItem" (its selection events and state), "ComponentListItem" (a component that is a list
// item; one made by a script is the script's until it hands it over), "IItemHost" (the list as
// its layout and generator see it), "ILayout" (scrolling, momentum, snapping, jumps and the visible
// range of every layout, called through the interface so each layout answers in its own way),
// "IListLayout" and "ISequentialListLayout" (binding a layout to its generator by hand, and the
// item under a point). Vectors come back as new "Vector3F" copies; events are read-only attributes.
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/lists/ComponentListItem.h"
#include "tessel7/lists/IItemHost.h"
#include "tessel7/lists/IListLayout.h"
#include "tessel7/lists/ISequentialListLayout.h"
#include "Tessel7Module.h"

namespace tessel7 {
// A declaration is enough for signatures that pass this class by pointer or reference; using its
// members or its size would need its header. It has to stand in tessel7: inside the unnamed
// namespace below it would be a different class with the same name.
class ISequentialItemGenerator;
}

namespace {

using namespace ostrim::swig;
using tessel7::Asset;
using tessel7::Component;
using tessel7::ComponentListItem;
using tessel7::IItemHost;
using tessel7::IListItem;
using tessel7::IListLayout;
using tessel7::ILayout;
using tessel7::ISequentialListLayout;
using tessel7::Node;
using tessel7::SceneGraphObject;

// The list's node, pushed as an asset.
Asset* GetHostObject(IItemHost& host) { return host.GetHostObject(); }

using JumpToIndexClosest = Call<static_cast<void (ILayout::*)(unsigned)>(&ILayout::JumpToIndex)>;
using JumpToIndexAligned =
    Call<static_cast<void (ILayout::*)(unsigned, tessel7::ListAlignment::Value, tessel7::ListAlignmentOptions::Value)>(
        &ILayout::JumpToIndex)>;

// The order of the Add calls does not affect how the types resolve: JumpToIndex in ILayout's table
// uses two enums whose own tables are added after it. Node and Component, named as bases here, are
// not registered in this file, and their tables may be added before or after these, as
// initializers in different files have no fixed order.
const bool kRegistered = [] {
  // This must stay a reference: classes added to a copy would vanish with it when the lambda
  // returns.
  SwigModuleTable& module = Tessel7Module();
  // There is no constructor, so this table gives scripts no way to make a bare IListItem. Selected
  // has a getter and no setter: through this class a script can read the selection state but not
  // change it. The handlers receive the item, so one function can serve many items.
  module.Add(ClassTable<IListItem>(u"IListItem", u"_p_tessel7__IListItem", u"tessel7::IListItem *")
                 .Bases<Node>()
                 .Ancestors<SceneGraphObject, Asset>()
                 .Methods({
                     Method<&IListItem::GetOnSelected>(u"GetOnSelected"),
                     Method<&IListItem::GetOnDeselected>(u"GetOnDeselected"),
                     Method<&IListItem::GetSelected>(u"GetSelected"),
                 })
                 .Attributes({
                     Attribute<&IListItem::GetOnSelected>(u"OnSelected")
                         .Note("handler(item): the item was selected"),
                     Attribute<&IListItem::GetOnDeselected>(u"OnDeselected")
                         .Note("handler(item): it no longer is"),
                     Attribute<&IListItem::GetSelected>(u"Selected"),
                 }));
  // With two C++ bases, the IListItem part may lie at a different address from the object itself,
  // so conversions must go through the real types and never reinterpret the pointer. The class
  // adds no members here; the selection events and state are those in IListItem's table.
  module.Add(ClassTable<ComponentListItem>(u"ComponentListItem", u"_p_tessel7__ComponentListItem",
                                           u"tessel7::ComponentListItem *")
                 .Bases<Component, IListItem>()
                 .Ancestors<Node, SceneGraphObject, Asset>()
                 .Constructors<Constructor<ComponentListItem>>());
  // GetHostObject is bound through the free function above, whose return type makes the result an
  // Asset pointer. Its IItemHost reference parameter stands for the object the method is called
  // on, so scripts pass no further argument.
  module.Add(ClassTable<IItemHost>(u"IItemHost", u"_p_tessel7__IItemHost", u"tessel7::IItemHost *")
                 .Methods({
                     Method<&IItemHost::HostItem>(u"HostItem"),
                     Method<&IItemHost::UnhostItem>(u"UnhostItem"),
                     Method<&IItemHost::GetViewport>(u"GetViewport"),
                     Method<&GetHostObject>(u"GetHostObject"),
                 }));
  // JumpToIndex has a form with three arguments and a form with one, and none with two:
  // JumpToIndex(5) scrolls just far enough, JumpToIndex(5, ListAlignment_Top, option) aligns, and
  // leaving out only the option matches neither. Layouts differ in what they can do; a sequential
  // one scrolls only by steps, so a script written for any ILayout should ask
  // SupportsAbsoluteScrolling before relying on SetScrollOffset. AllowScrollToEnd is offered here
  // as methods only, though list views also have it as an attribute.
  module.Add(ClassTable<ILayout>(u"ILayout", u"_p_tessel7__ILayout", u"tessel7::ILayout *")
                 .Methods({
                     Method<&ILayout::GetAllowScrollToEnd>(u"GetAllowScrollToEnd"),
                     Method<&ILayout::SetAllowScrollToEnd>(u"SetAllowScrollToEnd"),
                     Method<&ILayout::ResetScrolling>(u"ResetScrolling"),
                     Method<&ILayout::SupportsRelativeScrolling>(u"SupportsRelativeScrolling"),
                     Method<&ILayout::ApplyScrollDelta>(u"ApplyScrollDelta"),
                     Method<&ILayout::SupportsAbsoluteScrolling>(u"SupportsAbsoluteScrolling"),
                     Method<&ILayout::GetScrollOffset>(u"GetScrollOffset")
                         .Note("how far the list is scrolled, in pixels (y: down the list)"),
                     Method<&ILayout::SetScrollOffset>(u"SetScrollOffset"),
                     Method<&ILayout::GetMaxScrollOffset>(u"GetMaxScrollOffset"),
                     Method<&ILayout::SupportsMomentum>(u"SupportsMomentum"),
                     Method<&ILayout::ApplyMomentum>(u"ApplyMomentum"),
                     Method<&ILayout::EnableMomentum>(u"EnableMomentum"),
                     Method<&ILayout::DisableMomentum>(u"DisableMomentum"),
                     Method<&ILayout::IsScrolling>(u"IsScrolling"),
                     Method<&ILayout::SupportsSnapping>(u"SupportsSnapping"),
                     Method<&ILayout::EnableSnapping>(u"EnableSnapping"),
                     Method<&ILayout::DisableSnapping>(u"DisableSnapping"),
                     Overloaded<JumpToIndexAligned, JumpToIndexClosest>(u"JumpToIndex")
                         .Note("scrolls to the item of that index (from 0), its row placed as a ListAlignment_ "
                               "constant says (ListAlignment_Top: at the top of the view, as far as the list "
                               "scrolls), at once or animated (a ListAlignmentOptions_ constant); given the index "
                               "alone, just far enough to show the row, at once"),
                     Method<&ILayout::JumpToFirstVisible>(u"JumpToFirstVisible"),
                     Method<&ILayout::GetVisibleHeadIndex>(u"GetVisibleHeadIndex")
                         .Note("the first index shown (from 0)"),
                     Method<&ILayout::GetVisibleCount>(u"GetVisibleCount"),
                     Method<&ILayout::GetItemCount>(u"GetItemCount"),
                     Method<&ILayout::GetDisableVirtualization>(u"GetDisableVirtualization"),
                     Method<&ILayout::SetDisableVirtualization>(u"SetDisableVirtualization"),
                     Method<&ILayout::GetLowMomentumThreshold>(u"GetLowMomentumThreshold"),
                     Method<&ILayout::SetLowMomentumThreshold>(u"SetLowMomentumThreshold"),
                 })
                 .Attributes({
                     Attribute<&ILayout::GetDisableVirtualization, &ILayout::SetDisableVirtualization>(
                         u"DisableVirtualization"),
                     Attribute<&ILayout::onMomentumFinish>(u"onMomentumFinish")
                         .Note("handler(): a layout pass found the list at rest"),
                     Attribute<&ILayout::onLowMomentum>(u"onLowMomentum")
                         .Note("handler(): a gliding list slowed below LowMomentumThreshold (once a glide)"),
                     Attribute<&ILayout::onUpdateLayout>(u"onUpdateLayout")
                         .Note("handler(): a layout pass placed the items"),
                     Attribute<&ILayout::GetLowMomentumThreshold, &ILayout::SetLowMomentumThreshold>(
                         u"LowMomentumThreshold"),
                 }));
  // These are the values for the second argument of the aligned JumpToIndex. The note there spells
  // them with this script name as prefix, so a rename must be carried over to it.
  module.Add(Enumeration<tessel7::ListAlignment::Value>(u"ListAlignment", u"_p_tessel7__ListAlignment",
                                                        u"tessel7::ListAlignment *"));
  // These are the values for the third argument, which chooses between an immediate and an
  // animated jump. The form that takes the index alone has no such choice and jumps at once.
  module.Add(Enumeration<tessel7::ListAlignmentOptions::Value>(
      u"ListAlignmentOptions", u"_p_tessel7__ListAlignmentOptions", u"tessel7::ListAlignmentOptions *"));
  // GetIndexAtPoint measures y upward while GetScrollOffset counts y downward, so a point 250
  // pixels below the top has y = -250. Test the result for -1 before handing it to JumpToIndex,
  // which takes an unsigned index.
  module.Add(ClassTable<IListLayout>(u"IListLayout", u"_p_tessel7__IListLayout", u"tessel7::IListLayout *")
                 .Bases<ILayout>()
                 .Methods({
                     Method<&IListLayout::IsInitialized>(u"IsInitialized"),
                     Method<&IListLayout::Initialize>(u"Initialize"),
                     Method<&IListLayout::Finalize>(u"Finalize"),
                     Method<&IListLayout::GetIndexAtPoint>(u"GetIndexAtPoint")
                         .Note("the index (from 0) under a point of the list's own space (y up from its top, so "
                               "negative inside); -1: none"),
                 }));
  // This is a sibling of IListLayout, not a kind of it: the two share only ILayout, so neither can
  // stand in for the other, and each goes with its own list view template instance. Its lookup
  // returns a realized index, hence the different method name; do not treat that number as an
  // IListLayout index.
  module.Add(ClassTable<ISequentialListLayout>(u"ISequentialListLayout", u"_p_tessel7__ISequentialListLayout",
                                               u"tessel7::ISequentialListLayout *")
                 .Bases<ILayout>()
                 .Methods({
                     Method<&ISequentialListLayout::IsInitialized>(u"IsInitialized"),
                     Method<&ISequentialListLayout::Initialize>(u"Initialize"),
                     Method<&ISequentialListLayout::Finalize>(u"Finalize"),
                     Method<&ISequentialListLayout::GetRealizedIndexAtPoint>(u"GetRealizedIndexAtPoint")
                         .Note("the realized index (from 0) under a point of the list's own space; -1: none"),
                 }));
  // Nothing in this file reads the value, yet the initializer still has to run because adding the
  // tables is a side effect.
  return true;
}();

}  // namespace
