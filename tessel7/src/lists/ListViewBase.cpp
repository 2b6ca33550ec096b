// ListViewBase.cpp - hosting, the generator and layout's lifecycle, forwarding to the layout, focus
// and the indicator bar of list views; instantiated for the random-access and sequential lists.
#include "tessel7/lists/ListViewBase.h"

#include <GLES/gl.h>

#include <algorithm>
#include <map>
#include <optional>

#include "ListBounds.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/lists/IItemGenerator.h"
#include "tessel7/lists/IListItem.h"
#include "tessel7/lists/IListLayout.h"
#include "tessel7/lists/ISequentialItemGenerator.h"
#include "tessel7/lists/ISequentialListLayout.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/GLESBaseCamera.h"
#include "tessel7/render/QuadBatch.h"
#include "tessel7/render/QuadGeometry.h"
#include "tessel7/scene/IAssetList.h"
#include "tessel7/scene/Library.h"
#include "tessel7/scene/LibraryManager.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/ObjectNamespace.h"

namespace tessel7 {

using ostrim::fixed;
using ostrim::FixedFromFloat;

namespace {

// Hosts a scrolling list inside the scene: it owns a generator that makes items and a layout that
// places them, and forwards scrolling, keys, hit tests and focus to the layout. A layout is
// initialized after the generator it reads from and finalized before it. Both setters follow that
// order and queue calls that handlers make meanwhile, while attaching and detaching start and stop
// the pair. On update the layout runs its pass before the node's own update; on render the
// layout's counts decide whether an indicator bar is drawn and where its thumb sits.
constexpr char16_t kSource[] = u"include\\ListView";

void Assert(const char16_t* expression, int line) { Debug::AssertFailure(expression, kSource, line); }

// Marks a replacement of the generator or layout while it runs.
class SettingScope {
 public:
  explicit SettingScope(bool& setting) : m_setting(setting) { m_setting = true; }
  // Clears the flag instead of restoring an earlier value, so two scopes on one flag must not
  // nest. Queue sees to that: while the flag is up, a setter returns before it opens a scope.
  ~SettingScope() { m_setting = false; }
  SettingScope(const SettingScope&) = delete;
  SettingScope& operator=(const SettingScope&) = delete;

