// Asset.h - the root class of every object that lives in a scene tree.
// An asset owns what all scene objects share: type tags, a property list with the five common
// properties ("Instance Name", "Script", "Visible", "In Frame", "Duration"), typed child lists (one
// per child type, kept in a table ordered by type name), the context it was attached with (parent,
// movie, movie clip, script state, name index), its script object and the registration of its
// instance name, its inline script, and the four script events onLoad, onUnload, onUpdate and
// onDetached.
//
// Life of an asset: created and loaded from its scene-file element (children included), attached
// from the top (registers its name, attaches its children), updated every frame (it loads when its
// clip's frame enters [In Frame, In Frame + Duration), which runs its inline script and onLoad
// handlers and then the class's own loading, and unloads when the frame leaves it), detached
// (unloaded, children detached, name unregistered), destroyed. An asset destroyed while attached
// detaches first, so no parent, name index or movie keeps a pointer to it. An asset also remembers
// the child list that holds it (attached or not: a detached child stays in its parent's list until
// the list lets it go), and leaving it takes it out of that list, so an asset that is deleted by
// someone else than its parent (a script that owns it and collects it) is never deleted a second
// time by the parent.
//
// An asset that a script deletes is retired at once (Retire, Lifetime.h): its life ends, it leaves
// its list and detaches, and the lives of the assets below it end too; all of them are freed at the
// next safe point (DeferredDelete.h), the subtree by the retired asset's destruction. Script handles
// of the asset and of what is reached through it (its properties, its events) fail from then on,
// and a parent that deletes a child a script also owns leaves the script's handle nothing to delete.
//
// Trees are at most kMaxDepth levels deep, so that every walk over one (attaching, updating,
// drawing, destroying) stays within the stack: an attachment that would make one deeper is
// refused, and a scene file's content below that depth is left out as it loads. UI thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Lifetime.h"
#include "tessel7/foundation/Prefetch.h"
#include "tessel7/scene/BoolProperty.h"
#include "tessel7/scene/IDeserializerNode.h"
#include "tessel7/scene/IntProperty.h"
#include "tessel7/scene/MirroredProperty.h"
#include "tessel7/scene/ObjectContext.h"
#include "tessel7/scene/PropertyList.h"
#include "tessel7/scene/SceneArena.h"
#include "tessel7/scene/ScriptProperty.h"
#include "tessel7/scene/StringProperty.h"
#include "tessel7/scene/TypeTagged.h"
#include "tessel7/scene/UpdateContext.h"
#include "tessel7/script/event.h"
#include "tessel7/script/LuaObjectRef.h"
#include "tessel7/script/SwigScriptObject.h"

struct lua_State;
struct SwigTypeInfo;

namespace tessel7 {

class IAssetList;
class IVisitor;
struct FrameLayoutCheck;
class Library;
template <class T>
class AssetList;

class TESSEL7_API Asset : public TypeTagged, public ostrim::Lifetime {
 public:
  using ScriptEvent = ostrim::event<void (*)(ostrim::SwigScriptObject)>;

  // Assets made while a movie loads go into its arena (SceneArena.h), others into the heap.
  static void* operator new(size_t size) { return SceneArena::Allocate(size); }
  static void* operator new(size_t size, const std::nothrow_t& nothrow) noexcept {
    return SceneArena::Allocate(size, nothrow);
  }
  static void operator delete(void* object) noexcept { SceneArena::Free(object); }
  // Gives the memory back when a constructor run by `new (std::nothrow)` throws (without it the
  // memory would stay taken).
  static void operator delete(void* object, const std::nothrow_t&) noexcept { SceneArena::Free(object); }

  Asset();
  // Builds the members empty: nothing is copied, no property is listed and no child list made.
  Asset(const Asset& other);
  Asset& operator=(const Asset&) = delete;
  ~Asset() override;

  // The most levels a tree may have, its root being the first.
  static constexpr int kMaxDepth = 1000;

  // Children. A child goes into the first list (in type-name order) whose type it has; a child of
  // no list's type is refused (false), and so is one that a list holds already (attached to this
  // or another parent, or waiting to leave one) or that is attached without one (a scene's root, a
  // component's clip), one that is this asset or an ancestor of it (it would be held, and deleted,
  // twice, or hold itself: detach it first), one that is being detached (from its own onDetached
  // handler) or has been retired, and one that would make the tree deeper than kMaxDepth.
  virtual bool Attach(Asset* child);
  virtual bool AttachBefore(Asset* reference, Asset* child);
  virtual bool AttachAfter(Asset* reference, Asset* child);
  // The child's OnDetached; false when it is not a child, and while its list updates (it then
  // leaves the list after the pass, see AssetList.h).
  virtual bool Detach(Asset* child);
  virtual bool OnChildAttached(Asset* child);
  virtual bool OnChildDetached(Asset* child);

