// SequentialListView.cpp - the sequential list view's type name and script class.
#include "tessel7/lists/SequentialListView.h"

namespace tessel7 {

SwigTypeInfo* SequentialListView::s_pvSwigType = nullptr;

SequentialListView::SequentialListView() {
  SetTypeName(GetType());
  AddTypeTag(*this, GetType());
}

SequentialListView::~SequentialListView() = default;

ostrim::SwigScriptObject SequentialListView::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

}  // namespace tessel7