 private:
  bool& m_setting;
};

// Which list view each generator and layout belongs to (until it is deleted).
std::map<const void*, const void*>& Owners() {
  // Keys are addresses of the complete object, taken with dynamic_cast<const void*>, so one object
  // gives the same key through whichever of its interfaces it is reached.
  static std::map<const void*, const void*> owners;
  return owners;
}

// The two layout interfaces name their hit test differently; overloading on the pointer type lets
// the template below call one name for both.
int IndexAtPoint(IListLayout* layout, float x, float y) { return layout->GetIndexAtPoint(x, y); }
int IndexAtPoint(ISequentialListLayout* layout, float x, float y) { return layout->GetRealizedIndexAtPoint(x, y); }

const char16_t* Kind(IGenerator*) { return u"generator"; }
const char16_t* Kind(ILayout*) { return u"layout"; }

constexpr char16_t kViewport[] = u"Viewport";
constexpr char16_t kEnableIndicatorBar[] = u"EnableIndicatorBar";
constexpr char16_t kIndicatorBorderColor[] = u"IndicatorBorderColor";
constexpr char16_t kIndicatorColor[] = u"IndicatorColor";
constexpr char16_t kIndicatorBorderWidth[] = u"Indicator Border Width";
constexpr char16_t kBarOpacityOnStop[] = u"The opacity of Indicator on Stop";
constexpr char16_t kAutoHideIndicatorBar[] = u"Auto Hide Indicator Bar";
constexpr char16_t kDisplayIndicatorOnPan[] = u"Display Indicator on Pan";
constexpr char16_t kIndicatorBarOffset[] = u"The Offset of Indicator Bar";

// The thumb's corners follow the track's in the shared vertex array: 0 to 3 are the track, 4 to 7
// the thumb.
constexpr GLubyte kThumbIndices[4] = {4, 5, 6, 7};

// A 16.16 value worked out in 64 bits, saturated.
int32_t Saturate(int64_t raw) { return static_cast<int32_t>(std::clamp<int64_t>(raw, INT32_MIN, INT32_MAX)); }

void SetColour(uint8_t* colours, const Color& colour) {
  colours[0] = colour.r;
  colours[1] = colour.g;
  colours[2] = colour.b;
  colours[3] = colour.a;
}

}  // namespace

template <class G, class L>
SwigTypeInfo* ListViewBase<G, L>::s_pvSwigType = nullptr;

template <class G, class L>
ListViewBase<G, L>::ListViewBase() {
  SetTypeName(GetType());
  AddTypeTag(*this, GetType());
  PropertyList& properties = GetPropertyList();
  Viewport.SetAnimatable(true);
  properties.Add(kViewport, &Viewport);
  properties.Add(kEnableIndicatorBar, &m_EnableIndicatorBar);
  properties.Add(kIndicatorBorderColor, &m_IndicatorBorderColor);
  properties.Add(kIndicatorColor, &m_IndicatorColor);
  properties.Add(kIndicatorBorderWidth, &m_IndicatorBorderWidth);
  properties.Add(kBarOpacityOnStop, &m_BarOpacityOnStop);
  properties.Add(kAutoHideIndicatorBar, &m_AutoHideIndicatorBar);
  properties.Add(kDisplayIndicatorOnPan, &m_DisplayIndicatorOnPan);
  properties.Add(kIndicatorBarOffset, &m_IndicatorBarOffset);
}

// Takes the pair down in dependency order: the layout was initialized with the generator, so it is
// finalized while the generator still exists. The members are cleared before Release, so code that
// runs from there on finds no layout or generator here.
template <class G, class L>
ListViewBase<G, L>::~ListViewBase() {
  // Dropping the generator and the layout fires their handlers: none may use the list view any more.
  EndLife();
  if (L* layout = m_Layout) {
    if (layout->IsInitialized()) layout->Finalize();
    m_Layout = nullptr;
    Release(layout);
  }
  if (G* generator = m_Generator) {
    generator->Reset();
    if (generator->IsInitialized()) generator->Finalize();
    ListenToGenerator(generator, false);
    m_Generator = nullptr;
    Release(generator);
  }
}

template <class G, class L>
ostrim::SwigScriptObject ListViewBase<G, L>::CreateScriptObject() {
  return {s_pvSwigType, this, 0};
}

// ---- hosting ------------------------------------------------------------------------------------

template <class G, class L>
void ListViewBase<G, L>::HostItem(Node* item) {
  // The host is set before the checks below, so a list item knows its host even if it is then not
  // added, and knows it by the time OnAttached runs.
  if (auto* listItem = dynamic_cast<IListItem*>(item)) listItem->SetHost(this);
  if (!MayHold(item)) return;
  IAssetList* list = ListFor(item);
  if (list == nullptr) return;
  list->Add(item);
  // The item gets a copy of the list view's own context with two changes: the list view as parent,
  // and a fresh namespace, so that names inside one item are kept apart from those of its
  // neighbours.
  ObjectContext context = m_Context;
  context.m_pParent = this;
  context.m_pNamespace = new ObjectNamespace();
  item->OnAttached(context);
  OnChildAttached(item);
}

template <class G, class L>
void ListViewBase<G, L>::UnhostItem(Node* item) {
  if (item == nullptr) return;
  // Walks up from the remembered focus object towards the list view. If the item is on that path,
  // the focus lies in the item or below it, and the memory is dropped before the item leaves the
  // scene.
  for (const Asset* walk : Asset::Lineage(m_FocusChild.get())) {
    if (walk == this) break;
    if (walk == item) {
      m_FocusChild = {};
      break;
    }
  }
  Detach(item);
}

template <class G, class L>
Vector3F ListViewBase<G, L>::GetViewport() {
  return Vector3F(Viewport.Get());
}

// While OnAttached runs, the base class has not attached the node yet and GetMovie() may still be
// null. The attaching movie stands in, so a generator or layout being initialized can already ask
// for updates or the dispatcher.
template <class G, class L>
Movie* ListViewBase<G, L>::HostMovie() {
  Movie* movie = GetMovie();
  return movie != nullptr ? movie : m_pAttachingMovie;
}

template <class G, class L>
void ListViewBase<G, L>::RequestUpdate() {
  if (Movie* movie = HostMovie()) movie->RequestUpdate();
}

template <class G, class L>
CThreadDispatcher* ListViewBase<G, L>::GetDispatcher() {
  Movie* movie = HostMovie();
  return movie != nullptr ? movie->GetDispatcher() : nullptr;
}

// ---- generator and layout -----------------------------------------------------------------------

template <class G, class L>
template <class Object>
bool ListViewBase<G, L>::Claim(Object* object) {
  // emplace leaves an existing entry alone, so the first list view to claim an object keeps it. If
  // list A holds a generator and B is given the same one, B finds A in the entry, traces and
  // returns false, and B's setter leaves its current generator in place. Claiming an object again
  // for the same list view succeeds.
  auto [entry, added] = Owners().emplace(dynamic_cast<const void*>(object), this);
  if (added || entry->second == this) return true;
  Debug::Trace(u"[ListView] the %s belongs to another list view and is refused\n", Kind(object));
  return false;
}

template <class G, class L>
template <class Object>
void ListViewBase<G, L>::Release(Object* object) {
  // The entry has to go before the object is freed: a later object at the same address would
  // otherwise seem to belong to this list view.
  Owners().erase(dynamic_cast<const void*>(object));
  // Gone at once; freed when the work under way (its own operation, maybe) is over.
  ostrim::DeferredDelete::Discard(object);
}

// The first three events share one handler; moves and resets have their own. Passing false for
// `on` must name the same handlers, which is why adding and removing go through this one place.
template <class G, class L>
void ListViewBase<G, L>::ListenToGenerator(G* generator, bool on) {
  generator->Listen(this, on, &ListViewBase::OnCollectionChanged, &ListViewBase::OnCollectionChanged,
                    &ListViewBase::OnCollectionChanged, &ListViewBase::OnCollectionMoved,
                    &ListViewBase::OnCollectionReset);
}

// Needs a movie and a generator that are not null. A movie without a library manager is accepted:
// the generator then gets a null library.
template <class G, class L>
void ListViewBase<G, L>::InitializeGenerator(Movie* movie) {
  LibraryManager* libraries = movie->GetLibraryManager();
  m_Generator->Initialize(this, movie->GetPlatform(),
                          libraries != nullptr ? libraries->GetLibrary(movie, false) : nullptr);
}

template <class G, class L>
template <class Object>
bool ListViewBase<G, L>::Queue(Object* object, std::optional<Object*>& next) {
  // Outside a replacement nothing is queued and the setter carries on. The optional tells two
  // cases apart: empty means no call is waiting, while one that holds null means a waiting call to
  // remove the object.
  if (!m_Setting) return false;
  // Only the last of several calls made meanwhile counts; one it replaces that nobody owns goes.
  if (next && *next != object && *next != nullptr && Owners().count(dynamic_cast<const void*>(*next)) == 0)
    Release(*next);
  // If a handler calls SetLayout(A) and then SetLayout(B), A is discarded unless some list view
  // owns it, and B alone is applied afterwards.
  next = object;
  return true;
}

template <class G, class L>
void ListViewBase<G, L>::ApplyQueued() {
  // Loops because applying one object can run handlers that queue another. Each slot is emptied
  // before its setter is called, so a call queued meanwhile is not wiped and the same object is
  // not applied twice.
  while (m_NextGenerator || m_NextLayout) {
    if (m_NextGenerator) {
      G* generator = *m_NextGenerator;
      m_NextGenerator.reset();
      SetGenerator(generator);
    }
    if (m_NextLayout) {
      L* layout = *m_NextLayout;
      m_NextLayout.reset();
      SetLayout(layout);
    }
  }
}

// Takes ownership of the generator and discards the old one; null just removes it. Setting the
// current one again changes nothing, and a refused one stays with its owner.
template <class G, class L>
void ListViewBase<G, L>::SetGenerator(G* generator) {
  // A call made by a handler while the generator or layout is being replaced waits for the end of
  // the replacement.
  if (Queue(generator, m_NextGenerator)) return;
  if (generator == m_Generator) return;
  if (generator != nullptr && !Claim(generator)) return;
  {
    SettingScope setting(m_Setting);
    // The remembered focus belongs to an item of the outgoing generator.
    m_FocusChild = {};
    // The layout lets go first, so that it is not bound to the old generator while that is reset
    // and discarded.
    if (HasInitializedLayout()) m_Layout->Finalize();
    if (G* old = m_Generator) {
      if (old->IsInitialized()) {
        old->Reset();
        old->Finalize();
      }
      // Listening stops after the reset, so the list view still hears the events of the old
      // generator's last reset.
      ListenToGenerator(old, false);
      m_Generator = nullptr;
      m_GeneratorScriptObject = {};
      Release(old);
    }
    m_Generator = generator;
    // A handler of the old one's reset may have retired the list view: it keeps the new one, for
    // its destruction to let go of, but binds nothing any more.
    if (generator != nullptr && !LifeEnded()) {
      ListenToGenerator(generator, true);
      // Without a movie the generator stays uninitialized here, and OnAttached initializes it
      // later.
      if (Movie* movie = HostMovie()) {
        InitializeGenerator(movie);
        if (GetLUAState() != nullptr) m_GeneratorScriptObject = generator->GetScriptObject();
      }
      if (m_Layout != nullptr) {
        m_Layout->SetAllowScrollToEnd(m_AllowScrollToEnd);
        // The new list starts at rest at its start.
        m_Layout->ResetScrolling();
        m_Layout->ClearMomentum();
        m_Layout->Initialize(m_Generator, this);
      }
    }
  }
  // Must come after the scope above has closed: with m_Setting still up, the setters would queue
  // their argument again and the loop would not end.
  ApplyQueued();
}

// Mirrors SetGenerator, with ownership passing in the same way. The generator is kept but reset,
// finalized and initialized again, so that the new layout starts from a generator with nothing
// left from the old one.
template <class G, class L>
void ListViewBase<G, L>::SetLayout(L* layout) {
  if (Queue(layout, m_NextLayout)) return;
  if (layout == m_Layout) return;
  if (layout != nullptr && !Claim(layout)) return;
  {
    SettingScope setting(m_Setting);
    m_FocusChild = {};
    if (L* old = m_Layout) {
      if (old->IsInitialized()) old->Finalize();
      m_Layout = nullptr;
      m_LayoutScriptObject = {};
      Release(old);
    }
    // Comes after the old layout is finalized, so the generator is not emptied under a layout that
    // still reads from it.
    if (m_Generator != nullptr && m_Generator->IsInitialized()) {
      m_Generator->Reset();
      m_Generator->Finalize();
    }
    m_Layout = layout;
    if (layout != nullptr && !LifeEnded()) {
      if (Movie* movie = HostMovie()) {
        if (m_Generator != nullptr) {
          InitializeGenerator(movie);
          if (GetLUAState() != nullptr) m_GeneratorScriptObject = m_Generator->GetScriptObject();
        }
        if (GetLUAState() != nullptr) m_LayoutScriptObject = layout->GetScriptObject();
      }
      // With no generator yet the layout stays unbound; SetGenerator or OnAttached initializes it
      // once there is one.
      if (m_Generator != nullptr) layout->Initialize(m_Generator, this);
    }
  }
  ApplyQueued();
}

template <class G, class L>
Bstrlib::BString ListViewBase<G, L>::GetComponentLibraryName() {
  // The name comes from the library of the component's own movie, which need not be the movie that
  // the list view is in. A missing movie, manager or library gives an empty name without an
  // assertion; a missing component asserts as well.
  if (!HasComponent()) {
    Assert(u"HasComponent()", 1010);
    return Bstrlib::BString();
  }
  Movie* movie = m_Component.Get()->GetMovie();
  LibraryManager* libraries = movie != nullptr ? movie->GetLibraryManager() : nullptr;
  Library* library = libraries != nullptr ? libraries->GetLibrary(movie, false) : nullptr;
  return library != nullptr ? library->GetName() : Bstrlib::BString();
}

template <class G, class L>
int ListViewBase<G, L>::GetComponentLibraryID() {
  if (!HasComponent()) {
    Assert(u"HasComponent()", 1044);
    return -1;
  }
  return m_Component.Get()->GetLibraryID();
}

template <class G, class L>
void ListViewBase<G, L>::SetAllowScrollToEnd(bool allow) {
  // Kept in the list view too, so that SetGenerator and OnAttached can hand it to a layout before
  // they initialize it.
  m_AllowScrollToEnd = allow;
  if (m_Layout != nullptr) m_Layout->SetAllowScrollToEnd(allow);
}

// ---- scene node ---------------------------------------------------------------------------------

template <class G, class L>
bool ListViewBase<G, L>::Load(DeserializerNodePtr& node, Movie* movie) {
  // The component is loaded ahead of the node's own data, and if it fails the node's part is not
  // read at all.
  if (!m_Component.Load(node, movie)) return false;
  return Node::Load(node, movie);
}

template <class G, class L>
bool ListViewBase<G, L>::OnAttached(ObjectContext context) {
  {
    // Set for the length of the initialization below, where HostMovie() falls back on it, and
    // cleared before the base class attaches the node.
    m_pAttachingMovie = context.m_pMovie;
    if (m_Generator != nullptr) {
      // The generator comes before the layout, since the layout is bound below only to an
      // initialized generator. One initialized already is left as it is.
      if (!m_Generator->IsInitialized() && context.m_pMovie != nullptr) InitializeGenerator(context.m_pMovie);
      m_GeneratorScriptObject = m_Generator->GetScriptObject();
    }
    if (m_Layout != nullptr) {
      m_Layout->SetAllowScrollToEnd(m_AllowScrollToEnd);
      if (m_Generator != nullptr && m_Generator->IsInitialized()) m_Layout->Initialize(m_Generator, this);
      m_LayoutScriptObject = m_Layout->GetScriptObject();
    }
    m_pAttachingMovie = nullptr;
  }
  return SceneGraphObject::OnAttached(context);
}

template <class G, class L>
bool ListViewBase<G, L>::InternalOnDetached() {
  {
    // Both are finalized but kept, neither reset nor discarded here, so attaching the list view
    // again can initialize the same pair.
    if (HasInitializedLayout()) m_Layout->Finalize();
    if (m_Generator != nullptr && m_Generator->IsInitialized()) m_Generator->Finalize();
  }
  m_FocusChild = {};
  return Node::InternalOnDetached();
}

template <class G, class L>
void ListViewBase<G, L>::Update(UpdateContext& context) {
  if (!IsUpdateEnabled()) return;
  if (HasInitializedLayout()) {
    // The pass comes first so that items made or moved by it take part in this same update.
    m_Layout->PerformLayout();
    // Handlers run by the pass may have ended the list view's life, so its members are not used
    // past this point; the check after the node's update is there for the same reason.
    if (LifeEnded()) return;
  }
  // The node's update puts the list view before its items; it is drawn after them.
  DisplayList* list = context.m_pDisplayList;
  // Remembers where the list view's own entry would land. With 5 entries before the update, it
  // lands at 5 and three items at 6 to 8; moving it to the end puts the items at 5 to 7 and the
  // list view at 8, so the bar is drawn over them.
  const size_t place = list != nullptr ? list->size() : 0;
  Node::Update(context);
  if (LifeEnded()) return;
  // The entry is checked, not assumed: if the node's update added nothing, or something else
  // stands at that place, the display list is left alone.
  if (list != nullptr && place < list->size() && (*list)[place] == this) {
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(place));
    list->push_back(this);
  }
  if (m_AutoHideIndicatorBar.Get() && m_Layout != nullptr && !IsPressed() && !m_Layout->IsScrolling())
    HideIndicatorBar();
}

