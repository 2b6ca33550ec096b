// bind_sequential.cpp - the script classes of sequential lists' generators.
// "ISequentialItemGenerator" (the run of records: starting, growing and shrinking it, its items,
// headers and selection by realized index), "SequentialItemGeneratorBaseint" and
// "SequentialItemGeneratorBaseLuaObject" (the entry behind a record, the collection handed out
// counted, and the generator's events and script hooks), "SequentialLibraryGeneratorint" and
// "SequentialLibraryGeneratorLuaObject" (made by scripts over a collection and a library
// component, with a header component bound by id or by name), and "LUASequentialGeneratorint"
// (made by scripts over a collection; its hooks hand over the items CreateComponentFromLibrary
// makes), and "SequentialLayout" (its item and header sizes, in one vector or three numbers, and
// its scrolling options). Items are handed out borrowed: the generator keeps owning them; scripts
// own the layouts they make until a list view takes them.
#include <string>

#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/lists/IListItem.h"
#include "tessel7/lists/LUASequentialGenerator.h"
#include "tessel7/lists/SequentialLayout.h"
#include "tessel7/lists/SequentialLibraryGenerator.h"
#include "tessel7/scene/Movie.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using Bstrlib::BString;
using ostrim::LuaObjectRef;
using tessel7::IGenerator;
using tessel7::ISequentialItemGenerator;
using tessel7::LUASequentialGenerator;
using tessel7::Movie;
using tessel7::ILayout;
using tessel7::ISequentialListLayout;
using tessel7::SequentialItemGeneratorBase;
using tessel7::SequentialLayout;
using tessel7::SequentialLibraryGenerator;

// The entry behind a record, as its script value (a number, or the value a reference refers to).
template <class T>
T GetDataByRealizedIndex(SequentialItemGeneratorBase<T>& generator, int index) {
  // The free function takes the generator as its first parameter, which is the form the method row
  // in AddGenerators names, with T filled in for each entry type. The index goes through unchanged
  // and unchecked here, and the entry comes back by value.
  return generator.GetDataByRealizedIndex(index);
}

// Serves both the GetCollectionSwig method and the reading side of the Collection attribute. It
// returns a raw pointer, which carries no count of its own, so both rows have to keep
// Ret<word::Counted>. A row without that word would hand the collection out on different ownership
// terms from the other one.
template <class T>
ICollection<T>* GetCollectionSwig(SequentialItemGeneratorBase<T>& generator) {
  return generator.GetCollection().get();  // the generator still holds it
}

// The writing side of the Collection attribute and a method of its own. Its parameter has the same
// pointer type that GetCollectionSwig returns, so what a script reads from one generator can be
// assigned to another over the same T.
template <class T>
void SetCollectionSwig(SequentialItemGeneratorBase<T>& generator, ICollection<T>* collection) {
  // Nothing is checked or counted at this point. A rule about null, or about replacing a
  // collection that is already set, has to be kept in SetCollection itself.
  generator.SetCollection(collection);
}