  virtual bool OnAttached(ObjectContext context);
  virtual bool OnDetached();
  virtual void Update(UpdateContext& context);
  virtual void UpdateChildren(UpdateContext& context);
  // Asks for the memory that Update reads (Prefetch.h), for the loops that update many assets.
  virtual void PrefetchForUpdate() const;
  virtual void GotoFrame(int frame);
  // Depth first: this asset, then its lists in type-name order.
  virtual bool FindFirst(const Bstrlib::BString& name, Asset*& out);
  // The visitor's visit of an asset with this one (nothing without a visitor).
  virtual void Visit(IVisitor* visitor);

  // The class's own loading, after the scripts (RunLoadScripts); not run when they retired the
  // asset.
  virtual void OnLoad();
  // The inline script, then the onLoad handlers.
  virtual void RunLoadScripts();
  virtual void OnUnload();
  virtual bool InternalOnDetached();
  virtual void RegisterScriptInstance(lua_State* state, INamespace* space);
  virtual void UnregisterScriptInstance();
  virtual ostrim::SwigScriptObject GetScriptObject();

  // Properties, then the "Object" elements of the "Children" element.
  virtual bool Load(DeserializerNodePtr& node, Movie* movie);
  virtual bool LoadChildren(DeserializerNodePtr& node, Movie* movie);

  virtual Asset* GetParent();
  // An asset and the ones above it through their contexts' parents, nearest first, for a range-for:
  // at most kMaxDepth of them, the levels a tree may have, so that no fault of a tree makes a walk
  // up it endless. Empty for null.
  class Lineage {
   public:
    class iterator {
     public:
      iterator(Asset* asset, int left) : m_asset(asset), m_left(left) {}
      Asset* operator*() const { return m_asset; }
      iterator& operator++() {
        m_asset = --m_left > 0 ? m_asset->GetParent() : nullptr;
        return *this;
      }
      bool operator!=(const iterator& other) const { return m_asset != other.m_asset; }

     private:
      Asset* m_asset;
      int m_left;
    };
    explicit Lineage(Asset* nearest) : m_nearest(nearest) {}
    iterator begin() const { return {m_nearest, kMaxDepth}; }
    iterator end() const { return {nullptr, 0}; }

   private:
    Asset* m_nearest;
  };
  // The parents of this asset, nearest first.
  Lineage GetParents() { return Lineage(GetParent()); }
  virtual Movie* GetMovie();
  virtual lua_State* GetLUAState();
  virtual INamespace* GetNamespace();
  // The library of the movie clip the asset belongs to; null without one.
  virtual Library* GetLibrary();
  virtual ostrim::SwigScriptObject CreateScriptObject();
  // The script objects of the assets, each holding its asset's life: for a list handed to a script,
  // which may keep it longer than the assets live.
  template <class T>
  static std::vector<ostrim::SwigScriptObject> KeptScriptObjects(const std::vector<T*>& assets) {
    std::vector<ostrim::SwigScriptObject> objects;
    objects.reserve(assets.size());
    for (T* asset : assets) {
      objects.push_back(asset->GetScriptObject());
      objects.back().life = asset->AliveFlag();
    }
    return objects;
  }

  // Makes the asset of the element's "Type" through the movie's platform and loads it into *out.
  // False, with *out null, when the element has no type, the platform makes no such asset or its
  // load fails (the asset is then deleted).
  static bool Load(DeserializerNodePtr& node, Movie* movie, Asset** out);

  // Leaves the tree without notifications: the focus and the movie's lists let go of the subtree,
  // its names leave the name index, its script objects and contexts go. For a child taken out of a
  // list after the list's update pass.
  void ReleaseAttachment();
  // What is left of an attach or detach that a failure cut off (the process had no memory for a
  // walk's copy, a name, an event's arguments): the subtree's names leave the name index and its
  // script objects and contexts go, walking the lists as they are, running no script and asking
  // for no memory, so that the asset can be attached again and nothing below it names a parent,
  // clip or movie it has left.
  virtual void DropAttachment();

