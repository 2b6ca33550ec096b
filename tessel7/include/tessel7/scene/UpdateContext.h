// UpdateContext.h - what one update pass carries down the scene tree.
// The movie owns the root context and hands it to the active scene's Update; every object passes it
// on to its children by reference. It carries the chain of enclosing update frames (world
// transform, render opacity, visibility, and whether the transform was rebuilt in this pass), the
// display list that nodes append themselves to in update order (a movie clip points it at its own
// list while its children update), the camera node whose subtree is being updated, whether a movie
// clip installed its default focus in this pass, and whether anything wants another update: a clip
// that advanced its timeline, a property still animating. In the movie's root context that last flag is
// the movie's update-requested flag.
#pragma once

#include <vector>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/fixed.h"
#include "tessel7/foundation/Lifetime.h"
#include "tessel7/foundation/Matrix4.h"

namespace tessel7 {

class Node;

using DisplayList = std::vector<Node*>;

class TESSEL7_API UpdateContext {
 public:
  // One level of the frame chain, built on the stack by an object's Update: while it lives it is
  // the innermost frame (the object's children update under it); when it goes, the enclosing frame
  // is the innermost again. Each field may point at this level's own value or pass on the
  // enclosing one; world and opacity are null when nothing above sets them.
  class Frame {
   public:
    Frame(UpdateContext& context, Matrix4* world, ostrim::fixed* opacity, bool visible, bool dirty)
        : previous(context.m_pFrame), world(world), opacity(opacity), visible(visible), dirty(dirty),
          m_context(context) {
      context.m_pFrame = this;
    }
    ~Frame() { m_context.m_pFrame = previous; }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    Frame* const previous;  // the enclosing frame, null at the root
    Matrix4* world;
    ostrim::fixed* opacity;  // 16.16 render opacity
    bool visible;
    bool dirty;  // the world transform of this level was rebuilt in this pass

   private:
    UpdateContext& m_context;
  };

  UpdateContext() = default;
  virtual ~UpdateContext();

  // Before every pass: no frame, nothing wanted yet.
  void BeginPass() {
    m_pFrame = nullptr;
    m_bMoreUpdatesWanted = false;
  }

  // The camera whose subtree is being updated (null: none), carried as the node it is, and its life
  // flag, so that the nodes can tell a change of camera without reading it. A camera sets itself
  // with its own Flag().
  Node* GetCamera() const { return m_pCamera; }
  ostrim::LifeFlag* GetCameraLife() const { return m_pCameraLife; }
  void SetCamera(Node* camera, ostrim::LifeFlag* life) {
    m_pCamera = camera;
    m_pCameraLife = life;
  }

  Frame* m_pFrame = nullptr;  // the innermost frame
  DisplayList* m_pDisplayList = nullptr;
  bool m_bFocusClaimed = false;
  bool m_bMoreUpdatesWanted = false;

 private:
  Node* m_pCamera = nullptr;
  ostrim::LifeFlag* m_pCameraLife = nullptr;
};

}  // namespace tessel7