// The generator base and the library generator over T; `suffix` is the script names' ("int"),
// `type` the entry type as type names write it, `display` as display names do.
template <class T>
void AddGenerators(SwigModuleTable& module, const std::u16string& suffix, const std::u16string& type,
                   const std::u16string& display) {
  // Being static, the strings outlive this call, so the c_str() pointers given to the tables below
  // don't dangle once it returns. There is one array for each T, filled by the first call with
  // that T; a second call with the same T and another suffix would still get the first names. For
  // suffix, type and display "int", the first three are "SequentialItemGeneratorBaseint",
  // "_p_tessel7__SequentialItemGeneratorBaseTint_t" and "tessel7::SequentialItemGeneratorBase<int
  // > *".
  static const std::u16string names[] = {
      u"SequentialItemGeneratorBase" + suffix,
      u"_p_tessel7__SequentialItemGeneratorBaseT" + type + u"_t",
      u"tessel7::SequentialItemGeneratorBase<" + display + u" > *",
      u"SequentialLibraryGenerator" + suffix,
      u"_p_tessel7__SequentialLibraryGeneratorT" + type + u"_t",
      u"tessel7::SequentialLibraryGenerator<" + display + u" > *",
  };
  using Base = SequentialItemGeneratorBase<T>;
  using Library = SequentialLibraryGenerator<T>;
  using ById = Call<static_cast<void (Library::*)(Movie*, const BString&, int)>(&Library::SetHeaderComponent)>;
  using ByName =
      Call<static_cast<void (Library::*)(Movie*, const BString&, const BString&)>(&Library::SetHeaderComponent)>;
  // The table of the generator base takes names 0 to 2. It has no constructor row, so scripts get
  // these members through the classes derived from it. The word "template" is needed before Bases
  // and Ancestors because the table's type depends on T. The notes spell out each handler's
  // arguments by hand, and nothing ties them to the C++ signatures, so a changed event needs its
  // note changed too. In the hooks with a "handled" argument, the handler answers by writing to
  // the value fields, not by returning something.
  module.Add(ClassTable<Base>(names[0].c_str(), names[1].c_str(), names[2].c_str())
                 .template Bases<ISequentialItemGenerator>()
                 .template Ancestors<IGenerator, ICollectionNotify>()
                 .Methods({
                     Method<&GetDataByRealizedIndex<T>>(u"GetDataByRealizedIndex")
                         .Note("the value of the entry behind that realized index (from 0)"),
                     Method<&GetCollectionSwig<T>, Ret<word::Counted>>(u"GetCollectionSwig"),
                     Method<&SetCollectionSwig<T>>(u"SetCollectionSwig"),
                 })
                 .Attributes({
                     Attribute<&GetCollectionSwig<T>, &SetCollectionSwig<T>, Ret<word::Counted>>(u"Collection"),
                     Attribute<&Base::ItemCreated>(u"ItemCreated")
                         .Note("handler(entry, item): an item was made for the entry of that value, or, with "
                               "RecycleItems, an item used again: set all it shows"),
                     Attribute<&Base::ItemDestroyed>(u"ItemDestroyed")
                         .Note("handler(item): the item left the view"),
                     Attribute<&Base::HeaderCreated>(u"HeaderCreated")
                         .Note("handler(entry, header): a group header was made, before the entry of that value"),
                     Attribute<&Base::HeaderDestroyed>(u"HeaderDestroyed")
                         .Note("handler(header): the header left the view"),
                     Attribute<&Base::ItemDumpData>(u"ItemDumpData")
                         .Note("handler(entry, item): the item's data asked for by an auto-test dump"),
                     Attribute<&Base::ScriptGroupFunction>(u"GroupFunction")
                         .Note("handler(first, second): return true when a group header goes between these two "
                               "entries"),
                     Attribute<&Base::ExtendCanCreateHeaders>(u"ExtendCanCreateHeaders")
                         .Note("handler(): return true to let the list show group headers"),
                     Attribute<&Base::ExtendInternalCreateHeader>(u"ExtendInternalCreateHeader")
                         .Note("handler(entry, header, handled): set header.value to a header of your own and "
                               "handled.value = true"),
                     Attribute<&Base::ExtendInternalCreateNode>(u"ExtendInternalCreateNode")
                         .Note("handler(entry, item, handled): set item.value to an item of your own and "
                               "handled.value = true"),
                     Attribute<&Base::ExtendInternalGetHeaderSize>(u"ExtendInternalGetHeaderSize")
                         .Note("handler(viewport, itemSize, headerSize, index, size, handled): set size.value and "
                               "handled.value = true to size the header at that realized index"),
                     Attribute<&Base::ExtendInternalGetItemSize>(u"ExtendInternalGetItemSize")
                         .Note("handler(viewport, itemSize, headerSize, index, size, handled): the same for an item"),
                 }));
  // The library generator takes names 3 to 5. Its ancestors repeat the direct base and the
  // ancestors of the table above, because each table lists its whole chain by hand; a change to
  // the base's chain has to be made here as well. SetHeaderComponent is one script name over two
  // C++ overloads that differ just in the last argument: a number picks the component by id, a
  // string picks it by name.
  module.Add(ClassTable<Library>(names[3].c_str(), names[4].c_str(), names[5].c_str())
                 .template Bases<Base>()
                 .template Ancestors<ISequentialItemGenerator, IGenerator, ICollectionNotify>()
                 .template Constructors<Constructor<Library, ICollection<T>*, Movie*, const BString&, int>>()
                 .Methods({Overloaded<ById, ByName>(u"SetHeaderComponent")}));
}

