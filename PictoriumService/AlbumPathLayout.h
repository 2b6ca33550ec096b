// AlbumPathLayout.h - the layout of the album's photo stack: a path layout whose items are placed by
// their index relative to the generator's selected one, not by scripted paths. The selected item lies
// in front, turned by a small random angle; the four after it lean back into a stack; every other
// item is moved out of sight. Each placed item's edge shadow darkens with its depth in the stack.
//
// The placement depends on the mode, chosen at each request: landscape (the host setting
// "EnableLandscape" is "true" and the shell's screen is in landscape), VGA (the host setting
// "VGAOrvanta" is "true"), an HVGA panel, or the default. The host settings and the panel are read
// once, when the layout is made. While landscape is enabled the layout watches the display's
// orientation and, when it turns, asks its list for a layout pass on the UI thread, so the stack
// takes its places for the new screen at once. UI thread only, like every layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessel7/lists/PathLayout.h"

class CThreadDispatcher;

namespace Orvanta::Services::Pictorium {

class AlbumPathLayout : public tessel7::PathLayout {
 public:
  // One angle per item index below this; the ones at or above lean by the default angle.
  static constexpr int kAngleCount = 99;
  // The stack: the selected item and the four behind it.
  static constexpr int kStackDepth = 5;
  // Y of the items out of the stack; X is always 0 and Z always 100.
  static constexpr float kOutOfSightY = 500;

  enum class Mode { kLandscape, kVga, kHvga, kDefault };

  AlbumPathLayout();
  ~AlbumPathLayout() override;

  // The layout lives in the service's counted memory.
  static void* operator new(size_t size);
  static void operator delete(void* block) noexcept;

  // The layout as scripts see it: an "AlbumPathLayout", so the list view that keeps it hands the
  // same class back.
  ostrim::SwigScriptObject GetScriptObject() override;
  // The script class record, set when the album's script module is opened.
  static SwigTypeInfo* s_pvSwigType;

  void Initialize(tessel7::IItemGenerator* generator, tessel7::IItemHost* host) override;
  void Finalize() override;

  // Items are realized up to 200 beyond the viewport's low-Y edge.
  void GetRealizedViewport(Vector3F& origin, Vector3F& size) override;
  Vector3F GetPositionAtPoint(unsigned index, const Vector3F& position,
                                       const Vector3F& point) override;
  float GetOpacityAtPoint(unsigned index, const Vector3F& position, const Vector3F& point) override;
  Vector3F GetScaleAtPoint(unsigned index, const Vector3F& position,
                                    const Vector3F& point) override;
  Vector3F GetRotationAtPoint(unsigned index, const Vector3F& position,
                                       const Vector3F& point) override;
  // Sets the opacity of the item's "edgeShadowSprit" by the Y the item was just given, and the
  // smoothing of its pictures.
  void UserItemArrange(unsigned index, tessel7::Node* node, const Vector3F& position,
                       const Vector3F& point) override;

  // Turns every item by a new random angle: from the platform's sequence, the second of two numbers
  // v gives d = v mod 4 - 2, and the angle is d + 7 for an even index, d - 7 for an odd one.
  void ResetItemsZRotation();
  // The angle of the index in degrees; 7 or -7 (by parity) for one outside the table.
  float GetItemZRotation(int index) const;
  // Turns an item of the table the other way; nothing for another index.
  void ReflectItemZRotation(int index);

  Mode CurrentMode() const;
  // The opacity of an edge shadow for an item at that Y: 20 in front, up to 100 at 180 behind.
  static int EdgeShadowOpacity(int y);

 private:
  // The item's place in the stack (0 the selected one), or -1 when it is out of it.
  int StackOffset(unsigned index) const;
  void StopWatchingTurns();
  void OnScreenTurned();

  bool m_EnableLandscape = false;
  bool m_VGA = false;
  bool m_PanelHVGA = false;
  float m_ZRotations[kAngleCount] = {};
  // The watch of the display's orientation, and the dispatcher and id its posts go under.
  uint32_t m_TurnWatch = 0;
  CThreadDispatcher* m_pTurnDispatcher = nullptr;
  unsigned m_TurnPostId = 0;
};

}  // namespace Orvanta::Services::Pictorium