template <class G, class L>
void ListViewBase<G, L>::UpdateChildren(UpdateContext& context) {
  // Items are updated through the layout, which knows the ones it has realized; without an
  // initialized layout none are.
  if (!HasInitializedLayout()) return;
  m_Layout->UpdateItems(context);
}

template <class G, class L>
void ListViewBase<G, L>::GetBounds(Vector3 corners[4]) {
  // Local y points up while the list extends down from its origin, hence the negated height. A 240
  // x 320 viewport gives (0, 0), (0, -320), (240, 0) and (240, -320): left edge first, top before
  // bottom.
  const Vector3& v = Viewport.Get();
  corners[0] = Vector3(fixed(), fixed(), fixed());
  corners[1] = Vector3(fixed(), -v.y, fixed());
  corners[2] = Vector3(v.x, fixed(), fixed());
  corners[3] = Vector3(v.x, -v.y, fixed());
}

template <class G, class L>
void ListViewBase<G, L>::GetBounds(RectF& bounds) {
  const Vector3& v = Viewport.Get();
  bounds = RectF(fixed(), fixed(), v.x, -v.y);
}

template <class G, class L>
void ListViewBase<G, L>::GetScreenCoordinate(Point& first, Point& second) {
  const Vector3F viewport = GetViewport();
  ComputeCoordinate(Vector4F(0.0f, 0.0f, 0.0f, 1.0f), first);
  ComputeCoordinate(Vector4F(viewport.x, -viewport.y, 0.0f, 1.0f), second);
}

