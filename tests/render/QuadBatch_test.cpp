// Tests of the frame's quad batch: a mixed frame (bars, pictures from the atlas drawn at their
// size, scaled, in part and turned, a picture that repeats, a text, a mask, a sprite with outline
// passes) draws the same pixels batched as with each quad drawn on its own from its picture's own
// texture, in fewer draws: bars join the draw of the pictures of a page, while a change of page,
// the text, the outline passes and the mask's edges each end one. The atlas pages go with their
// pictures.
#include "tessel7/QuadBatch.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneRenderTest.h"
#include "tessel7/CGLESStateMachine.h"
#include "tessel7/GLESMask.h"
#include "tessel7/GLESSprite2D.h"
#include "tessel7/GLESText.h"
#include "tessel7/Group.h"
#include "tessel7/ResourceCache.h"
#include "tessel7/TextureResource.h"

namespace t7test {
namespace {

using ostrim::fixed;
using tessel7::GLESMask;
using tessel7::GLESSprite2D;
using tessel7::GLESText;
using tessel7::QuadBatch;
using tessel7::ResourceCache;
using Pixel = HeadlessGL::Pixel;

class QuadBatchTest : public SceneRenderTest {
 protected:
  QuadBatchTest() {
    // Pictures whose neighbouring texels differ, and whose edges differ from each other, so that
    // a texel read from the wrong place shows.
    m_opaque = WritePicture("opaque.png", 16, 16, false);
    m_alpha = WritePicture("alpha.png", 16, 16, true);
    m_stripes = WritePicture("stripes.png", 8, 8, false);
  }
  ~QuadBatchTest() override { QuadBatch::SetEnabled(true); }

  std::u16string WritePicture(const std::string& name, int width, int height, bool alpha) {
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, alpha ? 32 : 24);
    const int bytes = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
      BYTE* line = FreeImage_GetScanLine(bitmap, height - 1 - y);
      for (int x = 0; x < width; ++x) {
        line[bytes * x + FI_RGBA_RED] = static_cast<BYTE>(x * 255 / (width - 1));
        line[bytes * x + FI_RGBA_GREEN] = static_cast<BYTE>((x + y) % 3 * 120);
        line[bytes * x + FI_RGBA_BLUE] = static_cast<BYTE>(y * 255 / (height - 1));
        if (alpha) line[bytes * x + FI_RGBA_ALPHA] = static_cast<BYTE>(80 + (x * y) % 7 * 25);
      }
    }
    WriteFile("t/" + name, Encode(bitmap, FIF_PNG));
    return u"\\t\\" + std::u16string(name.begin(), name.end());
  }

  // A sprite whose top-left corner is at pixel (x, y), with a picture when a path is given.
  GLESSprite2D* Sprite(tessel7::Node* parent, int x, int y, int width, int height, Color colour,
                       const std::u16string& path = u"") {
    GLESSprite2D* sprite = Add<GLESSprite2D>(parent);
    sprite->GetPosition().Set(Vector3(Fixed(x), Fixed(-y), fixed()));
    sprite->GetSize().Set(Size{Fixed(width), Fixed(height)});
    sprite->SetColor(colour);
    if (!path.empty()) sprite->GetTexturePath().Set(path.c_str());
    return sprite;
  }