  // Ends the asset's life, takes it out of its list, detaches it (its handlers run) and ends the
  // lives of the assets below it; for an asset whose deletion waits for a safe point. An asset
  // whose life ended with an ancestor's is still taken out of its list.
  void Retire() override;
  // Whether attaching the child here would make the tree deeper than kMaxDepth.
  bool TooDeepFor(Asset* child) const;
  // The assets of the subtree, this one included, that hold an instance name (an empty one still
  // counts if it was set): at least as many as will register a name, what a name index about to
  // take the subtree's names makes room for. Only the assets are read, not the names' text.
  size_t CountNamed() const;

  PropertyList& GetPropertyList() { return m_Properties; }
  const char16_t* GetTypeName() const { return m_TypeName; }
  Bstrlib::BString GetInstanceName() const { return m_InstanceName.Get(); }
  void SetInstanceName(const Bstrlib::BString& name) { m_InstanceName.Set(name); }
  bool GetVisible() const { return m_VisibleValue; }
  void SetVisible(bool visible) { m_Visible.Set(visible); }
  int GetInFrame() const { return m_InFrameValue; }
  void SetInFrame(int frame) { m_InFrame.Set(frame); }
  int GetDuration() const { return m_DurationValue; }
  void SetDuration(int frames) { m_Duration.Set(frames); }
  // The frame after the asset's last (InFrame + Duration), counted wide: both may be any int.
  int64_t EndFrame() const { return int64_t{GetInFrame()} + GetDuration(); }
  ostrim::LuaObjectRef GetTag() const { return m_Tag; }
  void SetTag(ostrim::LuaObjectRef tag) { m_Tag = tag; }
  ScriptProperty& GetScriptProperty() { return m_Script; }

  ostrim::detail::ILuaEvent* GetOnLoad_Script() { return &m_OnLoad_Script; }
  ostrim::detail::ILuaEvent* GetOnUnload_Script() { return &m_OnUnload_Script; }
  ostrim::detail::ILuaEvent* GetOnUpdate() { return &m_OnUpdate; }
  ostrim::detail::ILuaEvent* GetOnDetached_Script() { return &m_OnDetached_Script; }

  MovieClip* GetMovieClip() const { return m_Context.m_pMovieClip; }
  int GetMouseX();
  int GetMouseY();

  void EnableUpdate(bool enable) { m_bUpdateEnabled = enable; }
  void EnableInput(bool enable) { m_bInputEnabled = enable; }
  // False when the flag is off on this asset or on any ancestor.
  bool IsUpdateEnabled();
  bool IsInputEnabled();
  bool CalculateImmediateVisibility();
  // "Visible" combined with the ancestors' visibility at the last update.
  bool GetEffectiveVisibility() const { return m_bEffectiveVisibility; }
  bool IsLoaded() const { return m_bLoaded; }
  bool IsAttached() const { return m_bAttached; }
  // The topmost asset above this one, itself when nothing is above it: the root of a scene, or of a
  // subtree out of every tree. Like every walk up a tree, it goes up kMaxDepth levels at most.
  Asset* Topmost();
  // The asset above this one: the owner of the list that holds it, else its context's parent (a
  // component's clip: its component, attached or not).
  virtual Asset* Above() const;
  bool IsDetaching() const { return m_bDetaching; }
  // True once the asset's destruction has begun (it detaches first).
  bool IsDestroying() const { return m_bDestroying; }

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

 protected:
  // Runs the inline script with the global "this" set to the asset; true when it ran or there is
  // none.
  bool RunScript();
  // Adds a child list over `elements`, a vector the calling class owns, for the type name (a name
  // with static storage, such as a class's GetType()); refused (false) when the name has one
  // already. The lists are kept in the order of their names. Defined in AssetList.h.
  template <class T>
  bool RegisterAssetList(const char16_t* typeName, std::vector<T*>* elements);
  // The most derived class's name, set by each constructor that names one.
  void SetTypeName(const char16_t* name) { m_TypeName = name; }
  // The list that holds children of the child's type, or null.
  IAssetList* ListFor(Asset* child) const;
  // Whether the child may join one of this asset's lists (see Attach).
  bool MayHold(Asset* child) const;
  // Whether the asset may be held by `parent`: an asset that belongs to an owner outside the tree (a
  // list's item, its generator's) goes only where its owner puts it, so that no other parent takes
  // it along when that parent is deleted.
  virtual bool MayBeHeldBy(const Asset* parent) const;
  // The frame of the clip the asset belongs to (1 without one).
  int CurrentFrame() const;
  // For destructors: the asset's life ends, it leaves the list that holds it at once, and is
  // detached when it is still attached (and not detaching already).
  void DetachBeforeDestruction();
  // For destructors of classes that unload themselves: detaches as above, then unloads a loaded
  // asset through the OnUnload of the class being destroyed.
  void UnloadBeforeDestruction();
  // For destructors: deletes the children the vector holds, first to last, each taken out of the
  // vector and let go by its list before its deletion. The vector holds the children still to go
  // (last first, so each leaves from the back): a script that a child's destruction runs may
  // delete another child (one it owns), which then leaves the vector itself, so no child is
  // deleted twice.
  template <class T>
  static void DeleteChildren(std::vector<T*>& children) {
    std::reverse(children.begin(), children.end());
    while (!children.empty()) {
      Asset* child = children.back();
      children.pop_back();
      child->m_pHoldingList = nullptr;
      delete child;
    }
  }
  // Whether the asset has behaviours (which it owns).
  bool HasBehaviors() const { return !m_Behaviors.empty(); }
  void SetLoaded(bool loaded) { m_bLoaded = loaded; }
  void SetEffectiveVisibility(bool visible) { m_bEffectiveVisibility = visible; }
  // The update's steps that call out to scripts, each false when a script retired the asset on the
  // way (the update then ends at once): loading when not loaded (the scripts, then OnLoad),
  // unloading when loaded, firing onUpdate.
  bool LoadOnce();
  bool UnloadOnce();
  bool FireOnUpdate();
  // UnloadOnce for an asset whose clip's frame lies outside its span. An asset that was loaded and
  // whose span has ended while its clip plays on to a later frame (it vanishes, most often because
  // its scene file left out "Duration") is noted in the run's problem tally.
  bool LeaveSpan(int frame);

