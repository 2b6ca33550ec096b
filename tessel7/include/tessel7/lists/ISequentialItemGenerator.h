// ISequentialItemGenerator.h - a generator that realizes a moving window of records (items and,
// when its entries are grouped, group headers) over its collection, as the SequentialListView's
// layout asks for them. Records are addressed by realized index: 0 is the first record realized
// since the last SetStartIndex, the window runs from GetHeadIndex to GetTailIndex, and the layout
// grows or shrinks it one record at a time at either end. UI thread only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Vector3F.h"
#include "tessel7/lists/IGenerator.h"
#include "tessel7/script/SwigScriptObject.h"

namespace tessel7 {

class IListItem;
class Node;

class TESSEL7_API ISequentialItemGenerator : public IGenerator {
 public:
  // Forgets the run and realizes the record of a collection index as realized index 0.
  virtual void SetStartIndex(int index) = 0;
  virtual bool HasItemsBeforeHead() = 0;
  virtual bool HasItemsAfterTail() = 0;
  // Each grows (Previous head, Next tail) or shrinks (Next head, Previous tail) the window by one
  // record; false when nothing moved.
  virtual bool MovePreviousHead() = 0;
  virtual bool MoveNextTail() = 0;
  virtual bool MoveNextHead() = 0;
  virtual bool MovePreviousTail() = 0;
  virtual void Reset() = 0;
  virtual int GetHeadIndex() = 0;
  virtual int GetTailIndex() = 0;
  virtual int GetRealizedItemCount() = 0;
  virtual int RealizedIndexToCollectionIndex(int index) = 0;
  virtual IListItem* GetItem(int index) = 0;
  virtual bool IsRealizedItemAHeader(int index) = 0;
  virtual int GetRealizedIndexForItem(Node* object) = 0;
  virtual IListItem* GetChildNodeFromObject(Node* object) = 0;
  virtual Vector3F GetRealizedItemSize(int index, const Vector3F& viewport,
                                       const Vector3F& itemSize, const Vector3F& headerSize) = 0;
  virtual void SelectRealizedIndex(int index) = 0;
  virtual bool SelectObject(Node* object) = 0;
  virtual int GetSelectedIndex() = 0;
  virtual bool GetRecycleItems() = 0;
  virtual void SetRecycleItems(bool recycle) = 0;
  virtual bool GetRecycleHeaders() = 0;
  virtual void SetRecycleHeaders(bool recycle) = 0;
  virtual ostrim::SwigScriptObject GetScriptObject() = 0;

 protected:
  ISequentialItemGenerator() = default;
};

}  // namespace tessel7