  // The mixed frame under a group of its own, drawn twice (the pictures and the text are made in
  // the first), its pixels read back; the draws of the second frame are counted, and what the
  // atlas held then. The group is deleted before the pixels are returned.
  std::vector<Pixel> DrawMixedFrame(bool batching, uint64_t* draws, ResourceCache::Figures* figures) {
    QuadBatch::SetEnabled(batching);
    ResourceCache::Destroy();
    auto* group = Add<tessel7::Group>();
    Sprite(group, 0, 0, 64, 10, Color{60, 120, 200, 255});
    Sprite(group, 4, 2, 16, 16, Color{255, 255, 255, 255}, m_opaque);
    Sprite(group, 0, 18, 64, 6, Color{230, 150, 40, 255})->GetOpacity().Set(fixed::FromInt(70));
    GLESSprite2D* part = Sprite(group, 44, 3, 17, 12, Color{200, 255, 160, 255}, m_opaque);
    part->GetUV().Set(RectF(fixed::FromRaw(0x4000), fixed::FromRaw(0x2000), fixed::FromRaw(0xC000), fixed::FromRaw(0xE000)));
    Sprite(group, 22, 4, 19, 13, Color{255, 255, 255, 255}, m_alpha);
    GLESSprite2D* turned = Sprite(group, 30, 26, 16, 16, Color{255, 255, 255, 255}, m_alpha);
    turned->GetRotation().Set(Vector3(fixed(), fixed(), fixed::FromInt(30)));
    turned->GetScale().Set(Vector3(fixed::FromRaw(0x14000), fixed::FromRaw(0xC000), fixed::FromInt(1)));
    GLESSprite2D* repeated = Sprite(group, 0, 26, 24, 10, Color{255, 255, 255, 255}, m_stripes);
    repeated->GetUV().Set(RectF(fixed(), fixed(), fixed::FromInt(3), fixed::FromRaw(0x18000)));
    GLESText* text = Add<GLESText>(group);
    text->GetPosition().Set(Vector3(Fixed(2), Fixed(-38), fixed()));
    text->GetSize().Set(Size{Fixed(40), Fixed(14)});
    text->SetString(u"Hi 7");
    text->SetColor(Color{255, 40, 40, 255});
    Sprite(group, 44, 40, 16, 16, Color{255, 255, 255, 255}, m_opaque)->GetMultiSamplingProperty().Set(true);
    auto* mask = Add<GLESMask>(group);
    mask->GetRectangle().Set(tessel7::Rect{6, 52, 40, 9});
    Sprite(mask, 0, 50, 64, 14, Color{40, 200, 90, 255});
    Sprite(mask, 28, 50, 16, 16, Color{255, 255, 255, 255}, m_alpha);
    Sprite(mask, 10, 48, 16, 16, Color{255, 255, 255, 255}, m_opaque);
    Sprite(group, 50, 58, 14, 6, Color{250, 250, 250, 255});

    Frame();
    const uint64_t before = CGLESStateMachine::Instance().DrawCalls();
    Frame();
    *draws = CGLESStateMachine::Instance().DrawCalls() - before;
    *figures = ResourceCache::Instance().GetFigures();
    std::vector<Pixel> pixels = m_gl.ReadPixels(0, 0, kSide, kSide);
    m_camera->Detach(group);
    delete group;
    return pixels;
  }

  std::u16string m_opaque, m_alpha, m_stripes;
};

TEST_F(QuadBatchTest, AMixedFrameBatchedHasThePixelsOfEachQuadDrawnOnItsOwnInFewerDraws) {
  uint64_t ownDraws = 0, batchedDraws = 0;
  ResourceCache::Figures figures;
  const std::vector<Pixel> own = DrawMixedFrame(false, &ownDraws, &figures);
  EXPECT_EQ(figures.atlasPictures, 0u);
  const std::vector<Pixel> batched = DrawMixedFrame(true, &batchedDraws, &figures);
  EXPECT_EQ(figures.atlasPages, 2u) << "opaque pictures and pictures with alpha";
  EXPECT_EQ(figures.atlasPictures, 2u) << "the stripes repeat: they keep a texture of their own";
  EXPECT_EQ(ResourceCache::Instance().GetFigures().atlasPages, 0u) << "the pages go with their pictures";

  int differing = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const Pixel& a = own[static_cast<size_t>(y) * kSide + x];
      const Pixel& b = batched[static_cast<size_t>(y) * kSide + x];
      if (a.r != b.r || a.g != b.g || a.b != b.b) {
        if (++differing <= 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << int(a.r) << "," << int(a.g) << ","
                        << int(a.b) << " on its own, " << int(b.r) << "," << int(b.g) << "," << int(b.b) << " batched";
      }
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(ownDraws, 18u) << "one draw for each sprite, two for the text, four for the outline";
  // The bars and opaque pictures of the top (the first bar with the page drawn last in the frame
  // before), the pictures with alpha, the repeated picture, the text's two passes, the sprite with
  // outline passes on its own, the bar and picture with alpha in the mask, then its opaque picture,
  // and the last bar with the opaque page again.
  EXPECT_EQ(batchedDraws, 13u);
}

}  // namespace
}  // namespace t7test
