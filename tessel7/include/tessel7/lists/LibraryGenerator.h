// LibraryGenerator.h - the item generator that builds its items from components of the movie's
// libraries: entry items from one component character, head and tail items (when bound) from
// their own. Each item is a new ComponentListItem of that character whose "Duration" is the host
// node's, so items share the list's frame span; the entry itself is not used (scripts fill the item
// from "ItemCreated"). Instances: int and Bstrlib::BString. UI thread only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/ILibraryGenerator.h"
#include "tessel7/lists/ItemGeneratorBase.h"
#include "tessel7/scene/CharacterReference.h"
#include "tessel7/scene/ComponentClipCharacter.h"

namespace tessel7 {

template <class T>
class LibraryGenerator : public ItemGeneratorBase<T>, public ILibraryGenerator {
 public:
  // Over the collection (may be null), with items from character `id` of the library named
  // `library` in the movie.
  LibraryGenerator(ICollection<T>* collection, Movie* movie, const Bstrlib::BString& library, int id);
  ~LibraryGenerator() override;

  void SetHeadItemComponent(Movie* movie, const Bstrlib::BString& library, int id) override;
  void SetTailItemComponent(Movie* movie, const Bstrlib::BString& library, int id) override;
  // {this class's record, the generator, not owned}.
  ostrim::SwigScriptObject GetScriptObject() override;
  IListItem* CreateItemNode(const T& entry) override;
  bool HasHeadItem() const override { return m_HeadItemComponent.IsInitialized(); }
  IListItem* CreateHeadItem() override { return MakeItem(m_HeadItemComponent); }
  bool HasTailItem() const override { return m_TailItemComponent.IsInitialized(); }
  IListItem* CreateTailItem() override { return MakeItem(m_TailItemComponent); }

  static SwigTypeInfo* s_pvSwigType;

 private:
  using ComponentReference = CharacterReference<ComponentClipCharacter>;
  IListItem* MakeItem(const ComponentReference& component);

  ComponentReference m_ItemComponent;
  ComponentReference m_HeadItemComponent;
  ComponentReference m_TailItemComponent;
};

extern template class TESSEL7_API LibraryGenerator<int>;
extern template class TESSEL7_API LibraryGenerator<Bstrlib::BString>;

}  // namespace tessel7
