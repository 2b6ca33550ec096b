// bind_albumpathlayout.cpp - the script class "AlbumPathLayout", the album's photo stack layout:
// its constructor and the lean of its items. It derives from the engine's "PathLayout", whose
// members it answers too, and passes wherever the engine takes a tile layout, a list layout or a
// layout: a script makes one, owns it until a list view's SetLayout takes it, and the list view
// gives the same script object back from GetLayout.
#include "AlbumPathLayout.h"
#include "ScriptModule.h"
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/bindings/SwigModuleTable.h"

namespace {

using namespace ostrim::swig;
using Orvanta::Services::Pictorium::AlbumPathLayout;
using tessel7::ILayout;
using tessel7::IListLayout;
using tessel7::PathLayout;
using tessel7::TileLayout;

const bool kRegistered = [] {
  SwigModuleTable& module = PictoriumModule();
  module.Add(ClassTable<AlbumPathLayout>(u"AlbumPathLayout", u"_p_Orvanta__Services__Pictorium__AlbumPathLayout",
                                         u"Orvanta::Services::Pictorium::AlbumPathLayout *")
                 .Bases<PathLayout>()
                 .Ancestors<TileLayout, IListLayout, ILayout>()
                 .Constructors<Call<&NewCounted<AlbumPathLayout>, Ret<word::New>>>()
                 .Methods({
                     Method<&AlbumPathLayout::ResetItemsZRotation>(u"ResetItemsZRotation"),
                     Method<&AlbumPathLayout::GetItemZRotation>(u"GetItemZRotation"),
                     Method<&AlbumPathLayout::ReflectItemZRotation>(u"ReflectItemZRotation"),
                 }));
  // The engine's types, represented by the engine's records once both modules are open.
  module.Add(PlainType<PathLayout>(u"_p_tessel7__PathLayout", u"tessel7::PathLayout *"));
  module.Add(PlainType<TileLayout>(u"_p_tessel7__TileLayout", u"tessel7::TileLayout *"));
  module.Add(PlainType<IListLayout>(u"_p_tessel7__IListLayout", u"tessel7::IListLayout *"));
  module.Add(PlainType<ILayout>(u"_p_tessel7__ILayout", u"tessel7::ILayout *"));
  return true;
}();

}  // namespace
