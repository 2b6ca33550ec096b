// bind_collection.cpp - the script class of collection notifications, "ICollectionNotify": the
// number of items and the five change events of an observable collection (and of every generator,
// which is one), each a read-only attribute that hands out the owner's own event as an "ILuaEvent".
#include "Tessel7Module.h"
#include "tessel7/ICollectionNotify.h"
#include "tessel7/swig/SwigBinding.h"

namespace {

using namespace ostrim::swig;

const bool kRegistered = [] {
  Tessel7Module().Add(
      ClassTable<ICollectionNotify>(u"ICollectionNotify", u"_p_ICollectionNotify", u"ICollectionNotify *")
          .Methods({Method<&ICollectionNotify::GetCount>(u"GetCount")})
          .Attributes({
              Attribute<&ICollectionNotify::ItemsAdded>(u"ItemsAdded"),
              Attribute<&ICollectionNotify::ItemsRemoved>(u"ItemsRemoved"),
              Attribute<&ICollectionNotify::ItemsReplaced>(u"ItemsReplaced"),
              Attribute<&ICollectionNotify::ItemsMoved>(u"ItemsMoved"),
              Attribute<&ICollectionNotify::CollectionReset>(u"CollectionReset"),
          }));
  return true;
}();

}  // namespace
