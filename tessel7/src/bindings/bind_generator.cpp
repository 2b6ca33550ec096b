// bind_generator.cpp - the script classes of item generators.
// "IGenerator" (the cleanup settings), "IItemGenerator" (realizing, virtualizing and selecting by
// index, the item that holds an object, and the item events), "ILibraryGenerator" (head and tail
// components), "ItemGeneratorBaseint" and "ItemGeneratorBasestring" (a copy of the entry behind an
// index or an item, which the script owns, as a collection's GetItem gives it, and the collection,
// handed out counted), "LibraryGeneratorint" and "LibraryGeneratorstring" (made by scripts over a
// collection and a library component). Items are handed out borrowed: the generator keeps owning
// them. An object that lies in no realized item is a script error for GetIndexForItem and
// GetDataForItem.
#include <string>

#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/lists/IListItem.h"
#include "tessel7/lists/LibraryGenerator.h"
#include "tessel7/scene/Movie.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using Bstrlib::BString;
using tessel7::Asset;
using tessel7::IGenerator;
using tessel7::IItemGenerator;
using tessel7::ILibraryGenerator;
using tessel7::ItemGeneratorBase;
using tessel7::LibraryGenerator;
using tessel7::Movie;

// Selecting answers nothing to scripts.
void SelectObject(IItemGenerator& generator, Asset* object) { generator.SelectObject(object); }

// Takes the raw pointer out of the smart pointer that GetCollection() gives, so that the binding
// rows deal in a plain ICollection<T>*. No reference is added here: the counting comes from the
// Ret<word::Counted> that both rows using this function carry, the GetCollectionSwig method and
// the Collection attribute. A further row over it needs the same marker, or scripts would get the
// collection on other ownership terms.
template <class T>
ICollection<T>* GetCollectionSwig(ItemGeneratorBase<T>& generator) {
  return generator.GetCollection().get();  // the generator still holds it
}

// The counterpart of GetCollectionSwig, taking the same raw pointer type that the getter returns,
// so the two can stand together as the read and write sides of the Collection attribute. As a free
// function it takes the generator as its first parameter, which is the script object the method is
// called on.
template <class T>
void SetCollectionSwig(ItemGeneratorBase<T>& generator, ICollection<T>* collection) {
  generator.SetCollection(collection);
}

// The generator base and the library generator over T; `suffix` is the script names' ("int"),
// `type` the entry type as type names write it, `display` as display names do.
template <class T>
void AddGenerators(SwigModuleTable& module, const std::u16string& suffix, const std::u16string& type,
                   const std::u16string& display) {
  // Three names for the base followed by three for the library generator, each group in the order
  // script name, type name, display name. With T = int the first group is "ItemGeneratorBaseint",
  // "_p_tessel7__ItemGeneratorBaseTint_t" and "tessel7::ItemGeneratorBase<int > *". Being static,
  // the strings outlive the call, so the c_str() pointers handed to the tables stay good after it
  // returns. Each T has its own array, filled on the first call; a second call with the same T and
  // another suffix would still use the first names.
  static const std::u16string names[] = {
      u"ItemGeneratorBase" + suffix, u"_p_tessel7__ItemGeneratorBaseT" + type + u"_t",
      u"tessel7::ItemGeneratorBase<" + display + u" > *", u"LibraryGenerator" + suffix,
      u"_p_tessel7__LibraryGeneratorT" + type + u"_t", u"tessel7::LibraryGenerator<" + display + u" > *",
  };
  using Base = ItemGeneratorBase<T>;
  using Library = LibraryGenerator<T>;
  // Bases names the direct base and Ancestors the ones further up, here the bases that
  // IItemGenerator and IGenerator list in their own tables. A change to that chain has to be
  // repeated in each table below it. There is no constructor row, so scripts cannot make this
  // class by itself. The word "template" before the member calls is required because the table's
  // type depends on T.
  module.Add(ClassTable<Base>(names[0].c_str(), names[1].c_str(), names[2].c_str())
                 .template Bases<IItemGenerator>()
                 .template Ancestors<IGenerator, ICollectionNotify>()
                 .Methods({
                     Method<&Base::GetData, Ret<word::New>>(u"GetData")
                         .Note("a copy of the entry of that index (from 0) as a handle, which scripts cannot read: "
                               "keep the values in a table of your own, or take them from ItemCreated"),
                     Method<&Base::GetDataForItem, Ret<word::New>>(u"GetDataForItem")
                         .Note("the same, for the entry an item shows"),
                     Method<&GetCollectionSwig<T>, Ret<word::Counted>>(u"GetCollectionSwig"),
                     Method<&SetCollectionSwig<T>>(u"SetCollectionSwig"),
                 })
                 .Attributes({Attribute<&GetCollectionSwig<T>, &SetCollectionSwig<T>, Ret<word::Counted>>(u"Collection")}));
  // The class has two direct bases, the entry-typed generator and ILibraryGenerator; Ancestors
  // covers what lies above the first, since the second lists no bases. It adds no methods of its
  // own, just the constructor, whose type list must match the parameters of a LibraryGenerator<T>
  // constructor in order.
  module.Add(ClassTable<Library>(names[3].c_str(), names[4].c_str(), names[5].c_str())
                 .template Bases<Base, ILibraryGenerator>()
                 .template Ancestors<IItemGenerator, IGenerator, ICollectionNotify>()
                 .template Constructors<Constructor<Library, ICollection<T>*, Movie*, const BString&, int>>());
}

