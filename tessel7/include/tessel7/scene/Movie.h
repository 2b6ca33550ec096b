// Movie.h - the root of a loaded scene file and the object through which the host drives the engine.
// The host builds a movie on its UI thread (the first movie of the process fixes that thread), gives
// it a window, and answers its update requests (window message 0x78D, lParam the movie) with frame
// steps: UpdateAndRender runs the movie's own queued operations, advances the frame clock, and when a
// frame is due updates the active scene and draws it through the stage. While idle the host calls
// OnIdleProcessing, which prepares script states ahead of use.
// The frame rate comes from the DWORD "tessel7RenderingUpperLimit" under HKCU
// "Software\Quenro\Orvanta" (read once per process): n frames per second for n from 2 to 1000, 30
// when missing or 0, and no limit for 1 or above 1000.
// GL texture names belong to the thread that owns the context, so a texture released on another
// thread is queued here (DeleteTexture) and deleted by the frame steps, at most 100 per step.
// Everything but DeleteTexture, IsUIThread and the dispatcher's post operation is UI-thread only.
//
// Input: the host forwards its window's pointer messages (ProcessMouseEvent), keys, completed
// swipes and raw gesture messages. The movie fires its own "Mouse" or "Keyboard" events first, then
// offers the input to nodes: pointer buttons to every highest-priority listener (their answers are
// ignored) and then to the mouse listeners, drawn-last first, until one handles it; moves to every
// listener of both lists; keys to the focused object; swipes to every swipe listener and gestures to
// every gesture listener. The mouse, swipe and gesture lists are emptied by each frame step and
// refilled by the scene update; the highest-priority and auto-test lists keep their nodes until
// they are removed. The lists are walked over a copy taken when the walk starts, and a node that
// leaves the movie's tree meanwhile (a slot detached or deleted it) is skipped; a node detached or
// destroyed while listed leaves every list. Each entry point is an engine call from outside
// (DeferredDelete.h): what its scripts delete is freed as it returns. So is the movie's destruction,
// which closes the scenes' script states: it ends with nothing left waiting for deletion.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "platform/window.h"
#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/ElapsedTimer.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/fixed.h"
#include "tessel7/foundation/ThreadDispatcher.h"
#include "tessel7/scene/Keyboard.h"
#include "tessel7/scene/KeyboardEvent.h"
#include "tessel7/scene/Mouse.h"
#include "tessel7/scene/MouseEvent.h"
#include "tessel7/scene/PropertyList.h"
#include "tessel7/scene/SceneArena.h"
#include "tessel7/scene/Selection.h"
#include "tessel7/scene/SizeProperty.h"
#include "tessel7/scene/StringProperty.h"
#include "tessel7/scene/UpdateContext.h"
#include "tessel7/script/event.h"
#include "tessel7/script/LuaArgument.h"
#include "tessel7/script/RefCountBase.h"
#include "tessel7/text/Locale.h"

struct lua_State;

namespace tessel7 {

class Asset;
class Library;
class LibraryManager;
class MovieClip;
class Node;
class Platform;
class RenderContext;
class Stage;

class TESSEL7_API Movie : public ostrim::RefCountBase {
 public:
  // The update request posted to the movie's window: wParam 0, lParam the movie.
  static constexpr uint32_t kUpdateRequestMessage = 0x78D;
  // Names deleted per frame step; the movie's destruction deletes twice as many.
  static constexpr size_t kTextureDeletesPerStep = 100;
  // Queued operations of the movie's own dispatcher run per frame step.
  static constexpr int kOperationsPerStep = 100;
  // The frame interval that means "no limit" (one second in 16.16).
  static constexpr int32_t kNoFrameLimit = 0x10000;

