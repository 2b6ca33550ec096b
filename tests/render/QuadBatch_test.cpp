// Tests of the frame's quad batch: a mixed frame (bars, pictures from the atlas drawn at their
// size, scaled, in part and turned, a picture that repeats, a text, a mask, a sprite with outline
// passes) and a frame of rows of overlapping opaque and translucent quads (bars, icons, texts with
// two passes, a text with links, a sprite with a texture stage, bars laid over what came before)
// draw the same pixels batched as with each quad drawn on its own from its own texture, in fewer
// draws: quads of one state join the run of that state across quads they do not overlap, opaque
// quads are drawn unblended, and a quad overlapping a later run starts a run of its own. A page
// grows with the pictures placed in it, mid-frame too, and a place freed while a quad waiting reads
// it is not taken before the quad is drawn. The atlas pages go with their pictures and texts, and a
// text larger than the atlas takes keeps a texture of its own. A quad that changes no pixel is not
// drawn.
#include "tessel7/render/QuadBatch.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SceneRenderTest.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/GLESMask.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/render/GLESText.h"
#include "tessel7/render/GLESTexture.h"
#include "tessel7/render/Group.h"
#include "tessel7/render/ResourceCache.h"
#include "tessel7/render/TextureResource.h"

namespace t7test {
namespace {

using ostrim::fixed;
using tessel7::GLESMask;
using tessel7::GLESSprite2D;
using tessel7::GLESText;
using tessel7::GLESTexture;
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

  std::u16string WritePicture(const std::string& name, int width, int height, bool alpha, int seed = 0) {
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, alpha ? 32 : 24);
    const int bytes = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
      BYTE* line = FreeImage_GetScanLine(bitmap, height - 1 - y);
      for (int x = 0; x < width; ++x) {
        line[bytes * x + FI_RGBA_RED] = static_cast<BYTE>(x * 255 / (width - 1));
        line[bytes * x + FI_RGBA_GREEN] = static_cast<BYTE>((x + y + seed) % 3 * 120);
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

  GLESText* Text(tessel7::Node* parent, int x, int y, int width, int height, const char16_t* string, Color colour) {
    GLESText* text = Add<GLESText>(parent);
    text->GetPosition().Set(Vector3(Fixed(x), Fixed(-y), fixed()));
    text->GetSize().Set(Size{Fixed(width), Fixed(height)});
    text->SetString(string);
    text->SetColor(colour);
    return text;
  }

  // A frame made by `make` under a group of its own, drawn twice (the pictures and the texts are
  // made in the first, whose pixels go to `first` when it is given), its pixels read back; the
  // draws of the second frame are counted, and what the atlas held then. The group is deleted
  // before the pixels are returned.
  template <class Make>
  std::vector<Pixel> DrawFrame(bool batching, Make make, uint64_t* draws, ResourceCache::Figures* figures,
                               std::vector<Pixel>* first = nullptr) {
    QuadBatch::SetEnabled(batching);
    ResourceCache::Destroy();
    auto* group = Add<tessel7::Group>();
    make(group);
    Frame();
    if (first != nullptr) *first = m_gl.ReadPixels(0, 0, kSide, kSide);
    const uint64_t before = CGLESStateMachine::Instance().DrawCalls();
    Frame();
    *draws = CGLESStateMachine::Instance().DrawCalls() - before;
    *figures = ResourceCache::Instance().GetFigures();
    std::vector<Pixel> pixels = m_gl.ReadPixels(0, 0, kSide, kSide);
    m_camera->Detach(group);
    delete group;
    return pixels;
  }

  // The pixels that differ between two frames (the first few reported).
  static int Differing(const std::vector<Pixel>& own, const std::vector<Pixel>& batched) {
    int differing = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const Pixel& a = own[static_cast<size_t>(y) * kSide + x];
        const Pixel& b = batched[static_cast<size_t>(y) * kSide + x];
        if (a.r != b.r || a.g != b.g || a.b != b.b) {
          if (++differing <= 5)
            ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << int(a.r) << "," << int(a.g) << ","
                          << int(a.b) << " on its own, " << int(b.r) << "," << int(b.g) << "," << int(b.b)
                          << " batched";
        }
      }
    return differing;
  }