template <class G, class L>
bool ListViewBase<G, L>::DumpData(unsigned index) {
  return IsAutoTestEnable() && m_Generator != nullptr && m_Generator->RequestItemDataDump(index);
}

// ---- forwarding ---------------------------------------------------------------------------------

template <class G, class L>
bool ListViewBase<G, L>::AssertLayoutScrolls(bool (ILayout::*supports)(), int line) {
  // `supports` is a member of the common layout interface, so one check serves the different kinds
  // of scrolling. A false result also covers a missing or unbound layout, so callers can use
  // m_Layout freely after true.
  if (HasInitializedLayout() && (m_Layout->*supports)()) return true;
  Assert(u"false", line);
  return false;
}

template <class G, class L>
bool ListViewBase<G, L>::FocusItems() {
  if (!HasInitializedLayout() || IsDetaching()) return false;
  return m_Layout->AcceptsFocus() && m_Layout->AcceptFocus(FocusMovedDirection::None);
}

template <class G, class L>
void ListViewBase<G, L>::ForceLayout() {
  if (!HasInitializedLayout()) return;
  // Inside a list's work, a pass would run inside a pass: handlers that force one from each item
  // they make would make items without end. The pass stays asked for, and the next update makes it.
  if (ListBounds::Working()) {
    ListBounds::Say(m_BoundsSaid, ListBounds::kForcedDuringWork, this, [] {
      return u"ForceLayout during a list's own work (a handler of an item's creation, destruction or update, or of "
             u"a layout pass) is left to the list's next update";
    });
    return;
  }
  m_Layout->PerformLayout();
}