  // The UI thread's id (platform::CurrentThreadId); 0 until the first movie is built.
  static std::atomic<uint32_t> g_dwThreadId;
  // Guards g_FreeTexture; held only while names are appended or taken.
  static std::mutex g_csLocker;
  // GL texture names waiting for deletion on the UI thread; taken from the back. Its capacity keeps
  // room for the names reserved (g_ReservedDeletions) beyond those queued.
  static std::vector<uint32_t> g_FreeTexture;
  static size_t g_ReservedDeletions;
  // True while a frame step updates the scene, and set by LockMutexOpenGL. The engine never reads it.
  static std::atomic<bool> g_bAllowDeleteTexture;
  // The frame interval in 16.16 seconds, -1 until the first movie reads the registry.
  static int32_t s_nFrameInterval;
  // The idle buffer-sync period in ms (HKLM "TriggerThreshold"); read by every construction while 0.
  static uint32_t s_dwTriggerThreshold;

  Movie();
  ~Movie() override;
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;

  // Fired by every scene of this movie with its new script state; the host opens its own script
  // modules there. A script function connected to it is called with no argument.
  ostrim::event<void (*)(lua_State*), 0> OnConnectExternalLuaBindings;

  // Loads the scene file at the device path: the reader follows the name (".tessel7" binary, else
  // ".t7" XML, found after the first character; anything else fails), then come the locale with its
  // language file for the code, the movie's properties ("Platform", "Dimensions"), the platform the
  // file names with its built-in types, the library manager (the file's own library, and references
  // to other files, each read on the first request for its library), and unless `librariesOnly`
  // every "Scene" element in file order: each becomes a Scene that loads its tree, takes its script
  // state and attaches, which runs its scripts as its objects load. The first scene is the active
  // one. False for a null argument, a file that can't be read or has no "Movie" root, properties that
  // don't load, a platform that can't be made, or a scene that can't be added; what was built stays
  // (the host destroys the movie). Scenes' scripts may post to the movie's window and dispatcher:
  // load them after Initialize. A movie is loaded once.
  bool Load(const char16_t* path, const char16_t* localeCode, bool librariesOnly);
  // A new movie loaded from the path for its libraries only (no scene, no window): how a library
  // manager reads the files its movie references.
  static boost::intrusive_ptr<Movie> LoadLibraries(const Bstrlib::BString& path, const Bstrlib::BString& localeCode);

  // Records the window; the movie makes (on first GetDispatcher) and runs its own dispatcher.
  bool Initialize(platform::window::Handle window);
  // Records the window and the host's dispatcher, which the host runs itself.
  bool Initialize(platform::window::Handle window, CThreadDispatcher* dispatcher);
  // The dispatcher given to Initialize, else the movie's own, made on the first call. A dispatcher
  // the movie made is deleted with the movie.
  CThreadDispatcher* GetDispatcher();

  // Non-zero on the thread that built the first movie. Any thread.
  static int IsUIThread();
  // Take no lock: input and rendering are called on the UI thread.
  bool LockMutexOpenGL(uint32_t timeoutMs);
  void UnlockMutexOpenGL();

  // Asks for a frame: sets the update-requested flag and, when it was clear, the movie has a window,
  // is not inside its scene update and renders, posts kUpdateRequestMessage to the window.
  void RequestUpdate();
  // One frame step; true while more frame steps are wanted.
  bool UpdateAndRender(Stage* stage, RenderContext* context);
  // Draws the active scene and presents it, unless the screen width differs from the context's (a
  // rotation), which leaves the frame unpresented and forces the next one. A null stage or context
  // is refused (false, with an assertion trace); otherwise true.
  bool Render(Stage* stage, RenderContext* context, bool flag);
  // Restarts the frame clock and makes the next frame step render.
  void UpdateReset();
  // Keeps frame steps wanted until n more frames are drawn (0 or below forces nothing).
  void ForceUpdate(int n) { m_nForceFrames = n; }
  // Opens (or closes) the forced-update window: frame steps with no frame due still update the
  // scene, for at most 1000 ms.
  void ForceUpdateEnable(bool on);
  void EnableRender(bool on) { m_bRenderEnabled = on; }
  // Prepares one script state for the pool; true while the pool wants more. False once it holds 20,
  // and when no state can be made (so an idle loop does not spin).
  bool OnIdleProcessing();

