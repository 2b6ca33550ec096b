// IRealizedItemCallback.h - what a generator calls for each realized item when a layout walks them.
#pragma once

#include "tessel7/foundation/Export.h"

namespace tessel7 {

class IListItem;

class TESSEL7_API IRealizedItemCallback {
 public:
  virtual ~IRealizedItemCallback() = default;
  // Once per realized item in index order; `context` is the walker's, passed unchanged, and the
  // flag is false.
  virtual void RealizedItemCallback(unsigned index, IListItem* item, bool flag, void* context) = 0;
};

}  // namespace tessel7
