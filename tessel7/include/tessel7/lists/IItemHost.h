// IItemHost.h - what a list offers the layout and the generator that fill it.
// The list view implements it: it holds the item nodes, knows its viewport, asks the movie for
// updates and hands out the dispatcher of the UI thread, on which generators post their deferred
// cleanup. UI thread only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Vector3F.h"

class CThreadDispatcher;

namespace tessel7 {

class Node;

class TESSEL7_API IItemHost {
 public:
  virtual ~IItemHost() = default;

  // Makes the node a child of the host's node and attaches it; null is ignored.
  virtual void HostItem(Node* item) = 0;
  // Detaches the node again; null is ignored.
  virtual void UnhostItem(Node* item) = 0;
  // The visible area in pixels: x the width, y the height.
  virtual Vector3F GetViewport() = 0;
  // The node that holds the items. The host lives as long as this node: layouts hold the host
  // through the node's life.
  virtual Node* GetHostObject() = 0;
  // Asks the movie for another update and draw.
  virtual void RequestUpdate() = 0;
  // The dispatcher of the movie's UI thread; null while the list belongs to no movie.
  virtual CThreadDispatcher* GetDispatcher() = 0;
};

}  // namespace tessel7
