// bind_collection.cpp - the script classes of observable collections.
// "ICollectionNotify": the number of items and the five change events of an observable collection
// (and of every generator, which is one), each a read-only attribute that hands out the owner's own
// event as an "ILuaEvent". "ICollectionint", "ICollectionstring", "ICollectionLuaObject": the
// entry at an index, as an object of the unbound entry type ("int *", "string *", "LuaObjectRef *")
// holding a copy of the entry that the script owns: the collection's storage moves as it grows and
// its entries go, and what the script holds stays as it was given. "VectorNotifyint", "VectorNotifystring",
// "VectorNotifyLuaObject": collections scripts make and fill; each script object holds one
// reference, dropped when it is collected, so a collection a generator still shows lives on.
#include <string>

#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/lists/ICollectionNotify.h"
#include "tessel7/lists/VectorNotify.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using Bstrlib::BString;
using ostrim::LuaObjectRef;

// A new collection holding the script's reference.
template <class T>
VectorNotify<T>* NewVector() {
  auto* collection = new VectorNotify<T>;
  collection->AddRef();
  return collection;
}

// The interface and the vector over T; `suffix` is the script names' ("int"), `type` the engine
// type as type names write it ("int", "Bstrlib__BString"), `display` as display names do.
template <class T>
void AddCollections(SwigModuleTable& module, const std::u16string& suffix, const std::u16string& type,
                    const std::u16string& display) {
  static const std::u16string names[] = {
      u"ICollection" + suffix, u"_p_ICollectionT" + type + u"_t", u"ICollection<" + display + u" > *",
      u"VectorNotify" + suffix, u"_p_VectorNotifyT" + type + u"_t", u"VectorNotify<" + display + u" > *",
  };
  module.Add(ClassTable<ICollection<T>>(names[0].c_str(), names[1].c_str(), names[2].c_str())
                 .template Bases<ICollectionNotify>()
                 .Released()
                 .Methods({Method<&ICollection<T>::GetItem, Ret<word::New>>(u"GetItem")
                         .Note("a copy of the entry of that index (from 0) as a handle, which scripts cannot "
                               "read; later changes of the collection leave it as it was")}));
  module.Add(ClassTable<VectorNotify<T>>(names[3].c_str(), names[4].c_str(), names[5].c_str())
                 .template Bases<ICollection<T>>()
                 .template Ancestors<ICollectionNotify>()
                 .Released()
                 .template Constructors<Call<&NewVector<T>, Ret<word::New>>>()
                 .Methods({
                     Method<&VectorNotify<T>::push_back>(u"push_back"),
                     Method<&VectorNotify<T>::pop_back>(u"pop_back"),
                     Method<&VectorNotify<T>::insert>(u"insert")
                         .Note("before the entry of that index (from 0)"),
                     Method<&VectorNotify<T>::remove>(u"remove")
                         .Note("the entry of that index (from 0)"),
                 }));
}

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<ICollectionNotify>(u"ICollectionNotify", u"_p_ICollectionNotify", u"ICollectionNotify *")
                 .Methods({Method<&ICollectionNotify::GetCount>(u"GetCount")})
                 .Attributes({
                     Attribute<&ICollectionNotify::ItemsAdded>(u"ItemsAdded")
                         .Note("handler(index, count): entries were added from that index (from 0)"),
                     Attribute<&ICollectionNotify::ItemsRemoved>(u"ItemsRemoved")
                         .Note("handler(index, count): entries were removed from that index"),
                     Attribute<&ICollectionNotify::ItemsReplaced>(u"ItemsReplaced")
                         .Note("handler(index, count): entries were replaced from that index"),
                     Attribute<&ICollectionNotify::ItemsMoved>(u"ItemsMoved")
                         .Note("handler(from, to, count): entries moved"),
                     Attribute<&ICollectionNotify::CollectionReset>(u"CollectionReset")
                         .Note("handler(): every entry may have changed"),
                 }));
  AddCollections<int>(module, u"int", u"int", u"int");
  AddCollections<BString>(module, u"string", u"Bstrlib__BString", u"Bstrlib::BString");
  AddCollections<LuaObjectRef>(module, u"LuaObject", u"ostrim__LuaObjectRef", u"ostrim::LuaObjectRef");
  // The entries' copies, which scripts only hold and pass back.
  module.Add(PlainType<int>(u"_p_int", u"int *"));
  module.Add(PlainType<BString>(u"_p_string", u"string *"));
  module.Add(PlainType<LuaObjectRef>(u"_p_LuaObjectRef", u"LuaObjectRef *"));
  return true;
}();

}  // namespace
