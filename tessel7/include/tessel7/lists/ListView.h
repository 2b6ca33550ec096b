// ListView.h - the list view of random-access generators ("ListView" in scene files): its items
// are addressed by index and placed by the tile and path layouts.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/ListViewBase.h"

namespace tessel7 {

class TESSEL7_API ListView : public ListViewBase<IItemGenerator, IListLayout> {
 public:
  ListView();
  ~ListView() override;

  static const char16_t* GetType() { return u"ListView"; }

  ostrim::SwigScriptObject CreateScriptObject() override;

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;
};

}  // namespace tessel7