  // The mixed frame.
  void MakeMixedFrame(tessel7::Group* group) {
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
    Text(group, 2, 38, 40, 14, u"Hi 7", Color{255, 40, 40, 255});
    Sprite(group, 44, 40, 16, 16, Color{255, 255, 255, 255}, m_opaque)->GetMultiSamplingProperty().Set(true);
    auto* mask = Add<GLESMask>(group);
    mask->GetRectangle().Set(tessel7::Rect{6, 52, 40, 9});
    Sprite(mask, 0, 50, 64, 14, Color{40, 200, 90, 255});
    Sprite(mask, 28, 50, 16, 16, Color{255, 255, 255, 255}, m_alpha);
    Sprite(mask, 10, 48, 16, 16, Color{255, 255, 255, 255}, m_opaque);
    Sprite(group, 50, 58, 14, 6, Color{250, 250, 250, 255});
  }

  std::u16string m_opaque, m_alpha, m_stripes;
};

TEST_F(QuadBatchTest, AMixedFrameBatchedHasThePixelsOfEachQuadDrawnOnItsOwnInFewerDraws) {
  const auto make = [this](tessel7::Group* group) { MakeMixedFrame(group); };
  uint64_t ownDraws = 0, batchedDraws = 0;
  ResourceCache::Figures figures;
  const std::vector<Pixel> own = DrawFrame(false, make, &ownDraws, &figures);
  EXPECT_EQ(figures.atlasPictures, 0u);
  const std::vector<Pixel> batched = DrawFrame(true, make, &batchedDraws, &figures);
  EXPECT_EQ(figures.atlasPages, 2u) << "opaque texels and texels with alpha";
  EXPECT_EQ(figures.atlasPictures, 3u) << "two pictures and the text (the stripes repeat: they keep a texture)";
  EXPECT_EQ(ResourceCache::Instance().GetFigures().atlasPages, 0u) << "the pages go with their pictures and texts";

  EXPECT_EQ(Differing(own, batched), 0);
  EXPECT_EQ(ownDraws, 18u) << "one draw for each sprite, two for the text, four for the outline";
  // Before the outline: the first bar (opaque, untextured), the opaque pictures (unblended), the
  // translucent bar (by the opaque page's white block), the pictures with alpha, the repeated
  // picture and the text's two passes; the sprite with outline passes on its own (five draws); in
  // the mask, its bar, its picture with alpha and its opaque picture; the last bar, outside the mask.
  EXPECT_EQ(batchedDraws, 16u);
}

// Rows of a bar, an icon with alpha over it, an opaque picture and a two-pass label; then quads laid
// over what came before (an opaque bar over an icon, a translucent bar over the labels), a sprite with
// a texture stage over a picture, a text with a link and an opaque bar over the link's end.
TEST_F(QuadBatchTest, OverlappingOpaqueAndTranslucentQuadsKeepTheirOrderWhereTheyOverlap) {
  const auto make = [this](tessel7::Group* group) {
    const Color bars[3] = {{60, 120, 200, 255}, {230, 150, 40, 255}, {90, 190, 90, 255}};
    for (int row = 0; row < 3; ++row) {
      const int y = 16 * row;
      Sprite(group, 0, y, 64, 14, bars[row]);
      Sprite(group, 2, y + 1, 12, 12, Color{255, 255, 255, 255}, m_alpha);
      Sprite(group, 48, y + 1, 12, 12, Color{255, 255, 255, 255}, m_opaque);
      Text(group, 16, y, 30, 14, u"Ab", Color{255, 40, 40, 255});
    }
    Sprite(group, 10, 18, 20, 4, Color{250, 250, 250, 255});
    Sprite(group, 40, 2, 6, 40, Color{20, 20, 20, 255})->GetOpacity().Set(fixed::FromInt(60));
    GLESSprite2D* staged = Sprite(group, 50, 34, 12, 12, Color{255, 255, 255, 255});
    Add<GLESTexture>(staged)->GetTexturePath().Set(m_stripes.c_str());
    GLESText* link = Text(group, 0, 48, 64, 14, u"Tel 555-1234", Color{255, 255, 255, 255});
    link->SetFontSize(10);
    link->SetURLHighlight(true);
    Sprite(group, 40, 58, 24, 4, Color{200, 60, 60, 255});
  };
  uint64_t ownDraws = 0, batchedDraws = 0;
  ResourceCache::Figures figures;
  const std::vector<Pixel> own = DrawFrame(false, make, &ownDraws, &figures);
  const std::vector<Pixel> batched = DrawFrame(true, make, &batchedDraws, &figures);
  EXPECT_EQ(Differing(own, batched), 0);
  EXPECT_EQ(ownDraws, 24u) << "one draw a sprite, two a label, five for the link's text";
  // The stage's sprite overlaps the opaque pictures: drawn before it, the bars (opaque, untextured),
  // the icons with the translucent bar (by their page's white block) and the pictures (unblended).
  // Then the labels' two passes, which waited through the sprite they don't overlap; the opaque bar
  // over the second icon with the link's background and underline; the link's first pass and its
  // segments (the runs of the labels' passes lie before the link's background); the last bar.
  EXPECT_EQ(batchedDraws, 10u);
}

// Twelve pictures of 16 x 16 texels, all first drawn in one frame: their page starts at 64 x 64
// texels, room for nine cells, and grows to 64 x 128 for the tenth while the quads of the first
// nine wait to be drawn; they are drawn from the page as it was, and later frames from the grown one.
TEST_F(QuadBatchTest, APageGrowsAsPicturesComeAndKeepsWhatItHolds) {
  std::vector<std::u16string> pictures;
  for (int i = 0; i < 12; ++i) pictures.push_back(WritePicture("p" + std::to_string(i) + ".png", 16, 16, false, i));
  const auto make = [&](tessel7::Group* group) {
    for (int i = 0; i < 12; ++i) Sprite(group, i % 4 * 16, i / 4 * 16, 16, 16, Color{255, 255, 255, 255}, pictures[i]);
  };
  uint64_t ownDraws = 0, batchedDraws = 0;
  ResourceCache::Figures figures;
  std::vector<Pixel> ownFirst, batchedFirst;
  const std::vector<Pixel> own = DrawFrame(false, make, &ownDraws, &figures, &ownFirst);
  const std::vector<Pixel> batched = DrawFrame(true, make, &batchedDraws, &figures, &batchedFirst);
  EXPECT_EQ(Differing(ownFirst, batchedFirst), 0) << "the frame in which the page grew";
  EXPECT_EQ(Differing(own, batched), 0);
  EXPECT_EQ(figures.atlasPages, 1u);
  EXPECT_EQ(figures.atlasPictures, 12u);
  EXPECT_EQ(figures.atlasBytes, 64u * 128 * 2);
  EXPECT_EQ(batchedDraws, 1u);
}

// Texts larger than the atlas takes keep textures of their own and grow no page: a line wider than
// any page can be and one wider than a text's cell may be, beside a small picture and a small text
// whose page stays as small as it began. The large texts draw as they do from their own textures.
TEST_F(QuadBatchTest, TextsLargerThanTheAtlasTakesKeepTexturesOfTheirOwnAndGrowNoPage) {
  const std::u16string beyondAnyPage(140, u'W'), beyondATextCell(60, u'W');
  const auto make = [&](tessel7::Group* group) {
    Sprite(group, 0, 0, 16, 16, Color{255, 255, 255, 255}, m_opaque);
    Text(group, 20, 0, 40, 14, u"Ab", Color{255, 40, 40, 255});
    Text(group, -600, 20, 2000, 14, beyondAnyPage.c_str(), Color{40, 255, 40, 255});
    Text(group, -300, 40, 1000, 14, beyondATextCell.c_str(), Color{40, 40, 255, 255});
  };
  uint64_t ownDraws = 0, batchedDraws = 0;
  ResourceCache::Figures figures;
  std::vector<Pixel> ownFirst, batchedFirst;
  const std::vector<Pixel> own = DrawFrame(false, make, &ownDraws, &figures, &ownFirst);
  const std::vector<Pixel> batched = DrawFrame(true, make, &batchedDraws, &figures, &batchedFirst);
  EXPECT_EQ(Differing(ownFirst, batchedFirst), 0) << "the frame in which the texts were placed";
  EXPECT_EQ(Differing(own, batched), 0);
  for (const Pixel& colour : {Pixel{40, 255, 40, 255}, Pixel{40, 40, 255, 255}})
    EXPECT_TRUE(std::any_of(batched.begin(), batched.end(), [&](const Pixel& p) { return HeadlessGL::Near(p, colour, 40); }))
        << "a large text shows";
  EXPECT_EQ(figures.atlasPictures, 2u) << "the picture and the small text";
  EXPECT_EQ(figures.atlasPages, 1u);
  EXPECT_EQ(figures.atlasBytes, 64u * 64 * 2);
}

// A picture's cell freed while a quad drawn from it waits in a run stays reserved until the run is
// drawn: a picture placed meanwhile takes another place, and the waiting quad shows what it showed.
TEST_F(QuadBatchTest, APlaceFreedWhileAQuadWaitsToBeDrawnFromItIsNotTakenUntilItIsDrawn) {
  const std::u16string red = WriteSolid("red.png", 0xFF0000), green = WriteSolid("green.png", 0x00FF00);
  ResourceCache::Destroy();
  Frame();  // the camera's projection worked out
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  cache.Reset();
  glClear(GL_COLOR_BUFFER_BIT);
  cache.SetRendering(true);
  m_camera->Render(&m_context);
  boost::shared_ptr<TextureResource> picture;
  ASSERT_TRUE(ResourceCache::Instance().GetTexture(red.c_str(), picture, ResourceCache::Placement::Atlas));
  ASSERT_NE(picture->GetAtlasCell(), nullptr);
  const int32_t w = Fixed(16).raw();
  const int32_t vertices[12] = {0, 0, 0, 0, -w, 0, w, 0, 0, w, -w, 0};
  const int32_t colours[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0,
                               0xFFFF, 0xFFFF, 0xFFFF, 0};
  const int32_t texCoords[8] = {0, 0, 0, 0x10000, 0x10000, 0, 0x10000, 0x10000};
  QuadBatch::Look look;
  look.cell = picture->GetAtlasCell();
  look.source = GL_SRC_ALPHA;
  look.destination = GL_ONE_MINUS_SRC_ALPHA;
  QuadBatch::Instance().Add(Matrix4::m_Identity, vertices, colours, 0x10000, texCoords, look);
  picture.reset();
  boost::shared_ptr<TextureResource> other;
  ASSERT_TRUE(ResourceCache::Instance().GetTexture(green.c_str(), other, ResourceCache::Placement::Atlas));
  cache.SetRendering(false);
  glFinish();
  EXPECT_PRED3(HeadlessGL::Near, At(8, 8), (Pixel{255, 0, 0, 255}), HeadlessGL::kTolerance565);
}

// A quad whose every alpha is 0, blended by its alpha, changes no pixel: it is not drawn, unless the
// depth test is on (which writes its depths) or its blend keeps its colour whatever its alpha.
TEST_F(QuadBatchTest, AQuadThatChangesNoPixelIsNotDrawn) {
  Frame();  // the camera's projection worked out
  const int32_t w = Fixed(16).raw();
  const int32_t vertices[12] = {0, 0, 0, 0, -w, 0, w, 0, 0, w, -w, 0};
  const uint8_t clear[16] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
  struct Case {
    int32_t source, destination, depth;
    uint64_t draws;
  };
  for (const Case& c : {Case{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0, 0}, Case{GL_SRC_ALPHA, GL_ONE, 0, 0},
                        Case{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_LESS, 1}, Case{GL_ONE, GL_ONE, 0, 1}}) {
    CGLESStateMachine& cache = CGLESStateMachine::Instance();
    cache.Reset();
    glClear(GL_COLOR_BUFFER_BIT);
    cache.SetRendering(true);
    m_camera->Render(&m_context);
    const uint64_t before = cache.DrawCalls();
    QuadBatch::Look look;
    look.source = c.source;
    look.destination = c.destination;
    look.depth = c.depth;
    QuadBatch::Instance().AddUntextured(Matrix4::m_Identity, vertices, clear, look);
    cache.SetRendering(false);
    EXPECT_EQ(cache.DrawCalls() - before, c.draws) << c.source << " " << c.destination << " " << c.depth;
  }
}

}  // namespace
}  // namespace t7test