template <class G, class L>
void ListViewBase<G, L>::ApplyScrollDelta(Vector3F delta) {
  if (!AssertLayoutScrolls(&ILayout::SupportsRelativeScrolling, 834)) return;
  m_Layout->ApplyScrollDelta(delta);
}

template <class G, class L>
void ListViewBase<G, L>::ApplyMomentum(Vector3F velocity) {
  if (!AssertLayoutScrolls(&ILayout::SupportsMomentum, 846)) return;
  m_Layout->ApplyMomentum(velocity);
}

template <class G, class L>
Vector3F ListViewBase<G, L>::GetMomentum() {
  // Reading or clearing momentum on a layout without it is quiet: the answer is zero or nothing
  // happens. Applying, enabling or disabling it asserts instead.
  return HasInitializedLayout() && m_Layout->SupportsMomentum() ? m_Layout->GetMomentum() : Vector3F();
}

template <class G, class L>
void ListViewBase<G, L>::ClearMomentum() {
  if (HasInitializedLayout() && m_Layout->SupportsMomentum()) m_Layout->ClearMomentum();
}

template <class G, class L>
void ListViewBase<G, L>::EnableMomentum() {
  if (AssertLayoutScrolls(&ILayout::SupportsMomentum, 878)) m_Layout->EnableMomentum();
}