  bool IsFrameRendered() const { return m_bFrameRendered; }
  void ResetFrameRendered() { m_bFrameRendered = false; }
  void SetFrameRendered() { m_bFrameRendered = true; }

  // Holds "Platform" (the platform named by the scene file) and "Dimensions" (the movie's nominal
  // size, 480 by 640 until a scene file sets it).
  PropertyList* GetPropertyList() { return &m_PropertyList; }
  Platform* GetPlatform() const { return m_pPlatform; }
  MovieClip* GetActiveScene() const { return m_pActiveScene; }
  std::vector<MovieClip*>* GetScenes() { return &m_Scenes; }
  // Made with the movie; not counted for the caller.
  LibraryManager* GetLibraryManager() const { return m_pLibraryManager.get(); }
  platform::window::Handle GetHWnd() const { return m_hWnd; }
  // The path of the loaded file.
  Bstrlib::BString GetPath() const { return m_Path; }
  // The movie's own library (the library manager's entry for this movie); null before loading.
  Library* GetLibrary();
  // The movie's localisation; its code is the one given to Load ("" until then).
  Locale* GetLocale() { return &m_Locale; }
  Bstrlib::BString GetLocaleCode() const { return m_Locale.GetCode(); }
  // The keyboard focus of the movie's scenes.
  Selection* GetSelection() { return &m_Selection; }
  // The pointer and keyboard objects that the scenes' scripts see as "Mouse" and "Keyboard".
  Mouse* GetMouse() { return &m_Mouse; }
  Keyboard* GetKeyboard() { return &m_Keyboard; }
  // The last pointer position given to the movie (0 until then): the mouse object's.
  int GetMouseX() const { return m_Mouse.x; }
  int GetMouseY() const { return m_Mouse.y; }
  // Whether HKLM "Software\Quenro\Checkwell\Orvanta" "AutoTestEnable" was non-zero when the movie
  // was built.
  bool IsAutoTestEnable() const { return m_dwAutoTestEnable != 0; }

