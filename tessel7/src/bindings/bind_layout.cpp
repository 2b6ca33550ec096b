// bind_layout.cpp - the script classes of the grid layouts: "ScrollBehavior" (the scope of its two
// constants), "TileLayout" (cell size, selection
// node, key handling, scrolling options, the snapping constants and the selector hooks) and
// "PathLayout" (the path switches, smoothing factors and path hooks). Scripts make them with their
// constructors and own them until a list view takes them. Vectors come back as new "Vector3F"
// copies; events are read-only attributes; writing a switch or factor asks for no pass.
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/lists/PathLayout.h"
#include "tessel7/scene/Node.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using tessel7::IListLayout;
using tessel7::ILayout;
using tessel7::PathLayout;
using tessel7::TileLayout;

using SetItemSizeVector = Call<static_cast<void (TileLayout::*)(Vector3F)>(&TileLayout::SetItemSize)>;
using SetItemSizeComponents =
    Call<static_cast<void (TileLayout::*)(float, float, float)>(&TileLayout::SetItemSize)>;
// SetItemSize is overloaded, so its bare address is ambiguous, and the cast to an exact signature
// settles which one is meant. It is constexpr because it serves as a template argument of the
// ItemSize attribute below. An assignment supplies one value, so the Vector3F form fits there; the
// form with three floats is reached only through the SetItemSize method, which offers both.
// CalculateItemPosition gets the same treatment to pick the form that takes an index.
constexpr auto kSetItemSize = static_cast<void (TileLayout::*)(Vector3F)>(&TileLayout::SetItemSize);
constexpr auto kCalculateItemPosition =
    static_cast<Vector3F (TileLayout::*)(unsigned)>(&TileLayout::CalculateItemPosition);

