// ILayout.cpp - what every layout shares.
#include "tessel7/lists/ILayout.h"

namespace tessel7 {

ILayout::~ILayout() = default;

ostrim::SwigScriptObject ILayout::GetScriptObject() { return {}; }

void ILayout::JumpToIndex(unsigned index) {
  JumpToIndex(index, ListAlignment::ClosestVertical, ListAlignmentOptions::Snap);
}

}  // namespace tessel7