template <class G, class L>
void ListViewBase<G, L>::DisableMomentum() {
  if (AssertLayoutScrolls(&ILayout::SupportsMomentum, 890)) m_Layout->DisableMomentum();
}

template <class G, class L>
bool ListViewBase<G, L>::IsScrolling() {
  return HasInitializedLayout() && m_Layout->IsScrolling();
}

template <class G, class L>
float ListViewBase<G, L>::GetVerticalScrollOffset() {
  return AssertLayoutScrolls(&ILayout::SupportsAbsoluteScrolling, 912) ? m_Layout->GetScrollOffset().y : 0.0f;
}

template <class G, class L>
void ListViewBase<G, L>::SetVerticalScrollOffset(float y) {
  if (!AssertLayoutScrolls(&ILayout::SupportsAbsoluteScrolling, 930)) return;
  // The layout takes both axes at once, so the current offset is read first and the other axis is
  // written back unchanged.
  Vector3F offset = m_Layout->GetScrollOffset();
  offset.y = y;
  m_Layout->SetScrollOffset(offset);
}

template <class G, class L>
float ListViewBase<G, L>::GetHorizontalScrollOffset() {
  return AssertLayoutScrolls(&ILayout::SupportsAbsoluteScrolling, 942) ? m_Layout->GetScrollOffset().x : 0.0f;
}

template <class G, class L>
void ListViewBase<G, L>::SetHorizontalScrollOffset(float x) {
  if (!AssertLayoutScrolls(&ILayout::SupportsAbsoluteScrolling, 960)) return;
  Vector3F offset = m_Layout->GetScrollOffset();
  offset.x = x;
  m_Layout->SetScrollOffset(offset);
}

template <class G, class L>
void ListViewBase<G, L>::JumpToIndex(int index) {
  if (!HasInitializedLayout()) return;
  m_Layout->JumpToIndex(static_cast<unsigned>(index));
}

template <class G, class L>
void ListViewBase<G, L>::JumpToFirstVisible() {
  if (!HasInitializedLayout()) return;
  m_Layout->JumpToFirstVisible();
}

template <class G, class L>
int ListViewBase<G, L>::GetFirstVisibleIndex() {
  // -1 says that no layout is bound, which differs from a bound layout that shows nothing.
  return HasInitializedLayout() ? m_Layout->GetVisibleHeadIndex() : -1;
}

template <class G, class L>
int ListViewBase<G, L>::GetTotalVisibleCount() {
  return HasInitializedLayout() ? m_Layout->GetVisibleCount() : -1;
}

template <class G, class L>
bool ListViewBase<G, L>::ProcessKeyPreFocus(KeyboardEvent::Value event, Key& key) {
  if (!HasInitializedLayout()) return false;
  return m_Layout->ProcessKey(event, key);
}

template <class G, class L>
int ListViewBase<G, L>::GetIndexAtPoint(float x, float y) {
  return m_Layout != nullptr ? IndexAtPoint(m_Layout, x, y) : -1;
}

template <class G, class L>
int ListViewBase<G, L>::GetIndexAtMousePoint(float x, float y) {
  GLESBaseCamera* camera = GetCamera();
  if (camera == nullptr) {
    Assert(u"m_Camera != NULL", 1017);
    return -1;
  }
  // The camera reports the hit as 16.16 fractions of the list view's bounds. In a 240 x 320
  // viewport, u = 32768 (0.5) and v = 16384 (0.25) give the local point (120, -80), with y
  // negative as in GetBounds.
  int u = 0;
  int v = 0;
  const Point point{static_cast<int>(x), static_cast<int>(y)};
  if (!camera->Intersection(point, this, &u, &v)) return -1;
  const Vector3& viewport = Viewport.Get();
  return GetIndexAtPoint((fixed::FromRaw(u) * viewport.x).ToFloat(), (fixed::FromRaw(v) * -viewport.y).ToFloat());
}

// ---- focus --------------------------------------------------------------------------------------

template <class G, class L>
bool ListViewBase<G, L>::AcceptsFocus() {
  // Asking has a side effect: when the generator reports no selection (-1), the remembered focus
  // is forgotten, so focus does not return to an item that is no longer selected.
  if (m_Generator != nullptr && m_Generator->GetSelectedIndex() == -1) m_FocusChild = {};
  return !IsDetaching();
}

template <class G, class L>
bool ListViewBase<G, L>::AcceptFocus(FocusMovedDirection::Value direction) {
  if (m_Generator != nullptr && m_Generator->GetSelectedIndex() == -1) m_FocusChild = {};
  // Tries three takers in order: the object that last had focus, then the list view itself, then
  // the layout's items. The list view is tried only when focus arrives without a direction; a
  // directional move skips it and goes on to the items.
  if (SceneGraphObject* child = m_FocusChild.get(); child != nullptr && child->Focus(direction)) return true;
  if (!IsDetaching() && direction == FocusMovedDirection::None &&
      SceneGraphObject::AcceptFocus(FocusMovedDirection::None))
    return true;
  if (!HasInitializedLayout()) return false;
  return m_Layout->AcceptsFocus() && m_Layout->AcceptFocus(direction);
}