// A size setter of the layout: one vector or three numbers.
template <void (SequentialLayout::*Vector)(Vector3F), void (SequentialLayout::*Components)(float, float, float)>
MethodRow SizeSetter(const char16_t* name) {
  // Both overloads share one script name and differ in their argument count: a call with one
  // vector goes to Vector, while a call such as SetItemSize(100, 40, 0) goes to Components. The
  // template parameters spell out the exact member signatures, so giving the two in the wrong
  // order doesn't compile.
  return Overloaded<Call<Vector>, Call<Components>>(name);
}

using Layout = SequentialLayout;
// The cast picks one overload, since the bare name SetItemSize stands for several and can't be
// used as a template argument by itself. This vector form is used twice below: in the SetItemSize
// method and as the setter of the ItemSize attribute, because an assignment carries a single
// value.
constexpr auto kSetItemSize = static_cast<void (Layout::*)(Vector3F)>(&Layout::SetItemSize);
// The three-number form reaches scripts through the method alone; the ItemSize attribute doesn't
// use it.
constexpr auto kSetItemSizeComponents = static_cast<void (Layout::*)(float, float, float)>(&Layout::SetItemSize);
// The header size follows the same split: the vector form serves both the method and the
// attribute, the three-number form below just the method.
constexpr auto kSetHeaderSize = static_cast<void (Layout::*)(Vector3F)>(&Layout::SetHeaderSize);
constexpr auto kSetHeaderSizeComponents =
    static_cast<void (Layout::*)(float, float, float)>(&Layout::SetHeaderSize);

