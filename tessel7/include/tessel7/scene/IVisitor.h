// IVisitor.h - an operation carried over scene objects without asking their types: each asset
// calls the visit that fits what it is, a component the first, every other asset the second.
// The visitor is not owned by the objects it visits.
#pragma once

#include "tessel7/foundation/Export.h"

namespace tessel7 {

class Asset;
class Component;

class TESSEL7_API IVisitor {
 public:
  virtual void Visit(Component* component) = 0;
  virtual void Visit(Asset* asset) = 0;

 protected:
  IVisitor() = default;
  IVisitor(const IVisitor&) = default;
  IVisitor& operator=(const IVisitor&) = default;
  // Visitors are never deleted through this interface.
  ~IVisitor() = default;
};

}  // namespace tessel7