// The lambda runs once, while the program initializes its namespace-scope objects, and its side
// effect is the point. C++ fixes no order for such initializers between source files, so nothing
// here may rely on bind_list.cpp having added IListLayout or ILayout yet; they are named here only
// as C++ types. No other file can refer to this constant, so a linker that takes objects from a
// static library only on demand would pass this one over, and its classes would not be registered.
const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  // The template argument is the enum Value, but the type name and display name are those of the
  // scope around it, tessel7::ScrollBehavior. No constant is listed here, so this line stays the
  // same when one is added. TileLayout below has an attribute also called ScrollBehavior: that one
  // is a setting of a single layout, this one the scope in the module.
  module.Add(Enumeration<tessel7::ScrollBehavior::Value>(u"ScrollBehavior", u"_p_tessel7__ScrollBehavior",
                                                         u"tessel7::ScrollBehavior *"));
  // Bases names the direct parent and Ancestors the rest of the chain, so both must follow the C++
  // hierarchy when it changes. Accessor pairs appear twice, as methods and as an attribute over
  // the same functions. ItemSize reads as a copy: changing a field of that vector leaves the
  // layout alone until the whole vector is assigned back. With the note's two cells to a row,
  // index 3 falls in row 3 / 2 = 1, column 3 % 2 = 1, so its y is negative. onMomentumFinish is
  // ILayout's own member, listed again with the same note.
  module.Add(ClassTable<TileLayout>(u"TileLayout", u"_p_tessel7__TileLayout", u"tessel7::TileLayout *")
                 .Bases<IListLayout>()
                 .Ancestors<ILayout>()
                 .Note("Items are laid out in rows of cells of the item size, as many to a row as the list's width "
                       "holds: items narrower than the list wrap into columns (200 wide in a 440 wide list: two to "
                       "a row). A side of 0 is the list's own.")
                 .Constructors<Constructor<TileLayout>>()
                 .Methods({
                     Method<kCalculateItemPosition>(u"CalculateItemPosition")
                         .Note("where the item of the entry at the index (from 0) lies, in list space: x right and "
                               "y up from the list's top-left corner, so rows below the first have negative y; "
                               "scrolling left out; (0, 0, 0) for an index the list does not have"),
                     Method<&TileLayout::GetItemSize>(u"GetItemSize"),
                     Overloaded<SetItemSizeVector, SetItemSizeComponents>(u"SetItemSize"),
                     Method<&TileLayout::GetSelectionNode>(u"GetSelectionNode"),
                     Method<&TileLayout::SetSelectionNode>(u"SetSelectionNode"),
                     Method<&TileLayout::GetRenderSelectionFirst>(u"GetRenderSelectionFirst"),
                     Method<&TileLayout::SetRenderSelectionFirst>(u"SetRenderSelectionFirst"),
                     Method<&TileLayout::GetScrollBehavior>(u"GetScrollBehavior"),
                     Method<&TileLayout::SetScrollBehavior>(u"SetScrollBehavior"),
                     Method<&TileLayout::GetBringSelectedIntoView>(u"GetBringSelectedIntoView"),
                     Method<&TileLayout::SetBringSelectedIntoView>(u"SetBringSelectedIntoView"),
                     Method<&TileLayout::GetDisableScrollClamping>(u"GetDisableScrollClamping"),
                     Method<&TileLayout::SetDisableScrollClamping>(u"SetDisableScrollClamping"),
                 })
                 .Attributes({
                     Attribute<&TileLayout::GetItemSize, kSetItemSize>(u"ItemSize"),
                     Attribute<&TileLayout::GetSelectionNode, &TileLayout::SetSelectionNode>(u"SelectionNode"),
                     Attribute<&TileLayout::GetRenderSelectionFirst, &TileLayout::SetRenderSelectionFirst>(
                         u"RenderSelectionFirst"),
                     Attribute<&TileLayout::GetScrollBehavior, &TileLayout::SetScrollBehavior>(u"ScrollBehavior"),
                     Attribute<&TileLayout::GetBringSelectedIntoView, &TileLayout::SetBringSelectedIntoView>(
                         u"BringSelectedIntoView"),
                     Attribute<&TileLayout::GetDisableScrollClamping, &TileLayout::SetDisableScrollClamping>(
                         u"DisableScrollClamping"),
                     Attribute<&TileLayout::SnapDelta>(u"SnapDelta"),
                     Attribute<&TileLayout::MinSnapMomentum>(u"MinSnapMomentum"),
                     Attribute<&TileLayout::MinDistanceMultiplier>(u"MinDistanceMultiplier"),
                     Attribute<&TileLayout::MinSnapVelocity>(u"MinSnapVelocity"),
                     Attribute<&TileLayout::ExtendShowSelector>(u"ExtendShowSelector")
                         .Note("handler(node, handled): the selection node is about to show; handled.value = true "
                               "leaves it hidden"),
                     Attribute<&TileLayout::ExtendHideSelector>(u"ExtendHideSelector")
                         .Note("handler(node, handled): it is about to hide; handled.value = true leaves it shown"),
                     Attribute<&ILayout::onMomentumFinish>(u"onMomentumFinish")
                         .Note("handler(): a layout pass found the list at rest"),
                 }));
  // The members of TileLayout are not repeated; only what this class adds is listed. The path
  // settings come in sets of four (position, opacity, scale, rotation): a Use switch, a Smooth
  // switch, a smooth factor and an ExtendGet hook, so a further channel needs an entry in each
  // set. The four AtPoint hooks need both result.value and handled.value set, whereas the viewport
  // hook is answered by changing origin.value and size.value. OnItemArranged passes neither result
  // nor handled: it reports a placement and cannot replace it.
  module.Add(ClassTable<PathLayout>(u"PathLayout", u"_p_tessel7__PathLayout", u"tessel7::PathLayout *")
                 .Bases<TileLayout>()
                 .Ancestors<IListLayout, ILayout>()
                 .Constructors<Constructor<PathLayout>>()
                 .Methods({Method<&PathLayout::NotifyPathChanged>(u"NotifyPathChanged")})
                 .Attributes({
                     Attribute<&PathLayout::UsePositionPath>(u"UsePositionPath"),
                     Attribute<&PathLayout::UseOpacityPath>(u"UseOpacityPath"),
                     Attribute<&PathLayout::UseScalePath>(u"UseScalePath"),
                     Attribute<&PathLayout::UseRotationPath>(u"UseRotationPath"),
                     Attribute<&PathLayout::SmoothPosition>(u"SmoothPosition"),
                     Attribute<&PathLayout::SmoothOpacity>(u"SmoothOpacity"),
                     Attribute<&PathLayout::SmoothScale>(u"SmoothScale"),
                     Attribute<&PathLayout::SmoothRotation>(u"SmoothRotation"),
                     Attribute<&PathLayout::PositionSmoothFactor>(u"PositionSmoothFactor"),
                     Attribute<&PathLayout::OpacitySmoothFactor>(u"OpacitySmoothFactor"),
                     Attribute<&PathLayout::ScaleSmoothFactor>(u"ScaleSmoothFactor"),
                     Attribute<&PathLayout::RotationSmoothFactor>(u"RotationSmoothFactor"),
                     Attribute<&PathLayout::ExtendGetRealizedViewport>(u"ExtendGetRealizedViewport")
                         .Note("handler(origin, size, handled): change origin.value and size.value to make items "
                               "outside the view"),
                     Attribute<&PathLayout::ExtendGetPositionAtPoint>(u"ExtendGetPositionAtPoint")
                         .Note("handler(index, position, point, result, handled): set result.value and handled.value "
                               "= true to place the item of that index (from 0)"),
                     Attribute<&PathLayout::ExtendGetOpacityAtPoint>(u"ExtendGetOpacityAtPoint")
                         .Note("handler(index, position, point, result, handled): the same for its opacity"),
                     Attribute<&PathLayout::ExtendGetScaleAtPoint>(u"ExtendGetScaleAtPoint")
                         .Note("handler(index, position, point, result, handled): the same for its scale"),
                     Attribute<&PathLayout::ExtendGetRotationAtPoint>(u"ExtendGetRotationAtPoint")
                         .Note("handler(index, position, point, result, handled): the same for its rotation"),
                     Attribute<&PathLayout::OnItemArranged>(u"OnItemArranged")
                         .Note("handler(index, node, position, point): the item of that index (from 0) was placed"),
                 }));
  // The value only gives the constant something to be initialized with. It is reached after all
  // three tables are added; an exception leaving the lambda before that would end the program
  // through std::terminate, since no caller can catch it during this stage of startup.
  return true;
}();

}  // namespace