// The lambda runs once while the program's static objects are initialised, and adding the tables
// is its whole purpose. The language does not fix the order of such initialisers between source
// files, so nothing in here may count on another file's classes having been added already.
const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  // Each of the three settings appears twice, as a Get/Set method pair and as an attribute over
  // the same two functions, so both spellings reach the same value. The two hints are plain calls
  // with no value to read back, hence methods alone.
  module.Add(ClassTable<IGenerator>(u"IGenerator", u"_p_tessel7__IGenerator", u"tessel7::IGenerator *")
                 .Bases<ICollectionNotify>()
                 .Methods({
                     Method<&IGenerator::HintDelayVirtualization>(u"HintDelayVirtualization"),
                     Method<&IGenerator::HintEnableVirtualization>(u"HintEnableVirtualization"),
                     Method<&IGenerator::GetForceImmediateCleanup>(u"GetForceImmediateCleanup"),
                     Method<&IGenerator::SetForceImmediateCleanup>(u"SetForceImmediateCleanup"),
                     Method<&IGenerator::GetMaximumItemsPendingCleanup>(u"GetMaximumItemsPendingCleanup"),
                     Method<&IGenerator::SetMaximumItemsPendingCleanup>(u"SetMaximumItemsPendingCleanup"),
                     Method<&IGenerator::GetCleanupIdleDelay>(u"GetCleanupIdleDelay"),
                     Method<&IGenerator::SetCleanupIdleDelay>(u"SetCleanupIdleDelay"),
                 })
                 .Attributes({
                     Attribute<&IGenerator::GetForceImmediateCleanup, &IGenerator::SetForceImmediateCleanup>(
                         u"ForceImmediateCleanup"),
                     Attribute<&IGenerator::GetMaximumItemsPendingCleanup, &IGenerator::SetMaximumItemsPendingCleanup>(
                         u"MaximumItemsPendingCleanup"),
                     Attribute<&IGenerator::GetCleanupIdleDelay, &IGenerator::SetCleanupIdleDelay>(
                         u"CleanupIdleDelay"),
                 }));
  // Writing SelectedIndex runs SelectIndex itself, so it follows the same rules: with five entries
  // and no head item, assigning 7 changes nothing and assigning -1 clears the selection. The event
  // attributes have a getter and no setter, so scripts can connect to an event but not replace it.
  // For RealizeItem a head item shifts the entries by one: with three entries, the head is 0 and
  // the entries are 1 to 3.
  module.Add(ClassTable<IItemGenerator>(u"IItemGenerator", u"_p_tessel7__IItemGenerator",
                                        u"tessel7::IItemGenerator *")
                 .Bases<IGenerator>()
                 .Ancestors<ICollectionNotify>()
                 .Methods({
                     Method<&IItemGenerator::RealizeItem>(u"RealizeItem")
                         .Note("makes the item of that index (from 0; with a head item, 0 is the head and the "
                               "entries follow)"),
                     Method<&IItemGenerator::VirtualizeItem>(u"VirtualizeItem")
                         .Note("lets the item of that index go"),
                     Method<&IItemGenerator::GetItem>(u"GetItem")
                         .Note("the item of that index (from 0), nil when it is not made"),
                     Method<&IItemGenerator::Reset>(u"Reset"),
                     Method<&SelectObject>(u"SelectObject"),
                     Method<&IItemGenerator::GetIndexForItem>(u"GetIndexForItem")
                         .Note("the index (from 0) of the item that holds the object; an object in no item is a "
                               "script error"),
                     Method<&IItemGenerator::GetChildNodeFromObject>(u"GetChildNodeFromObject"),
                     Method<&IItemGenerator::GetSelectedIndex>(u"GetSelectedIndex")
                         .Note("from 0; -1: none"),
                     Method<&IItemGenerator::SelectIndex>(u"SelectIndex")
                         .Note("from 0; -1 selects none; other indexes out of range are ignored"),
                     Method<&IItemGenerator::GetRecycleItems>(u"GetRecycleItems"),
                     Method<&IItemGenerator::SetRecycleItems>(u"SetRecycleItems"),
                     Method<&IItemGenerator::GetSelectedIndexChanged>(u"GetSelectedIndexChanged"),
                     Method<&IItemGenerator::GetItemCreated>(u"GetItemCreated"),
                     Method<&IItemGenerator::GetItemDestroyed>(u"GetItemDestroyed"),
                     Method<&IItemGenerator::GetHeadItemCreated>(u"GetHeadItemCreated"),
                     Method<&IItemGenerator::GetHeadItemDestroyed>(u"GetHeadItemDestroyed"),
                     Method<&IItemGenerator::GetTailItemCreated>(u"GetTailItemCreated"),
                     Method<&IItemGenerator::GetTailItemDestroyed>(u"GetTailItemDestroyed"),
                     Method<&IItemGenerator::GetItemDumpData>(u"GetItemDumpData"),
                 })
                 .Attributes({
                     Attribute<&IItemGenerator::GetSelectedIndex, &IItemGenerator::SelectIndex>(u"SelectedIndex")
                         .Note("from 0; -1: none"),
                     Attribute<&IItemGenerator::GetRecycleItems, &IItemGenerator::SetRecycleItems>(u"RecycleItems")
                         .Note("items that left the view are used again, and ItemCreated fires again for them"),
                     Attribute<&IItemGenerator::GetSelectedIndexChanged>(u"SelectedIndexChanged")
                         .Note("handler(previous, index): the selected index changed (from 0; -1: none)"),
                     Attribute<&IItemGenerator::GetItemCreated>(u"ItemCreated")
                         .Note("handler(entry, item): an item was made for the entry of that value, or, with "
                               "RecycleItems, an item used again: set all it shows"),
                     Attribute<&IItemGenerator::GetItemDestroyed>(u"ItemDestroyed")
                         .Note("handler(item): the item left the view"),
                     Attribute<&IItemGenerator::GetHeadItemCreated>(u"HeadItemCreated")
                         .Note("handler(item): the head item was made"),
                     Attribute<&IItemGenerator::GetHeadItemDestroyed>(u"HeadItemDestroyed")
                         .Note("handler(item): the head item left the view"),
                     Attribute<&IItemGenerator::GetTailItemCreated>(u"TailItemCreated")
                         .Note("handler(item): the tail item was made"),
                     Attribute<&IItemGenerator::GetTailItemDestroyed>(u"TailItemDestroyed")
                         .Note("handler(item): the tail item left the view"),
                     Attribute<&IItemGenerator::GetItemDumpData>(u"ItemDumpData")
                         .Note("handler(entry, item): the item's data asked for by an auto-test dump"),
                 }));
  // No bases are listed, so this is a root of its own beside the IGenerator chain, and
  // LibraryGenerator joins the two. Both components can be set but not read back, which is why
  // there are no attributes.
  module.Add(ClassTable<ILibraryGenerator>(u"ILibraryGenerator", u"_p_tessel7__ILibraryGenerator",
                                           u"tessel7::ILibraryGenerator *")
                 .Methods({
                     Method<&ILibraryGenerator::SetHeadItemComponent>(u"SetHeadItemComponent"),
                     Method<&ILibraryGenerator::SetTailItemComponent>(u"SetTailItemComponent"),
                 }));
  // For int the script suffix, the type name and the display name are all the same word.
  AddGenerators<int>(module, u"int", u"int", u"int");
  // Here the three differ: the script name ends in "string", while the type name writes "::" as
  // two underscores, giving "_p_tessel7__LibraryGeneratorTBstrlib__BString_t". The compiler does
  // not check these texts against T, so they must be kept in step with it by hand.
  AddGenerators<BString>(module, u"string", u"Bstrlib__BString", u"Bstrlib::BString");
  // The engine's optional out-flag of RealizeItem, which scripts leave nil.
  module.Add(PlainType<bool>(u"_p_bool", u"bool *"));
  // Always true: the value merely gives the constant something to hold and says nothing about how
  // the additions went.
  return true;
}();

}  // namespace
