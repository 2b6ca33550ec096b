// AlbumPathLayout.cpp - the album's photo stack: placement by stack offset and mode, the random
// lean of each item and the edge shadows.
#include "AlbumPathLayout.h"

#include <cstring>
#include <new>

#include "CountedAlloc.h"
#include "PictoriumServiceObject.h"
#include "platform/display.h"
#include "platform/random.h"
#include "QuenroPictorium.h"
#include "tessel7/foundation/ThreadDispatcher.h"
#include "tessel7/lists/IItemGenerator.h"
#include "tessel7/lists/IItemHost.h"
#include "tessel7/scene/INamespace.h"
#include "tessel7/scene/Node.h"

namespace Orvanta::Services::Pictorium {
namespace {

// The size of the lean before any random part: plus for an even index, minus for an odd one, so
// neighbours lean opposite ways.
constexpr float kDefaultAngle = 7;
constexpr float kFrontZ = 100;
// Items are realized this far beyond the viewport's low-Y edge.
constexpr float kRealizedBeyond = 200;

// Y of the stack's places, by mode (in the order of AlbumPathLayout::Mode).
constexpr float kStackY[4][AlbumPathLayout::kStackDepth] = {
    {55, -60, -70, -80, -90},      // landscape
    {23, -130, -140, -150, -160},  // VGA
    {80, -60, -70, -80, -90},      // HVGA
    {80, -80, -90, -100, -110},    // default
};
// The lean of the items behind the selected one, by index modulo 4.
constexpr float kStackLeanY[4] = {10, 20, -10, -15};

// Whether the host's string setting is exactly "true"; false without the setting or the host.
bool HostFlag(StoreService* store, const char16_t* name) {
  // The match is exact, so "True" or "1" counts as false. The zero fill and the terminator forced
  // into the last element keep the string_view from running past the buffer, whatever length the
  // store wrote.
  if (!store) return false;
  char16_t buffer[256];
  std::memset(buffer, 0, sizeof buffer);
  uint32_t size = 256;
  if (!store->GetString(1, name, buffer, &size)) return false;
  buffer[255] = u'\0';
  return std::u16string_view(buffer) == u"true";
}

// A negative odd index has remainder -1, not 1, so the test is against 0 and gives -7 for it too.
float DefaultAngle(int index) { return index % 2 == 0 ? kDefaultAngle : -kDefaultAngle; }

}  // namespace

AlbumPathLayout::AlbumPathLayout() {
  StoreService* store = GetStoreService();
  m_EnableLandscape = HostFlag(store, u"EnableLandscape");
  m_VGA = HostFlag(store, u"VGAOrvanta");
  ReleaseInterface(store);
  UsePositionPath = UseOpacityPath = UseScalePath = UseRotationPath = true;
  m_PanelHVGA = QuenroPictorium::IsPanelHVGA();
  ResetItemsZRotation();
}

// The watch and its posts hold a plain pointer to this layout, so they must end here even when
// Finalize was never called. A second call finds the members cleared and does nothing.
AlbumPathLayout::~AlbumPathLayout() { StopWatchingTurns(); }

void AlbumPathLayout::Initialize(tessel7::IItemGenerator* generator, tessel7::IItemHost* host) {
  PathLayout::Initialize(generator, host);
  CThreadDispatcher* ui = host ? host->GetDispatcher() : nullptr;
  if (!m_EnableLandscape || !ui || m_TurnWatch) return;
  m_pTurnDispatcher = ui;
  // The callback may run on another thread, so it captures its own copies of the dispatcher and id
  // instead of reading members that StopWatchingTurns clears.
  m_TurnPostId = ui->GetNextID();
  // The watch calls on the thread that turned the display, or on the registry's watcher thread.
  m_TurnWatch = platform::display::WatchOrientation(
      [this, ui, id = m_TurnPostId] { ui->Post(id, &AlbumPathLayout::OnScreenTurned, this); });
}

void AlbumPathLayout::Finalize() {
  StopWatchingTurns();
  PathLayout::Finalize();
}

// No watch call runs once the watch is gone, and the posts it made are withdrawn.
void AlbumPathLayout::StopWatchingTurns() {
  // The watch goes first: in the other order a turn between the two steps could post again after
  // the cancel, and that post would reach a layout that may be gone.
  if (m_TurnWatch) platform::display::UnwatchOrientation(m_TurnWatch);
  m_TurnWatch = 0;
  if (m_pTurnDispatcher) m_pTurnDispatcher->CancelOperation(m_TurnPostId);
  m_pTurnDispatcher = nullptr;
}

void AlbumPathLayout::OnScreenTurned() {
  // Nothing is worked out here: the requested pass calls CurrentMode again and so picks the row
  // for the new screen.
  if (tessel7::IItemHost* host = Host()) host->RequestUpdate();
}

SwigTypeInfo* AlbumPathLayout::s_pvSwigType = nullptr;

ostrim::SwigScriptObject AlbumPathLayout::GetScriptObject() { return {s_pvSwigType, this, 0}; }

// This form of operator new may not return null, so a failed counted allocation becomes an
// exception. The matching delete must hand the block back to the same heap.
void* AlbumPathLayout::operator new(size_t size) {
  void* block = CountedAlloc(size);
  if (!block) throw std::bad_alloc();
  return block;
}

void AlbumPathLayout::operator delete(void* block) noexcept { CountedFree(block); }

void AlbumPathLayout::ResetItemsZRotation() {
  for (int index = 0; index < kAngleCount; ++index) {
    platform::Random();  // every second number is taken
    // For a non-negative number the lean is -2 to 1, giving 5 to 8 for even indexes and -9 to -6
    // for odd ones. With 7 drawn for index 3: 7 % 4 - 2 = 1, and 1 - 7 = -6.
    const int lean = platform::Random() % 4 - 2;
    m_ZRotations[index] = static_cast<float>(lean) + DefaultAngle(index);
  }
}

float AlbumPathLayout::GetItemZRotation(int index) const {
  return index >= 0 && index < kAngleCount ? m_ZRotations[index] : DefaultAngle(index);
}

// Only the sign changes, so a second call restores the angle. The next ResetItemsZRotation
// overwrites it.
void AlbumPathLayout::ReflectItemZRotation(int index) {
  if (index >= 0 && index < kAngleCount) m_ZRotations[index] = -m_ZRotations[index];
}

// The order is the precedence: landscape wins over VGA, and VGA over HVGA. The result indexes
// kStackY, so the enum and the table rows must stay in step.
AlbumPathLayout::Mode AlbumPathLayout::CurrentMode() const {
  if (m_EnableLandscape) {
    ApplicationService* application = GetApplicationService();
    const bool landscape = application && application->GetScreenMode() == 1;
    ReleaseInterface(application);
    if (landscape) return Mode::kLandscape;
  }
  if (m_VGA) return Mode::kVga;
  if (m_PanelHVGA) return Mode::kHvga;
  return Mode::kDefault;
}

int AlbumPathLayout::StackOffset(unsigned index) const {
  tessel7::IItemGenerator* generator = Generator();
  if (!generator) return -1;
  // Widened before subtracting, so an item ahead of the selected one goes negative instead of
  // wrapping. With 5 selected, index 7 gives 2, while index 3 (-2) and index 10 (5) both give -1.
  const long long offset = static_cast<long long>(index) - generator->GetSelectedIndex();
  return offset >= 0 && offset < kStackDepth ? static_cast<int>(offset) : -1;
}

void AlbumPathLayout::GetRealizedViewport(Vector3F& origin, Vector3F& size) {
  // Moving the origin down and growing the size by the same amount leaves the high-Y edge where it
  // was.
  origin.y -= kRealizedBeyond;
  size.y += kRealizedBeyond;
}

Vector3F AlbumPathLayout::GetPositionAtPoint(unsigned index, const Vector3F&, const Vector3F&) {
  const int offset = StackOffset(index);
  // The offset is tested before the table is read, since -1 is no valid column. In VGA mode offset
  // 2 gives -140.
  const float y = offset < 0 ? kOutOfSightY : kStackY[static_cast<int>(CurrentMode())][offset];
  return Vector3F(0, y, kFrontZ);
}

float AlbumPathLayout::GetOpacityAtPoint(unsigned index, const Vector3F&, const Vector3F&) {
  return StackOffset(index) < 0 ? 0 : 100;
}

Vector3F AlbumPathLayout::GetScaleAtPoint(unsigned, const Vector3F&, const Vector3F&) { return Vector3F(1, 1, 1); }

Vector3F AlbumPathLayout::GetRotationAtPoint(unsigned index, const Vector3F&, const Vector3F&) {
  const int offset = StackOffset(index);
  if (offset < 0) return Vector3F(0, -90, 0);
  if (offset == 0) return Vector3F(0, 0, GetItemZRotation(static_cast<int>(index)));
  // The lean follows the item's own index, not its offset, so an item keeps it while the selection
  // moves through the stack. Index 6 takes entry 2, -10.
  return Vector3F(CurrentMode() == Mode::kVga ? -87 : -93, kStackLeanY[index % 4], 0);
}

int AlbumPathLayout::EdgeShadowOpacity(int y) {
  if (y >= 0) return 20;
  if (y < -180) return 100;
  // Multiplying before the integer division keeps the precision: y = -60 gives 20 + 4800 / 180 =
  // 46, and y = -180 gives exactly 100.
  return 20 + -y * 80 / 180;
}

void AlbumPathLayout::UserItemArrange(unsigned, tessel7::Node* node, const Vector3F&, const Vector3F&) {
  if (!node) return;
  const int y = node->GetPosition().Get().y.ToInt();
  tessel7::INamespace* names = node->GetNamespace();
  tessel7::Asset* shadow = nullptr;
  // The type check must come before the cast below. An item without such a sprite only misses the
  // shadow; its pictures still get their smoothing.
  if (names && names->FindObject(u"edgeShadowSprit", &shadow) && shadow && shadow->TypeOf(u"GLESSprite2D"))
    static_cast<tessel7::Node*>(shadow)->GetOpacity().Set(ostrim::fixed::FromInt(EdgeShadowOpacity(y)));
  QuenroPictorium::PhotoItemMultiSampling(node);
}

}  // namespace Orvanta::Services::Pictorium
