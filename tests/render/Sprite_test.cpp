// Sprite tests: drawn headless under an orthographic camera and read back. A coloured sprite covers
// exactly its rectangle; a textured one shows its texture through its "UV"; blend factors, colour
// and opacity mix as set; the texture loads lazily, its failure is traced once and the file tried
// again once it changes (looked at once a frame however many sprites name it), a picture refused
// for memory is drawn once memory allows, pictures past a frame's decode budget come in the next
// frames; texture stages combine on their units and leave unit 0 usable for the sprites drawn
// after them.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CountedDecodes.h"
#include "luart/limits.h"
#include "scene/SceneTreeTest.h"
#include "SceneRenderTest.h"
#include "support/CapturedTrace.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/render/GLESTexture.h"
#include "tessel7/scene/LibraryManager.h"

namespace t7test {
namespace {

using ostrim::fixed;
using tessel7::GLESSprite2D;
using tessel7::GLESTexture;
using Pixel = HeadlessGL::Pixel;

constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kWhite{255, 255, 255, 255};
constexpr Pixel kYellow{255, 255, 0, 255};

class SpriteTest : public SceneRenderTest {
 protected:
  // A sprite whose top-left corner is at pixel (x, y).
  GLESSprite2D* AddSprite(int x, int y, int width, int height, Color colour = Color{255, 255, 255, 255},
                          tessel7::Node* parent = nullptr) {
    GLESSprite2D* sprite = Add<GLESSprite2D>(parent);
    sprite->GetPosition().Set(Vector3(Fixed(x), Fixed(-y), fixed()));
    sprite->GetSize().Set(Size{Fixed(width), Fixed(height)});
    sprite->SetColor(colour);
    return sprite;
  }
};

TEST_F(SpriteTest, ColouredSpriteCoversExactlyItsRectangle) {
  AddSprite(10, 20, 20, 15, Color{255, 0, 0, 255});
  Frame();
  EXPECT_EQ(CoverageOf(kRed), (Coverage{10, 20, 20, 15, 20 * 15}));
  EXPECT_EQ(CoverageOf(kBlack).count, kSide * kSide - 20 * 15);
}

TEST_F(SpriteTest, NothingDrawnWhenDisabledTransparentOrInvisible) {
  GLESSprite2D* disabled = AddSprite(0, 0, 10, 10);
  disabled->GetDisableRender().Set(true);
  AddSprite(10, 0, 10, 10)->GetOpacity().Set(fixed());
  AddSprite(20, 0, 10, 10)->SetVisible(false);
  Frame();
  EXPECT_EQ(CoverageOf(kBlack).count, kSide * kSide);
}

TEST_F(SpriteTest, TexturedSpriteShowsItsTexturesPixels) {
  const std::u16string path = WriteQuadrants("q.png", 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF);
  GLESSprite2D* whole = AddSprite(0, 0, 32, 32);
  whole->GetTexturePath().Set(path.c_str());
  // "UV" holds left, top, right, bottom: the top-left quarter of the texture.
  GLESSprite2D* quarter = AddSprite(32, 32, 32, 32);
  quarter->GetTexturePath().Set(path.c_str());
  quarter->GetUV().Set(RectF(fixed(), fixed(), fixed::FromRaw(0x8000), fixed::FromRaw(0x8000)));
  Frame();

  EXPECT_PRED2(IsNear, At(8, 8), kRed);
  EXPECT_PRED2(IsNear, At(24, 8), kGreen);
  EXPECT_PRED2(IsNear, At(24, 24), kBlue);
  EXPECT_PRED2(IsNear, At(8, 24), kWhite);
  for (const int at : {34, 48, 56}) EXPECT_PRED2(IsNear, At(at, at), kRed) << "the quarter sprite shows red only";
  EXPECT_TRUE(whole->IsTextureSet());
}

TEST_F(SpriteTest, ColourTintsTheTextureAndItsAlphaIsNotUsed) {
  GLESSprite2D* sprite = AddSprite(0, 0, 16, 16, Color{255, 0, 255, 0});
  sprite->GetTexturePath().Set(WriteSolid("w.png", 0xFFFFFF).c_str());
  Frame();
  EXPECT_PRED2(IsNear, At(8, 8), (Pixel{255, 0, 255, 255}));
}

struct BlendCase {
  const char* name;
  int source;
  int destination;
  int opacity;  // percent
  Pixel expected;
};

class SpriteBlendTest : public SpriteTest, public ::testing::WithParamInterface<BlendCase> {};

// A red sprite over a green one.
TEST_P(SpriteBlendTest, MixesWithWhatIsBelow) {
  const BlendCase& c = GetParam();
  AddSprite(0, 0, 16, 16, Color{0, 255, 0, 255});
  GLESSprite2D* top = AddSprite(0, 0, 16, 16, Color{255, 0, 0, 255});
  top->GetSourceBlendFactor().Set(c.source);
  top->GetDestBlendFactor().Set(c.destination);
  top->GetOpacity().Set(Fixed(c.opacity));
  Frame();
  EXPECT_PRED3(HeadlessGL::Near, At(8, 8), c.expected, 12);
}

INSTANTIATE_TEST_SUITE_P(
    Factors, SpriteBlendTest,
    ::testing::Values(BlendCase{"OpaqueCovers", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 100, kRed},
                      BlendCase{"HalfOpacityMixesEvenly", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 50, {128, 128, 0, 255}},
                      BlendCase{"QuarterOpacity", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 25, {64, 191, 0, 255}},
                      BlendCase{"BothZeroSwitchBlendingOff", GL_ZERO, GL_ZERO, 50, kRed},
                      BlendCase{"OneOneAdds", GL_ONE, GL_ONE, 100, kYellow}),
    [](const ::testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

TEST_F(SpriteTest, OpacityMultipliesDownTheTree) {
  AddSprite(0, 0, 16, 16, Color{0, 0, 0, 255});
  tessel7::Node* parent = Add<tessel7::Node>();
  parent->GetOpacity().Set(Fixed(50));
  AddSprite(0, 0, 16, 16, Color{255, 255, 255, 255}, parent)->GetOpacity().Set(Fixed(50));
  Frame();
  EXPECT_PRED3(HeadlessGL::Near, At(8, 8), (Pixel{64, 64, 64, 255}), 12);
}

// The smoothed outline reaches the pixels just outside the quad, at a fraction of the colour: the
// passes draw at half and a quarter of the sprite's alpha.
TEST_F(SpriteTest, MultiSamplingSoftensTheOutline) {
  GLESSprite2D* sprite = AddSprite(10, 10, 20, 20, Color{255, 0, 0, 255});
  Frame();
  EXPECT_EQ(At(9, 20), kBlack);
  sprite->SetMultiSampling(true);
  Frame();
  const Pixel edge = At(9, 20);
  EXPECT_GT(edge.r, 16);
  EXPECT_LT(edge.r, 200) << "an outline at part of the sprite's alpha";
  EXPECT_EQ(CoverageOf(kRed).count, 20 * 20) << "the quad itself is drawn as before";
}

TEST_F(SpriteTest, MissingTextureDrawsNothingIsTracedOnceAndIsTriedAgainWhenTheFileChanges) {
  CapturedTrace trace;
  GLESSprite2D* sprite = AddSprite(0, 0, 16, 16);
  sprite->GetTexturePath().Set(u"\\t\\late.png");
  Frame();
  EXPECT_EQ(CoverageOf(kBlack).count, kSide * kSide);
  EXPECT_TRUE(trace.Contains("GetTexture failed path = \\t\\late.png"));
  const size_t traced = trace.Lines().size();
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(traced, trace.Lines().size()) << "an unchanged failure is neither read nor traced again";

  WriteFile("t/late.png", {'n', 'o', 't', ' ', 'y', 'e', 't'});  // appears, still no picture
  trace.Clear();
  Frame();
  EXPECT_TRUE(trace.Contains("GetTexture failed path = \\t\\late.png"));
  const size_t tracedAgain = trace.Lines().size();
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(tracedAgain, trace.Lines().size());

  WriteSolid("late.png", 0x0000FF);
  Frame();
  EXPECT_EQ(CoverageOf(kBlue).count, 16 * 16);
}

// A scene of many pictures shows them over several frames: once a frame's loads have taken the
// decode budget, the sprites whose pictures wait draw nothing, and their pictures come in the next
// frames, the sprites drawn first first. The budget is set to a number of loads of the scene's
// pictures (each as costly as the others); no frame starts a load once it is spent.
struct BudgetCase {
  int sprites;
  int side;         // of each sprite, in pixels, in rows of 64 pixels
  int loadsAFrame;  // the loads that start before the budget is spent
};

class PictureBudgetTest : public SpriteTest, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(PictureBudgetTest, PicturesPastAFramesDecodeBudgetComeInTheNextFrames) {
  const BudgetCase& c = GetParam();
  const int perRow = kSide / c.side;
  for (int i = 0; i < c.sprites; ++i) {
    const std::string name = "p" + std::to_string(i) + ".png";
    WriteFile("t/" + name, Encode(Picture24(c.side, c.side, [](int, int) { return 0x00FF00u; }), FIF_PNG));
    const std::u16string path = u"\\t\\" + std::u16string(name.begin(), name.end());
    AddSprite(i % perRow * c.side, i / perRow * c.side, c.side, c.side)->GetTexturePath().Set(path.c_str());
  }
  CountedDecodes reads(u"\\t\\p0.png", c.loadsAFrame);
  int drawn = 0;
  for (int frame = 0; drawn < c.sprites; ++frame) {
    ASSERT_LT(frame, c.sprites) << "every picture comes";
    const int readsBefore = reads.Reads();
    Frame();
    const int loaded = reads.Reads() - readsBefore;
    EXPECT_EQ(std::min(c.loadsAFrame, c.sprites - drawn), loaded) << "frame " << frame;
    drawn += loaded;
    const int rows = (drawn + perRow - 1) / perRow;
    EXPECT_EQ(CoverageOf(kGreen), (Coverage{0, 0, std::min(drawn, perRow) * c.side, rows * c.side,
                                            drawn * c.side * c.side}))
        << "frame " << frame;
  }
  Frame();
  EXPECT_EQ(c.sprites, reads.Reads()) << "nothing is read again";
}

INSTANTIATE_TEST_SUITE_P(Scenes, PictureBudgetTest,
                         ::testing::Values(BudgetCase{8, 8, 3}, BudgetCase{1500, 1, 50}));

// A picture the memory ceiling refused is drawn once memory allows, by the sprite that asked and by
// a later one naming it.
TEST_F(SpriteTest, APictureRefusedForMemoryIsDrawnOnceMemoryAllows) {
  const std::u16string path = WriteSolid("big.png", 0x0000FF);
  AddSprite(0, 0, 16, 16)->GetTexturePath().Set(path.c_str());
  const size_t limit = luart::MemoryLimit();
  luart::SetMemoryLimit(luart::MemoryInUse());
  Frame();
  Frame();
  luart::SetMemoryLimit(limit);
  EXPECT_EQ(0, CoverageOf(kBlue).count);
  Frame();
  EXPECT_EQ(16 * 16, CoverageOf(kBlue).count);
  AddSprite(32, 32, 16, 16)->GetTexturePath().Set(path.c_str());
  Frame();
  EXPECT_EQ(2 * 16 * 16, CoverageOf(kBlue).count);
}

// However many sprites name a missing picture, a frame looks at its file once.
TEST_F(SpriteTest, ManySpritesNamingAMissingPictureLookAtItsFileOnceAFrame) {
  for (int i = 0; i < 40; ++i) AddSprite(i % 8 * 8, i / 8 * 8, 8, 8)->GetTexturePath().Set(u"\\t\\none.png");
  for (int frame = 0; frame < 3; ++frame) {
    const uint64_t looks = tessel7::ResourceCache::Instance().GetFigures().fileLooks;
    Frame();
    EXPECT_EQ(looks + 1, tessel7::ResourceCache::Instance().GetFigures().fileLooks) << frame;
  }
  EXPECT_EQ(CoverageOf(kBlack).count, kSide * kSide);
}

TEST_F(SpriteTest, AnimatedOpacityLoadsNoTextureBeforeFrameOne) {
  GLESSprite2D* sprite = AddSprite(0, 0, 16, 16);
  sprite->GetTexturePath().Set(WriteSolid("a.png", 0xFF0000).c_str());
  sprite->GetOpacity().animated = true;
  m_clip.SetCurrentFrame(0);
  sprite->SetInFrame(0);
  Frame();
  EXPECT_FALSE(sprite->IsTextureSet());
  m_clip.SetCurrentFrame(1);
  Frame();
  EXPECT_TRUE(sprite->IsTextureSet());
}

TEST_F(SpriteTest, UnloadingReleasesTheTexture) {
  GLESSprite2D* sprite = AddSprite(0, 0, 16, 16);
  sprite->GetTexturePath().Set(WriteSolid("u.png", 0xFF0000).c_str());
  sprite->SetDuration(1);
  Frame();
  ASSERT_TRUE(sprite->IsTextureSet());
  m_clip.SetCurrentFrame(2);
  Frame();
  EXPECT_FALSE(sprite->IsLoaded());
  EXPECT_FALSE(sprite->IsTextureSet());
}

// Two textured sprites side by side, drawn once; then one change to them, and the next frame must
// show it: each sprite's quad, colours and texture are given to GL anew for every draw, and a texture
// already bound is not bound again.
struct ChangeCase {
  const char* name;
  std::function<void(GLESSprite2D& white, GLESSprite2D& green, const std::u16string& whitePath,
                     const std::u16string& greenPath)>
      change;
  std::vector<std::pair<std::pair<int, int>, Pixel>> expected;  // pixel (x, y) and its colour
};

class SpriteChangeTest : public SpriteTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(SpriteChangeTest, TheNextFrameDrawsTheChange) {
  const std::u16string whitePath = WriteSolid("white.png", 0xFFFFFF);
  const std::u16string greenPath = WriteSolid("green.png", 0x00FF00);
  GLESSprite2D* white = AddSprite(0, 0, 16, 16);
  white->GetTexturePath().Set(whitePath.c_str());
  GLESSprite2D* green = AddSprite(16, 0, 16, 16);
  green->GetTexturePath().Set(greenPath.c_str());
  Frame();
  ASSERT_PRED2(IsNear, At(8, 8), kWhite);
  ASSERT_PRED2(IsNear, At(24, 8), kGreen);

  GetParam().change(*white, *green, whitePath, greenPath);
  Frame();
  for (const auto& [point, colour] : GetParam().expected)
    EXPECT_PRED2(IsNear, At(point.first, point.second), colour) << point.first << ", " << point.second;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SpriteChangeTest,
    ::testing::Values(
        ChangeCase{"TexturesSwapped",
                   [](GLESSprite2D& w, GLESSprite2D& g, const std::u16string& wp, const std::u16string& gp) {
                     w.GetTexturePath().Set(gp.c_str());
                     g.GetTexturePath().Set(wp.c_str());
                   },
                   {{{8, 8}, kGreen}, {{24, 8}, kWhite}}},
        ChangeCase{"Moved",
                   [](GLESSprite2D& w, GLESSprite2D&, const std::u16string&, const std::u16string&) {
                     w.GetPosition().Set(Vector3(ostrim::fixed::FromInt(40), ostrim::fixed::FromInt(-40), fixed()));
                   },
                   {{{8, 8}, kBlack}, {{48, 48}, kWhite}, {{24, 8}, kGreen}}},
        ChangeCase{"Resized",
                   [](GLESSprite2D& w, GLESSprite2D&, const std::u16string&, const std::u16string&) {
                     w.GetSize().Set(Size{ostrim::fixed::FromInt(8), ostrim::fixed::FromInt(8)});
                   },
                   {{{4, 4}, kWhite}, {{12, 12}, kBlack}}},
        ChangeCase{"Recoloured",
                   [](GLESSprite2D& w, GLESSprite2D&, const std::u16string&, const std::u16string&) {
                     w.SetColor(Color{0, 0, 255, 255});
                   },
                   {{{8, 8}, kBlue}, {{24, 8}, kGreen}}},
        ChangeCase{"Transparent",
                   [](GLESSprite2D& w, GLESSprite2D&, const std::u16string&, const std::u16string&) {
                     w.GetOpacity().Set(fixed());
                   },
                   {{{8, 8}, kBlack}, {{24, 8}, kGreen}}},
        ChangeCase{"HalfTransparent",
                   [](GLESSprite2D& w, GLESSprite2D&, const std::u16string&, const std::u16string&) {
                     w.GetOpacity().Set(ostrim::fixed::FromInt(50));
                   },
                   {{{8, 8}, {128, 128, 128, 255}}, {{24, 8}, kGreen}}},
        ChangeCase{"Hidden",
                   [](GLESSprite2D& w, GLESSprite2D&, const std::u16string&, const std::u16string&) {
                     w.SetVisible(false);
                   },
                   {{{8, 8}, kBlack}, {{24, 8}, kGreen}}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

class StageTest : public SpriteTest {
 protected:
  GLESTexture* AddStage(GLESSprite2D* sprite, const std::u16string& path, int mode) {
    GLESTexture* stage = new GLESTexture();
    EXPECT_TRUE(sprite->Attach(stage));
    stage->GetTexturePath().Set(path.c_str());
    stage->GetEnvironmentMode().Set(mode);
    return stage;
  }
};

TEST_F(StageTest, TwoStagesCombine) {
  GLESSprite2D* sprite = AddSprite(0, 0, 16, 16);
  AddStage(sprite, WriteSolid("yellow.png", 0xFFFF00), GL_REPLACE);
  AddStage(sprite, WriteSolid("cyan.png", 0x00FFFF), GL_MODULATE);
  Frame();
  EXPECT_EQ(CoverageOf(kGreen).count, 16 * 16);
}

TEST_F(StageTest, InvisibleStageContributesNothing) {
  GLESSprite2D* sprite = AddSprite(0, 0, 16, 16);
  AddStage(sprite, WriteSolid("yellow.png", 0xFFFF00), GL_REPLACE);
  AddStage(sprite, WriteSolid("cyan.png", 0x00FFFF), GL_MODULATE)->SetVisible(false);
  Frame();
  EXPECT_EQ(CoverageOf(kYellow).count, 16 * 16);
}

TEST_F(StageTest, StageUVMapsPartOfItsTexture) {
  GLESSprite2D* sprite = AddSprite(0, 0, 16, 16);
  GLESTexture* stage = AddStage(sprite, WriteQuadrants("q.png", 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF), GL_REPLACE);
  stage->GetUV().Set(RectF(fixed::FromRaw(0x8000), fixed::FromRaw(0x8000), Fixed(1), Fixed(1)));
  Frame();
  for (const int at : {1, 8, 14}) EXPECT_PRED2(IsNear, At(at, at), kBlue);
}

TEST_F(StageTest, EmptyingThePathReleasesTheTexture) {
  GLESSprite2D* sprite = AddSprite(0, 0, 16, 16);
  GLESTexture* stage = AddStage(sprite, WriteSolid("r.png", 0xFF0000), GL_REPLACE);
  Frame();
  ASSERT_TRUE(stage->GetTexture());
  stage->GetTexturePath().Set(u"");
  EXPECT_FALSE(stage->GetTexture());
  Frame();
  EXPECT_EQ(CoverageOf(kRed).count, 0);
}

// After the stages, the next sprite's texture must land on unit 0 again: had it gone to the last
// stage's unit, that unit would stay on and tint a one-stage sprite drawn later.
TEST_F(StageTest, SpritesDrawnAfterStagesUseUnitZero) {
  GLESSprite2D* staged = AddSprite(0, 0, 16, 16);
  AddStage(staged, WriteSolid("yellow.png", 0xFFFF00), GL_REPLACE);
  AddStage(staged, WriteSolid("cyan.png", 0x00FFFF), GL_MODULATE);
  AddSprite(16, 0, 16, 16)->GetTexturePath().Set(WriteSolid("red.png", 0xFF0000).c_str());
  AddStage(AddSprite(32, 0, 16, 16), WriteSolid("white.png", 0xFFFFFF), GL_REPLACE);
  Frame();
  Frame();
  EXPECT_EQ(CoverageOf(kGreen), (Coverage{0, 0, 16, 16, 16 * 16}));
  EXPECT_EQ(CoverageOf(kRed), (Coverage{16, 0, 16, 16, 16 * 16}));
  EXPECT_EQ(CoverageOf(kWhite), (Coverage{32, 0, 16, 16, 16 * 16}));
}

// GL offers fewer units than a scene may ask for: the stages beyond them are left out.
TEST_F(StageTest, StagesBeyondTheUnitsOfGLAreNotApplied) {
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  GLESSprite2D* sprite = AddSprite(0, 0, 16, 16);
  AddStage(sprite, WriteSolid("yellow.png", 0xFFFF00), GL_REPLACE);
  for (int i = 1; i < units; ++i) AddStage(sprite, WriteSolid("white.png", 0xFFFFFF), GL_MODULATE);
  AddStage(sprite, WriteSolid("black.png", 0x000000), GL_MODULATE);
  Frame();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(CoverageOf(kYellow).count, 16 * 16);
}

// Textures named by library characters: the library of a scene file at "\t\Main.t7" holds a
// texture character (id 7, "tex") and a character of another kind (id 8, "clip").
class SpriteCharacterTest : public SpriteTest {
 protected:
  SpriteCharacterTest() {
    WriteSolid("img/red.png", 0xFF0000);
    SceneWriter writer;
    auto& library = writer.Add(u"Scene").Add(u"LibraryManager").Add(u"Library");
    auto& texture = library.Add(u"Character").String(u"Type", u"GLESTextureCharacter");
    Property(texture, u"LibraryID").Int(u"Value", 7);
    Property(texture, u"Name").String(u"Value", u"tex");
    Property(texture, u"Path").String(u"Value", u"\\t\\img\\red.png");
    auto& clip = library.Add(u"Character").String(u"Type", u"ComponentClipCharacter");
    Property(clip, u"LibraryID").Int(u"Value", 8);
    Property(clip, u"Name").String(u"Value", u"clip");
    clip.Add(u"Object").String(u"Type", u"Node");
    DeserializerNodePtr scene = ReadTop(writer, Encoding::Xml, u"Scene");
    EXPECT_TRUE(m_library.GetLibraryManager()->Load(scene, &m_library));
  }

  // A sprite loaded from an element that names the character by library and id.
  GLESSprite2D* LoadSprite(int id) {
    SceneWriter writer;
    writer.Add(u"Object").String(u"Type", u"GLESSprite2D").Add(u"CharacterReference").String(u"LibraryName", u"main").Int(
        u"Value", id);
    DeserializerNodePtr element = ReadTop(writer, Encoding::Binary, u"Object");
    GLESSprite2D* sprite = AddSprite(0, 0, 16, 16);
    EXPECT_TRUE(sprite->Load(element, &m_library));
    return sprite;
  }

  TreeMovie m_library{u"\\t\\Main.t7"};
};

TEST_F(SpriteCharacterTest, TextureCharacterGivesItsPath) {
  GLESSprite2D* sprite = LoadSprite(7);
  EXPECT_EQ(std::u16string(sprite->GetTexturePath().Get().CStr()), u"\\t\\img\\red.png");
  Frame();
  EXPECT_EQ(CoverageOf(kRed).count, 16 * 16);
}

TEST_F(SpriteCharacterTest, CharacterOfAnotherKindIsRefused) {
  CapturedTrace trace;
  GLESSprite2D* sprite = LoadSprite(8);
  EXPECT_EQ(sprite->GetTexturePath().Get().length(), 0);
  EXPECT_TRUE(trace.Contains("spCharacter->TypeOf(TCharacter::GetType())"));
}

TEST_F(SpriteCharacterTest, SetTextureRefAndPaths) {
  tessel7::MovieClip scene;
  tessel7::ObjectContext context;
  context.m_pMovie = &m_library;
  scene.OnAttached(context);
  GLESSprite2D* sprite = new GLESSprite2D();
  scene.Attach(sprite);
  EXPECT_TRUE(sprite->SetTextureRef(u"tex"));
  EXPECT_TRUE(sprite->IsTextureSet());
  sprite->ClearTexture();
  EXPECT_FALSE(sprite->SetTextureRef(u"clip"));
  EXPECT_FALSE(sprite->SetTextureRef(u"none"));
  EXPECT_FALSE(sprite->SetTextureRef(u""));
  EXPECT_FALSE(sprite->IsTextureSet());

  // A relative path is taken from the folder of the movie's file.
  EXPECT_TRUE(sprite->SetTexture(Bstrlib::BString(u"img\\red.png")));
  CapturedTrace trace;
  EXPECT_FALSE(sprite->SetTexture(Bstrlib::BString(u"img\\none.png")));
  EXPECT_TRUE(trace.Contains("ResourceCache::Instance().GetTexture() failed. path = \\t\\img\\none.png"));
  EXPECT_TRUE(trace.Contains("bLoaded"));
}

}  // namespace
}  // namespace t7test
