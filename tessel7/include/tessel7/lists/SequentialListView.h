// SequentialListView.h - the list view of sequential generators ("SequentialListView" in scene
// files): a moving window of items and group headers placed by the sequential layout.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/ListViewBase.h"

namespace tessel7 {

class TESSEL7_API SequentialListView : public ListViewBase<ISequentialItemGenerator, ISequentialListLayout> {
 public:
  SequentialListView();
  ~SequentialListView() override;

  static const char16_t* GetType() { return u"SequentialListView"; }

  ostrim::SwigScriptObject CreateScriptObject() override;

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;
};

}  // namespace tessel7
