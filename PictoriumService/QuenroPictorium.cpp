// QuenroPictorium.cpp - the album object's panel test and the outline smoothing of its items.
#include "QuenroPictorium.h"

#include <atomic>

#include "platform/process.h"
#include "tessel7/GLESSprite2D.h"
#include "tessel7/INamespace.h"

namespace {

// -1 until the metrics have been read, then 0 or 1.
std::atomic<int> g_panelHvga{-1};

// The smoothing parameters, converted once for the process.
struct Smoothing {
  ostrim::fixed p0028 = ostrim::FixedFromFloat(0.0028f);
  ostrim::fixed p0078 = ostrim::FixedFromFloat(0.0078f);
  ostrim::fixed p0038 = ostrim::FixedFromFloat(0.0038f);
  ostrim::fixed p004 = ostrim::FixedFromFloat(0.004f);
  ostrim::fixed p002 = ostrim::FixedFromFloat(0.002f);
  ostrim::fixed p02 = ostrim::FixedFromFloat(0.2f);
};
const Smoothing& Parameters() {
  static const Smoothing parameters;
  return parameters;
}

// The node's sprite of that name, or null when there is none of that type.
tessel7::GLESSprite2D* SpriteNamed(tessel7::Node* node, const char16_t* name) {
  tessel7::INamespace* names = node->GetNamespace();
  tessel7::Asset* found = nullptr;
  if (!names || !names->FindObject(name, &found) || !found || !found->TypeOf(u"GLESSprite2D")) return nullptr;
  return static_cast<tessel7::GLESSprite2D*>(found);
}

// Smoothing on with the third and fourth parameters (the U and V shrinks), or off.
void Smooth(tessel7::GLESSprite2D* sprite, bool on, ostrim::fixed uShrink = {}, ostrim::fixed vShrink = {}) {
  sprite->SetMultiSampling(on);
  if (!on) return;
  sprite->GetOverDrawingUShrink().Set(uShrink);
  sprite->GetOverDrawingVShrink().Set(vShrink);
}

}  // namespace

bool QuenroPictorium::IsPanelHVGA() {
  int kept = g_panelHvga.load(std::memory_order_acquire);
  if (kept < 0) {
    const int width = platform::process::GetMetric(platform::process::kScreenWidth);
    const int height = platform::process::GetMetric(platform::process::kScreenHeight);
    const int answer = (width == 320 && height == 480) || (width == 480 && height == 320) ? 1 : 0;
    // A second thread racing the first read keeps whichever answer was stored first.
    g_panelHvga.compare_exchange_strong(kept, answer, std::memory_order_acq_rel);
    kept = g_panelHvga.load(std::memory_order_acquire);
  }
  return kept == 1;
}

void QuenroPictorium::ForgetPanelForTest() { g_panelHvga.store(-1, std::memory_order_release); }

void QuenroPictorium::PhotoItemMultiSampling(tessel7::Node* node) {
  if (!node) return;
  const Smoothing& p = Parameters();
  const bool behind = node->GetPosition().Get().y.ToInt() < 0;
  const bool hvga = IsPanelHVGA();
  if (tessel7::GLESSprite2D* board = SpriteNamed(node, u"WhiteBoard")) {
    if (board->GetVisible()) {
      Smooth(board, behind, p.p0028, hvga ? p.p0078 : p.p0038);
      if (behind && hvga) board->GetOverDrawingOffset().Set(p.p02);
    } else if (tessel7::GLESSprite2D* video = SpriteNamed(node, u"videoBKSprit"); video && video->GetVisible()) {
      Smooth(video, behind, p.p0028, p.p004);
    }
  }
  if (tessel7::GLESSprite2D* picture = SpriteNamed(node, u"TmpPic")) {
    const Size size = picture->GetSize().Get();
    if (hvga) {
      Smooth(picture, behind, p.p004, p.p004);
      if (behind) picture->GetOverDrawingOffset().Set(p.p02);
    } else if (size.height > size.width) {
      Smooth(picture, behind, p.p004, p.p002);
    } else {
      Smooth(picture, behind, p.p002, p.p004);
    }
  }
}