 private:
  // First, what every frame's update reads of each asset (PrefetchForUpdate asks for the lines from
  // the object's start to the end of its list of properties). The flags share the object's first
  // line with what finds its class's functions, which is all the drawing reads of an asset.
  bool m_bLoaded = false;
  bool m_bRegistered = false;
  bool m_bEffectiveVisibility = true;
  bool m_bDetaching = false;
  bool m_bDestroying = false;
  bool m_bInputEnabled = true;
  bool m_bUpdateEnabled = true;
  bool m_bAttached = false;
  // The values of "Visible", "InFrame" and "Duration", kept by their properties (MirroredProperty.h).
  bool m_VisibleValue = true;
  int32_t m_InFrameValue = 1;
  int32_t m_DurationValue = 40;
 protected:
  ScriptEvent m_OnUpdate;
  ObjectContext m_Context;

 private:
  template <class T>
  friend class AssetList;
  friend struct FrameLayoutCheck;  // the scene tests hold the layout described here to account

  // A child list and, beside it, what the frame's walk reads of it: whether the owner's vector of
  // its elements is empty (the list itself, elsewhere in memory, is then not touched).
  struct ListEntry {
    const char16_t* name;
    uint32_t hash;
    const void* elements;
    bool (*empty)(const void* elements);
    std::unique_ptr<IAssetList> list;
  };
  bool AddAssetList(ListEntry entry);
  void MirrorProperties();
  bool AttachNext(Asset* reference, Asset* child, bool before);
  bool FinishAttach(Asset* child, IAssetList* list);
  void ClearContext();
  // The number of levels from this asset down to its deepest descendant (1 without children).
  int Height() const;
  // Ends the lives of every asset below this one.
  void EndSubtreeLives();
  // Calls `step` on every asset below this one, depth first (Asset.cpp). It allocates nothing, so
  // that a retirement, which ends the lives below, cannot fail half-way: it recurses, at most
  // kMaxDepth levels, the levels a tree may have.
  template <class Step>
  void ForEachBelow(const Step& step, int level = 0) const;

  // The rest of the frame's block. The lists' table is ordered by name, and held here rather than
  // on the heap: a sprite has three lists.
  boost::container::small_vector<ListEntry, 3> m_AssetLists;
  std::vector<Asset*> m_Behaviors;  // the "Behavior" children; owned
  PropertyList m_Properties;

  IAssetList* m_pHoldingList = nullptr;  // the child list this asset is in (or waits to enter)

  StringProperty m_InstanceName;
  ScriptProperty m_Script;
  ostrim::LuaObjectRef m_Tag;
  const char16_t* m_TypeName = u"Asset";
  MirroredProperty<BoolProperty, bool> m_Visible{true};
  MirroredProperty<IntProperty, int32_t> m_InFrame{1};
  MirroredProperty<IntProperty, int32_t> m_Duration{40};
  ostrim::SwigScriptObject m_ScriptObject;

 protected:
  ScriptEvent m_OnLoad_Script;
  ScriptEvent m_OnUnload_Script;
  ScriptEvent m_OnDetached_Script;
};

}  // namespace tessel7