template <class G, class L>
void ListViewBase<G, L>::NotifyChildHasFocus(SceneGraphObject* child, SceneGraphObject* focused) {
  if (HasInitializedLayout()) {
    m_Layout->NotifyChildHasFocus(child, focused);
  }
  // Remembers the object that really has focus, which may lie deep inside the item, as a weak link
  // that does not keep it alive. The base class is then told that the list view itself has the
  // focus, so the inner object is known here alone.
  m_FocusChild = ostrim::WeakLink<SceneGraphObject>(focused);
  SceneGraphObject::NotifyChildHasFocus(this, this);
}

template <class G, class L>
bool ListViewBase<G, L>::NotifyChildOrphaningFocus(SceneGraphObject* child, SceneGraphObject* focused) {
  // Focus leaving some other object must not erase the memory of the current one, hence the
  // comparison.
  if (m_FocusChild.get() == focused) m_FocusChild = {};
  return SceneGraphObject::NotifyChildOrphaningFocus(child, focused);
}

// ---- indicator bar ------------------------------------------------------------------------------

template <class G, class L>
void ListViewBase<G, L>::HideIndicatorBar() {
  // Guards the event: handlers hear of a change from shown to hidden, not of each frame in which
  // the bar stays hidden.
  if (!m_IndicatorBarVisible) return;
  m_IndicatorBarVisible = false;
  OnIndicatorBarVisibility.Fire(false);
}

template <class G, class L>
bool ListViewBase<G, L>::DecideIndicatorBar(int count, bool scrolling) {
  const bool autoHide = m_AutoHideIndicatorBar.Get();
  const bool idle = autoHide && !IsPressed() && !scrolling;
  // The bar is pointless when everything fits. The larger of the count at rest and the current one
  // is used because the visible count can dip during a scroll: with 5 items, 5 visible at rest and
  // 4 at the moment, 5 >= 5 still hides it.
  if (idle || count <= 0 || std::max(m_RestVisibleCount, m_VisibleCount) >= count) {
    HideIndicatorBar();
    return false;
  }
  if (autoHide && !m_IndicatorBarVisible) {
    // With display on pan set, a mere press does not bring up a hidden bar; it waits for a pan or
    // a scroll. No event is fired, as the bar was not showing.
    if (m_DisplayIndicatorOnPan.Get() && !scrolling && m_MouseBehavior != kBehaviorPanning) return false;
    m_IndicatorBarVisible = true;
    OnIndicatorBarVisibility.Fire(true);
  }
  // Without auto-hide the bar counts as shown without firing the visibility event.
  m_IndicatorBarVisible = true;
  return true;
}

template <class G, class L>
void ListViewBase<G, L>::BuildIndicatorBar(int count, int head, int visible, bool scrolling) {
  const Vector3F viewport = GetViewport();
  const float h = viewport.y;
  const int offset = m_IndicatorBarOffset.Get();
  // Any offset but the viewport's marker stays inside the 16.16 range and off the marker.
  const int32_t barX = offset == kOffsetAtViewportWidth ? FixedFromFloat(viewport.x).raw()
                                                        : Saturate(int64_t{std::clamp(offset, -32768, 32766)} * 65536);
  // The thumb mirrors the visible part of the items. With 20 items, 5 above the view, 4 visible
  // and a height of 320, top is 5 * 320 / 20 = 80 and length is 4 * 320 / 20 = 64, so the thumb
  // runs from y = -80 to -144. The count must be above 0, which DecideIndicatorBar ensures.
  const int32_t top = FixedFromFloat(static_cast<float>(head) * h / static_cast<float>(count)).raw();
  const int32_t length = FixedFromFloat(static_cast<float>(visible) * h / static_cast<float>(count)).raw();
  // Worked out in 64 bits, as a border width from 32768 up would overflow 32 bits once scaled to
  // 16.16; the edges below are saturated afterwards.
  const int64_t bw = int64_t{m_IndicatorBorderWidth.Get()} * 65536;
  const int32_t height = FixedFromFloat(h).raw();
  // barX is the right edge of the track, and the thumb is the border width wide with one pixel of
  // track on either side. With barX at 240 and a width of 3, the track spans 235 to 240 and the
  // thumb 236 to 239.
  const int32_t trackLeft = Saturate(barX - bw - 2 * 65536);
  const int32_t thumbLeft = Saturate(barX - bw - 65536);
  const int32_t bottom = Saturate(-(int64_t{top} + length));
  const int32_t thumbRight = Saturate(int64_t{barX} - 65536);
  // The order within each quad, left top, left bottom, right top, right bottom, is what a
  // four-vertex triangle strip needs.
  const int32_t xy[8][2] = {{trackLeft, 0},           {trackLeft, -height},           {barX, 0},
                            {barX, -height},          {thumbLeft, -top},              {thumbLeft, bottom},
                            {thumbRight, -top},       {thumbRight, bottom}};
  for (int i = 0; i < 8; ++i) {
    m_BarVertices[3 * i] = xy[i][0];
    m_BarVertices[3 * i + 1] = xy[i][1];
    m_BarVertices[3 * i + 2] = 0;
    SetColour(m_BarColours + 4 * i, i < 4 ? m_IndicatorBorderColor.Get() : m_IndicatorColor.Get());
  }
  const int opacity = m_BarOpacityOnStop.Get();
  // At rest the thumb's alpha is replaced by the set opacity, while the track keeps its own; 255
  // leaves the thumb's colour as it is. Colours are rebuilt for each drawing, so the full alpha
  // returns as soon as the list moves.
  if (opacity != 255 && m_MouseBehavior != kBehaviorPanning && !scrolling) {
    if (opacity > 255) Assert(u"m_BarOpacityOnStop <= 255", 432);
    for (int i = 4; i < 8; ++i) m_BarColours[4 * i + 3] = static_cast<uint8_t>(opacity & 0xFF);
  }
}

