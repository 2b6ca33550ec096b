// SequentialLibraryGenerator.h - the sequential generator that builds its items, and its group
// headers once a header component is bound, from components of the movie's libraries. Each item or
// header is a new ComponentListItem of that character whose "Duration" is the host node's; the
// entry itself is not used (scripts fill the item from "ItemCreated" and "HeaderCreated"). Binding
// a header component lets the generator create headers; it places them while a group function is
// connected. Instances: int and ostrim::LuaObjectRef. UI thread only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/SequentialItemGeneratorBase.h"
#include "tessel7/scene/CharacterReference.h"
#include "tessel7/scene/ComponentClipCharacter.h"

namespace tessel7 {

class Movie;

template <class T>
class SequentialLibraryGenerator : public SequentialItemGeneratorBase<T> {
 public:
  // Over the collection (may be null), with items from character `id` of the library named
  // `library` in the movie.
  SequentialLibraryGenerator(ICollection<T>* collection, Movie* movie, const Bstrlib::BString& library, int id);
  ~SequentialLibraryGenerator() override;

  // Binds the header component by character id or by character name.
  void SetHeaderComponent(Movie* movie, const Bstrlib::BString& library, int id);
  void SetHeaderComponent(Movie* movie, const Bstrlib::BString& library, const Bstrlib::BString& name);

  // {this class's record, the generator, not owned}.
  ostrim::SwigScriptObject GetScriptObject() override;
  bool CanCreateHeaders() override { return m_HeaderComponent.IsInitialized(); }
  IListItem* InternalCreateNode(const T& entry) override;
  IListItem* InternalCreateHeader(const T& entry) override;

  static SwigTypeInfo* s_pvSwigType;

 private:
  using ComponentReference = CharacterReference<ComponentClipCharacter>;
  IListItem* MakeItem(const ComponentReference& component);

  ComponentReference m_ItemComponent;
  ComponentReference m_HeaderComponent;
};

extern template class TESSEL7_API SequentialLibraryGenerator<int>;
extern template class TESSEL7_API SequentialLibraryGenerator<ostrim::LuaObjectRef>;

}  // namespace tessel7
