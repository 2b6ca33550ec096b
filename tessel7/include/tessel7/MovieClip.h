// MovieClip.h - a scene-graph object with a timeline; every scene of a movie is one.
// The clip's children are nodes (its "Node" list, in drawing order; owned). A clip that is
// attached without a name index makes one over the context's script state and hands it to its
// subtree, and it puts itself into the context as the clip its subtree belongs to: its current
// frame is the frame against which its descendants test their frame spans. Each update refills the
// clip's display list with the nodes of its subtree in update order, which Render draws.
// The timeline itself (playing, total frames), the scene's script state and the default focus
// arrive with the clip's own piece of work; here the current frame moves only by SetCurrentFrame.
#pragma once

#include <vector>

#include "tessel7/Export.h"
#include "tessel7/SceneGraphObject.h"
#include "tessel7/UpdateContext.h"

namespace tessel7 {

class Node;
class RenderContext;

class TESSEL7_API MovieClip : public SceneGraphObject {
 public:
  MovieClip();
  MovieClip(const MovieClip&) = delete;
  MovieClip& operator=(const MovieClip&) = delete;
  ~MovieClip() override;

  static const char16_t* GetType() { return u"MovieClip"; }

  bool OnAttached(ObjectContext context) override;
  void Update(UpdateContext& context) override;
  // Draws the nodes of the display list that are visible and not transparent, in list order.
  virtual void Render(RenderContext* context);
  // The movie's own library.
  Library* GetLibrary() override;
  ostrim::SwigScriptObject CreateScriptObject() override;

  int GetCurrentFrame() const { return m_CurrentFrame; }
  // Stores the frame unchanged (no range check).
  void SetCurrentFrame(int frame) { m_CurrentFrame = frame; }
  DisplayList& GetDisplayList() { return m_DisplayList; }
  const std::vector<Node*>& GetChildren() const { return m_Children; }

  static SwigTypeInfo* s_pvSwigType;

 private:
  std::vector<Node*> m_Children;
  int m_CurrentFrame = 1;
  DisplayList m_DisplayList;
};

}  // namespace tessel7