// The constant exists for the side effect of its initializer: the lambda is called on the spot
// while the program's static objects are set up, and that call fills the module table. No other
// code here calls it, so removing the constant as unused would take these script classes away.
const bool kRegistered = [] {
  // The module is reached through a function call, not as a global object, which matters because
  // the order in which different source files run their initializers isn't fixed. It is held by
  // reference so that the rows land in the shared table and not in a copy.
  SwigModuleTable& module = Tessel7Module();
  using Sequential = ISequentialItemGenerator;
  // Most calls here take realized indexes, which differ from entry indexes. If the list starts at
  // entry 10 and a header is made before it, realized index 0 is the header and 1 is the item of
  // entry 10; RealizedIndexToCollectionIndex leads from one count to the other. SelectedIndex is
  // written through SelectRealizedIndex, so it too holds a realized index and not an entry's
  // position. The attributes use the same accessors as the method rows, so a renamed accessor has
  // to be changed in both.
  module.Add(ClassTable<Sequential>(u"ISequentialItemGenerator", u"_p_tessel7__ISequentialItemGenerator",
                                    u"tessel7::ISequentialItemGenerator *")
                 .Bases<IGenerator>()
                 .Ancestors<ICollectionNotify>()
                 .Methods({
                     Method<&Sequential::IsInitialized>(u"IsInitialized"),
                     Method<&Sequential::SetStartIndex>(u"SetStartIndex")
                         .Note("the entry (from 0) the list starts at"),
                     Method<&Sequential::MovePreviousHead>(u"MovePreviousHead"),
                     Method<&Sequential::MoveNextTail>(u"MoveNextTail"),
                     Method<&Sequential::MoveNextHead>(u"MoveNextHead"),
                     Method<&Sequential::MovePreviousTail>(u"MovePreviousTail"),
                     Method<&Sequential::GetRealizedItemCount>(u"GetRealizedItemCount"),
                     Method<&Sequential::RealizedIndexToCollectionIndex>(u"RealizedIndexToCollectionIndex")
                         .Note("realized indexes count the items and headers made, from 0; entries count from 0"),
                     Method<&Sequential::GetItem>(u"GetItem")
                         .Note("the item or header of that realized index (from 0)"),
                     Method<&Sequential::IsRealizedItemAHeader>(u"IsRealizedItemAHeader")
                         .Note("for a realized index (from 0)"),
                     Method<&Sequential::GetRealizedIndexForItem>(u"GetRealizedIndexForItem")
                         .Note("from 0; -1 for an object in no item"),
                     Method<&Sequential::GetChildNodeFromObject>(u"GetChildNodeFromObject"),
                     Method<&Sequential::GetSelectedIndex>(u"GetSelectedIndex")
                         .Note("a realized index (from 0); -1: none"),
                     Method<&Sequential::SelectRealizedIndex>(u"SelectRealizedIndex")
                         .Note("a realized index (from 0)"),
                     Method<&Sequential::GetRecycleItems>(u"GetRecycleItems"),
                     Method<&Sequential::SetRecycleItems>(u"SetRecycleItems"),
                     Method<&Sequential::GetRecycleHeaders>(u"GetRecycleHeaders"),
                     Method<&Sequential::SetRecycleHeaders>(u"SetRecycleHeaders"),
                 })
                 .Attributes({
                     Attribute<&Sequential::GetSelectedIndex, &Sequential::SelectRealizedIndex>(u"SelectedIndex")
                         .Note("a realized index (from 0); -1: none"),
                     Attribute<&Sequential::GetRecycleItems, &Sequential::SetRecycleItems>(u"RecycleItems")
                         .Note("items that left the view are used again, and ItemCreated fires again for them"),
                     Attribute<&Sequential::GetRecycleHeaders, &Sequential::SetRecycleHeaders>(u"RecycleHeaders"),
                 }));
  // This also registers SequentialItemGeneratorBase<int>, which the LUASequentialGeneratorint
  // table below names as its base.
  AddGenerators<int>(module, u"int", u"int", u"int");
  // Here the three spellings differ: the script names end in the short "LuaObject", the type names
  // write the scope as "ostrim__", and the display names keep "ostrim::".
  AddGenerators<LuaObjectRef>(module, u"LuaObject", u"ostrim__LuaObjectRef", u"ostrim::LuaObjectRef");
  using Scripted = LUASequentialGenerator<int>;
  // It derives from the generator base and not from the library generator, so it has the events
  // and hooks but no SetHeaderComponent, and its constructor takes just the collection. The type
  // and display names are written out here in the same pattern that AddGenerators builds.
  module.Add(ClassTable<Scripted>(u"LUASequentialGeneratorint", u"_p_tessel7__LUASequentialGeneratorTint_t",
                                  u"tessel7::LUASequentialGenerator<int > *")
                 .Bases<SequentialItemGeneratorBase<int>>()
                 .Ancestors<ISequentialItemGenerator, IGenerator, ICollectionNotify>()
                 .Constructors<Constructor<Scripted, ICollection<int>*>>()
                 .Methods({Method<&Scripted::CreateComponentFromLibrary>(u"CreateComponentFromLibrary")}));
  // The constructor takes no arguments, so a script sets sizes and options after making the
  // layout. Each of the four settings can be reached both as a getter and setter pair and as an
  // attribute, over the same C++ members.
  module.Add(ClassTable<Layout>(u"SequentialLayout", u"_p_tessel7__SequentialLayout", u"tessel7::SequentialLayout *")
                 .Bases<ISequentialListLayout>()
                 .Ancestors<ILayout>()
                 .Constructors<Constructor<Layout>>()
                 .Methods({
                     Method<&Layout::GetItemSize>(u"GetItemSize"),
                     SizeSetter<kSetItemSize, kSetItemSizeComponents>(u"SetItemSize"),
                     Method<&Layout::GetHeaderSize>(u"GetHeaderSize"),
                     SizeSetter<kSetHeaderSize, kSetHeaderSizeComponents>(u"SetHeaderSize"),
                     Method<&Layout::GetBringSelectedIntoView>(u"GetBringSelectedIntoView"),
                     Method<&Layout::SetBringSelectedIntoView>(u"SetBringSelectedIntoView"),
                     Method<&Layout::GetDisableScrollClamping>(u"GetDisableScrollClamping"),
                     Method<&Layout::SetDisableScrollClamping>(u"SetDisableScrollClamping"),
                 })
                 .Attributes({
                     Attribute<&Layout::GetItemSize, kSetItemSize>(u"ItemSize"),
                     Attribute<&Layout::GetHeaderSize, kSetHeaderSize>(u"HeaderSize"),
                     Attribute<&Layout::GetBringSelectedIntoView, &Layout::SetBringSelectedIntoView>(
                         u"BringSelectedIntoView"),
                     Attribute<&Layout::GetDisableScrollClamping, &Layout::SetDisableScrollClamping>(
                         u"DisableScrollClamping"),
                 }));
  // The value only gives the constant something to hold; the parentheses after the lambda are what
  // runs the registration.
  return true;
}();

}  // namespace