template <class G, class L>
void ListViewBase<G, L>::DrawIndicatorBar(int visible) {
  const Matrix4& world = GetWorldTransform();
  QuadBatch& batch = QuadBatch::Instance();
  if (batch.Takes(world)) {
    // The track and the thumb join the frame's batch, blended, with the depth test and face culling
    // the drawing before them left.
    QuadBatch::Look look;
    look.source = GL_SRC_ALPHA;
    look.destination = GL_ONE_MINUS_SRC_ALPHA;
    look.depth = QuadBatch::kDepthAsBefore;
    look.cull = QuadBatch::kCullAsBefore;
    int32_t vertices[12];
    uint8_t colours[16];
    const int parts = visible > 0 ? 2 : 1;  // the track, then the thumb
    for (int part = 0; part < parts; ++part) {
      // A quad takes 4 * 3 = 12 coordinates and 4 * 4 = 16 colour bytes, so part 1, the thumb,
      // starts at those offsets.
      std::copy_n(m_BarVertices + 12 * part, 12, vertices);
      std::copy_n(m_BarColours + 16 * part, 16, colours);
      batch.AddUntextured(world, vertices, colours, look);
    }
    return;
  }
  // The batch did not take this transform, so the bar is drawn directly. State is set through the
  // state machine so that its record keeps matching what GL has.
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  cache.glMatrixMode(GL_MODELVIEW);
  quad::LoadWorldMatrix(world);
  cache.glEnableTexture(false, 0);
  cache.glEnableTextureCoordinateArray(false, 0);
  cache.glEnableBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  cache.glEnableColorArray(true);
  // These are client arrays with no buffer behind them: GL reads the members when the draw calls
  // run, so both must stay filled until then.
  glVertexPointer(3, GL_FIXED, 0, m_BarVertices);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_BarColours);
  cache.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  if (visible > 0) cache.glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, kThumbIndices);
}

template <class G, class L>
void ListViewBase<G, L>::Render(RenderContext*) {
  if (!m_EnableIndicatorBar.Get() || !HasInitializedLayout() || m_Generator == nullptr ||
      m_Generator->GetCount() == 0 || !GetEffectiveVisibility() || GetRenderOpacity() == fixed()) {
    // Cleared without firing the event, unlike HideIndicatorBar. The next frame that shows an
    // auto-hiding bar therefore fires it as shown again.
    m_IndicatorBarVisible = false;
    return;
  }
  const int count = m_Layout->GetItemCount();
  const int head = m_Layout->GetVisibleHeadIndex();
  const int visible = m_Layout->GetVisibleCount();
  const bool scrolling = m_Layout->IsScrolling();
  // -1 means not measured yet. After that the resting count follows the visible count only while
  // the list is neither scrolling, panned nor flicked, which gives DecideIndicatorBar a steady
  // value during movement. Both counts must be stored before it is called.
  if (m_RestVisibleCount == -1 ||
      (!scrolling && m_MouseBehavior != kBehaviorPanning && m_MouseBehavior != kBehaviorFlicking))
    m_RestVisibleCount = visible;
  m_VisibleCount = visible;
  if (!DecideIndicatorBar(count, scrolling)) return;
  BuildIndicatorBar(count, head, visible, scrolling);
  DrawIndicatorBar(visible);
}

// The member templates are defined in this file, so a list view over another pair of interfaces
// needs an instantiation here, and an IndexAtPoint overload for its layout.
template class ListViewBase<IItemGenerator, IListLayout>;
template class ListViewBase<ISequentialItemGenerator, ISequentialListLayout>;

}  // namespace tessel7
