// ISequentialListLayout.h - the layout of a list whose generator realizes a moving window of items.
// The same life cycle as IListLayout, over a sequential generator. UI thread only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/ILayout.h"

namespace tessel7 {

class ISequentialItemGenerator;
class IItemHost;

class TESSEL7_API ISequentialListLayout : public ILayout {
 public:
  virtual bool IsInitialized() = 0;
  virtual void Initialize(ISequentialItemGenerator* generator, IItemHost* host) = 0;
  virtual void Finalize() = 0;
  // A realized index of the generator under the point, or -1.
  virtual int GetRealizedIndexAtPoint(float x, float y) = 0;

 protected:
  ISequentialListLayout() = default;
  ISequentialListLayout(const ISequentialListLayout& other) = default;
};

}  // namespace tessel7
