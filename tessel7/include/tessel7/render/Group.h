// Group.h - a node that can gather its subtree and draw it as one unit ("Group").
// With "FBO" off a group is a plain grouping node: it is in no display list and draws nothing, and
// its children draw from the enclosing list as if they were its parent's. With "FBO" on, each update
// collects the group's subtree into the group's own display list, and the group stands in the
// enclosing list in their place: its children are drawn where the group stands among its siblings,
// in their order within the group, and nothing of the subtree is drawn while the group is hidden or
// fully transparent. The group draws each collected node whose own "Visible" and "Opacity" allow
// it (what its ancestors hide is left to the node's own drawing). A node that left the subtree
// after the update that collected it is not drawn.
//
// The framebuffer-object entry points (GL_OES_framebuffer_object) are looked up once per process,
// by the first group made or drawn while a GL context is current (a group made before the stage
// exists leaves the lookup to a later one); no drawing goes through them.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/UpdateContext.h"

namespace tessel7 {

class TESSEL7_API Group : public Node {
 public:
  Group();
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;
  ~Group() override;

  static const char16_t* GetType() { return u"Group"; }

  void Update(UpdateContext& context) override;
  void UpdateChildren(UpdateContext& context) override;
  void Render(RenderContext* context) override;
  ostrim::SwigScriptObject CreateScriptObject() override;
  // A group owns its children and behaviours, and nothing else a script reaches but its events (its
  // display list only names nodes).
  bool OwnsNone() const override { return GetChildren().empty() && !HasBehaviors(); }

  bool GetFBO() const { return m_bFBO; }
  void SetFBO(bool enable) { m_bFBO = enable; }
  // The nodes collected by the last update with "FBO" on, until the group draws them.
  const DisplayList& GetGroupDisplayList() const { return m_GroupList; }

  // Looks the entry points up when that has not been done yet and a context is current.
  static void ProbeFramebufferObjects();
  // Whether a lookup took place, and whether it found the extension with all ten entry points.
  static bool IsFramebufferProbeDone() { return s_bProbed; }
  static bool HasFramebufferObjects();
  // Forgets the lookup (another context may offer other extensions).
  static void ForgetFramebufferObjects();

  static SwigTypeInfo* s_pvSwigType;

 private:
  bool m_bFBO = false;
  bool m_bCollecting = false;             // "FBO" as the update under way found it
  DisplayList* m_pEnclosingList = nullptr;  // during an update: the list the group stands in
  DisplayList m_GroupList;
  static bool s_bProbed;
};

}  // namespace tessel7
