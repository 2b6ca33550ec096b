// ListView.cpp - the random-access list view's type name and script class.
#include "tessel7/lists/ListView.h"

namespace tessel7 {

SwigTypeInfo* ListView::s_pvSwigType = nullptr;

ListView::ListView() {
  SetTypeName(GetType());
  AddTypeTag(*this, GetType());
}

ListView::~ListView() = default;

ostrim::SwigScriptObject ListView::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

}  // namespace tessel7