  // The host's input. Each brackets its work with LockMutexOpenGL / UnlockMutexOpenGL.
  // Move (512): stores the point, fires the mouse's onMove (0), and offers the move to every
  // highest-priority and then every mouse listener; false. ButtonDown (513) and ButtonUp (514):
  // stores the point, fires onDown (1) or onUp (2), offers the button to every highest-priority
  // listener and then to the mouse listeners until one handles it; whether one did. Any other
  // message does nothing (false).
  bool ProcessMouseEvent(MouseEvent::Value message, int x, int y);
  // Fires the keyboard's onKeyDown (1) or onKeyUp (2) with the key record, then gives the key to the
  // focused object when it is visible now. A focused object that is not visible loses the focus
  // instead (false); so does a key without a focused object.
  bool ProcessKeyEvent(KeyboardEvent::Value event, uint32_t code, bool repeat);
  // The key record of the swipe's value; stores the point, fires the mouse's onUp (1), and gives
  // the swipe to every swipe listener; whether any handled it.
  bool ProcessSwipeCompleteEvent(unsigned value, int x, int y);
  // The raw message to every gesture listener in order; the last one's answer (false with none).
  bool ProcessQuenroGesture(platform::window::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

  // Input listeners, not owned. Adding inserts at the front, without a duplicate test (except the
  // auto-test list, which takes a node once and only while automatic testing is on); removing takes
  // out the first entry of the node. A null node is traced as an assertion and changes nothing.
  void AddHighestPriorityMouseListener(Node* node);
  void RemoveHighestPriorityMouseListener(Node* node);
  void AddMouseListener(Node* node);
  void RemoveMouseListener(Node* node);
  void AddSwipeListener(Node* node);
  void RemoveSwipeListener(Node* node);
  void AddGestureListener(Node* node);
  void RemoveGestureListener(Node* node);
  void AddAutoTestObjList(Node* node);
  void RemoveAutoTestObjList(Node* node);
  void ClearAutoTestObjList();
  // Takes every entry of the node out of every list: for a node being destroyed.
  void ForgetListener(Node* node);
  const std::list<Node*>& GetHighestPriorityMouseListeners() const { return m_HighestPriorityListeners; }
  const std::list<Node*>& GetMouseListeners() const { return m_MouseListeners; }
  const std::list<Node*>& GetSwipeListeners() const { return m_SwipeListeners; }
  const std::list<Node*>& GetGestureListeners() const { return m_GestureListeners; }
  const std::list<Node*>& GetAutoTestObjList() const { return m_AutoTestObjects; }
  // Keeps a text of a node's DumpData for the auto-test queries. The texts kept hold at most
  // kAutoTestTextLimit units together, the oldest going first (the last one stays whole, however
  // long): a script that dumps again and again holds the movie's memory no longer than that.
  void AppendAutoTestText(const Bstrlib::BString& text);
  static constexpr size_t kAutoTestTextLimit = 65536;

  // The automatic-test tool's queries over the auto-test list, by "Instance Name" (first match):
  // the listed names separated by blanks; the node's screen rectangle text; its "Visible" as "1" or
  // "0" ("0" when not found); "Node" ("unknow"); the whole part of its "Opacity" ("unknow"); and a
  // list view's first visible index and visible count (-1).
  Bstrlib::BString GetObjList();
  Bstrlib::BString GetObjRect(const Bstrlib::BString& name);
  Bstrlib::BString GetObjVisible(const Bstrlib::BString& name);
  Bstrlib::BString GetObjAttribute(const Bstrlib::BString& name);
  Bstrlib::BString GetObjOpacity(const Bstrlib::BString& name);
  int GetListViewFirstVisibleIndex(const Bstrlib::BString& name);
  int GetListViewTotalVisibleCount(const Bstrlib::BString& name);
  // Empties the auto-test text, then has the listed list view of that name dump the item at the
  // index (a whole number; writes "[AutoTest] index = %d\n"); the outcome as a sentence.
  Bstrlib::BString DumpListViewItemAttribute(const Bstrlib::BString& name, const Bstrlib::BString& indexText);
  // The texts kept since the last dump began, joined.
  Bstrlib::BString GetListViewItemAttribute();

  // A script detached `child` from `parent`, in `movie` (null: the parent is out of the tree). What
  // a script leaves out of every tree has no owner left: it is freed with the movie it came from
  // (for a parent out of the tree, the one the parent's subtree goes with), unless it is in a tree
  // again, or gone, by then.
  static void KeepDetached(Movie* movie, Asset& parent, Asset& child);

  // An engine entry (a frame step, an input, a load, a window's message) that the process had no
  // memory for gives up: it says so in the trace and the run's summary line. (What a script's call
  // asks for past the memory ceiling is refused inside the call, where the script is told.)
  static void NoteOutOfMemory(const char16_t* entry);
  // Queues a GL texture name for deletion. Any thread.
  static void DeleteTexture(uint32_t name);
  // Makes room in the queue for one name more, ahead of its queueing: a holder whose destruction
  // queues its name reserves as it takes the name, so that its destruction allocates nothing
  // (DeleteReservedTexture). Throws std::bad_alloc, reserving nothing, without memory. Any thread.
  static void ReserveTextureDeletion();
  // Queues a name into the room ReserveTextureDeletion made for it (0: gives the room back). Any
  // thread.
  static void DeleteReservedTexture(uint32_t name) noexcept;
  // Deletes up to `maxCount` queued names, newest first, one glDeleteTextures call each, and
  // returns how many. UI thread, with the GL context current.
  static size_t DeleteQueuedTextures(size_t maxCount = kTextureDeletesPerStep);
  // Asks the display driver to synchronise its buffer; this platform's driver has no such request.
  static void TriggerBufferSync();

 protected:
  // The scenes in file order (owned) and the one that is updated and drawn.
  std::vector<MovieClip*> m_Scenes;
  MovieClip* m_pActiveScene = nullptr;
  Platform* m_pPlatform = nullptr;  // owned
  boost::intrusive_ptr<LibraryManager> m_pLibraryManager;
  Bstrlib::BString m_Path;
  Locale m_Locale;
  // Where the assets its loads make live; made by the first Load, let go of last.
  SceneArena* m_pArena = nullptr;
  uint32_t m_dwAutoTestEnable = 0;  // "AutoTestEnable"

 private:
  void HandleDispatcherRequest();
  // Countdown, flags and texture deletion of a frame step, then the active scene's update.
  void UpdateScene();
  bool UpdateRequested() const { return m_RootUpdateContext.m_bMoreUpdatesWanted; }
  // Empties the mouse, swipe and gesture lists.
  void ClearFrameListeners();
  bool Add(std::list<Node*>& list, Node* node, int line);
  void Remove(std::list<Node*>& list, Node* node, int line);
  bool IsListed(Node* node) const;
  // The first auto-test node of that instance name, or null.
  Node* FindAutoTestObject(const Bstrlib::BString& name) const;
  // Calls `offer` on each node of the list as it is now, skipping the nodes that have left the
  // movie's tree by the time they are reached, until `offer` returns true; whether it did.
  template <class Visit>
  bool OfferEach(const std::list<Node*>& list, Visit offer) const;

  UpdateContext m_RootUpdateContext;  // its more-updates flag is the update-requested flag
  PropertyList m_PropertyList;
  SizeProperty m_Dimensions;
  StringProperty m_PlatformName;
  platform::window::Handle m_hWnd = nullptr;
  ElapsedTimer m_FrameClock;
  ostrim::fixed m_FrameAccumulator;
  ostrim::fixed m_FrameInterval;
  bool m_bInsideUpdate = false;
  CThreadDispatcher* m_pDispatcher = nullptr;
  std::unique_ptr<CThreadDispatcher> m_pOwnDispatcher;  // made by GetDispatcher
  bool m_bOwnsDispatcher = false;                       // runs its dispatcher in the frame step
  std::atomic<int32_t> m_nPostCount{0};                 // posts since the last frame step
  bool m_bForceFrame = false;
  bool m_bRenderEnabled = true;
  bool m_bFrameRendered = false;
  bool m_bForceUpdateEnabled = false;
  uint32_t m_dwForceUpdateStart = 0;
  int32_t m_nForceFrames = 0;
  Selection m_Selection;
  Mouse m_Mouse;
  Keyboard m_Keyboard;
  std::list<Node*> m_HighestPriorityListeners;
  std::list<Node*> m_MouseListeners;
  std::list<Node*> m_SwipeListeners;
  std::list<Node*> m_GestureListeners;
  std::list<Node*> m_AutoTestObjects;
  std::deque<Bstrlib::BString> m_AutoTestBuffer;
  size_t m_AutoTestUnits = 0;  // the units of the texts in m_AutoTestBuffer
};

// Counted holders of movies (a referenced library's movie is held by its library entry).
TESSEL7_API void intrusive_ptr_add_ref(Movie* movie);
TESSEL7_API void intrusive_ptr_release(Movie* movie);

}  // namespace tessel7

namespace ostrim {

// Scene states reach the host through OnConnectExternalLuaBindings; scripts get no argument.
template <>
struct LuaArgument<lua_State*> {
  static constexpr bool kPassed = false;
  static int Push(lua_State*, lua_State*) { return 0; }
};

}  // namespace ostrim
