// MovieClip.h - a scene-graph object with a timeline; every scene of a movie is one (Scene.h).
// The clip's children are nodes (its "Node" list, in drawing order; owned): their frame spans
// ("In Frame" + "Duration") make up the timeline, whose length is the largest end among them. The
// current frame starts at 1; a playing clip advances one frame per update and wraps to 1 when it
// reaches the total, and keeps the movie updating while it plays. "Initial Play State" ("Stop" 0,
// "Play" 1) decides at the first update whether it plays, unless Play or Stop came first. Each
// update refills the clip's display list with the nodes of its subtree in update order, which
// Render draws. "Default Focus" names the child that takes the focus when the clip gets it.
//
// Attaching: a clip attached into a context that already has a script state (a clip inside a scene)
// shares that state. A clip attached without one (a scene) takes a prepared state from the pool,
// makes its protected calls end with the movie's update request, points the module search path at
// the engine's and the movie's script folders, opens the engine's script module through the
// platform, publishes itself and the movie's input objects as the globals "_root", "Locale",
// "Mouse", "Keyboard" and "Selection", and fires the movie's OnConnectExternalLuaBindings so the
// host can open its own modules. A clip without a name index makes one over its state (each
// registered name becomes a script global). The clip is then the clip its subtree belongs to, and
// the subtree attaches. Detaching, and destroying, closes a state the clip took. UI thread only.
#pragma once

#include <unordered_map>
#include <vector>

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/EnumProperty.h"
#include "tessel7/scene/SceneGraphObject.h"
#include "tessel7/scene/StringProperty.h"
#include "tessel7/scene/UpdateContext.h"

struct lua_State;

namespace tessel7 {

class Node;
class RenderContext;

class TESSEL7_API MovieClip : public SceneGraphObject {
 public:
  MovieClip();
  // A clip owns its children and its script state, which a copy could only share.
  MovieClip(const MovieClip&) = delete;
  MovieClip& operator=(const MovieClip&) = delete;
  ~MovieClip() override;

  static const char16_t* GetType() { return u"MovieClip"; }

  bool OnAttached(ObjectContext context) override;
  bool OnDetached() override;
  // A detached clip draws nothing until its next update: its display list is emptied before its
  // subtree leaves, so the nodes leaving have no entry to take out.
  bool InternalOnDetached() override;
  void Update(UpdateContext& context) override;
  void OnLoad() override;
  bool OnChildAttached(Asset* child) override;
  bool OnChildDetached(Asset* child) override;
  // The children of a scene file: the total frames are worked out once they are all there (no
  // child changes while its siblings load), not again at each one.
  bool LoadChildren(DeserializerNodePtr& node, Movie* movie) override;
  // The movie's own library.
  Library* GetLibrary() override;
  ostrim::SwigScriptObject CreateScriptObject() override;

  // Focus: the clip hands it to its focus child (the "Default Focus" child unless a child took it).
  bool AcceptsFocus() override;
  bool AcceptFocus(FocusMovedDirection::Value direction) override;
  void NotifyChildHasFocus(SceneGraphObject* child, SceneGraphObject* focused) override;
  bool NotifyChildOrphaningFocus(SceneGraphObject* child, SceneGraphObject* focused) override;

  virtual void Play();
  virtual void Stop();
  // The same on the clip, then on every timeline child.
  virtual void PlayAll();
  virtual void StopAll();
  virtual void SetFrameAll(int frame);
  // Draws the nodes of the display list that are visible and not transparent, in list order.
  virtual void Render(RenderContext* context);
  // The movie's update request.
  virtual void RequestUpdate();
  // Fires the movie's OnConnectExternalLuaBindings with the context's script state.
  virtual void ConnectExternalLuaBindings(ObjectContext& context);
  // Total frames := the largest "In Frame" + "Duration" of the timeline children (0 with none).
  virtual void UpdateTotalFrames();

  int GetCurrentFrame() const { return m_CurrentFrame; }
  // Stores the frame unchanged: no range check; a playing clip advances from it at its next update.
  void SetCurrentFrame(int frame) { m_CurrentFrame = frame; }
  int GetMinTime() const { return m_MinTime; }
  int GetMaxTime() const { return m_MaxTime; }
  int GetTotalFrames() const { return m_TotalFrames; }
  bool GetPlaying() const { return m_bPlaying; }
  // The state the clip took for itself; null when it shares an enclosing one or is not attached.
  lua_State* GetLuaState() const { return m_pLuaState; }
  // The nodes the last update put in drawing order, without those that left the clip since.
  DisplayList& GetDisplayList();
  // For a node of the clip that leaves it: its entries go before the display list is read again.
  // Outside the update, the node is noted with its life flag and every leaver's entries go in one
  // pass at the next read, so a clip whose many children leave takes time in proportion to them.
  void LeaveDisplayList(Node* node);
  const std::vector<Node*>& GetChildren() const { return m_Children; }
  // The timeline children's script objects, in order.
  std::vector<ostrim::SwigScriptObject> GetLuaNodes();
  StringProperty& GetDefaultFocus() { return m_DefaultFocus; }
  EnumProperty& GetInitialPlayState() { return m_InitialPlayState; }
  SceneGraphObject* GetFocusChild() const { return m_FocusChild.get(); }
  // For an object of the clip's subtree that leaves it: no longer the focus child.
  void ForgetFocusChild(SceneGraphObject* object);

  static SwigTypeInfo* s_pvSwigType;

 protected:
  // Resolves "Default Focus" in the clip's name index while no child holds the focus.
  void EnsureFocusChild();
  // Sets package.path of the state for the movie's file and the engine's folder.
  void UpdatePackagePath(lua_State* state, Movie* movie);

 private:
  // Takes a state from the pool and prepares it for this clip's scene; false without one.
  bool TakeScriptState(ObjectContext& context);
  void CloseScriptState();

  StringProperty m_DefaultFocus;
  EnumProperty m_InitialPlayState{1};
  std::vector<Node*> m_Children;
  int m_CurrentFrame = 1;
  int m_MinTime = 0;
  int m_MaxTime = 0;
  bool m_bPlaying = true;
  int m_TotalFrames = 0;
  // Drops from the display list the entries of the nodes that left since the update and are not
  // back in the clip, and forgets them.
  void PurgeDisplayList();

  DisplayList m_DisplayList;
  // The nodes that left since the update filled the list, by the address their entries hold: the
  // first node noted for an address is the one whose entries those are (another node can take the
  // address only once that one has gone, and no entry is added outside the update), and its link
  // tells whether it has gone since, or came back.
  std::unordered_map<const Node*, ostrim::WeakLink<Node>> m_LeftDisplayList;
  bool m_bFillingDisplayList = false;  // the update is putting nodes in the list
  lua_State* m_pLuaState = nullptr;
  bool m_bPlayStateSet = false;
  bool m_bLoadingChildren = false;
  ostrim::WeakLink<SceneGraphObject> m_FocusChild;  // not owned: a script may delete it
};

}  // namespace tessel7
