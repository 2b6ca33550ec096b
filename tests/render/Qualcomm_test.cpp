// Tests of the QTC loader and the image library's QTC plug-in: uploads with their levels read back
// from GL, the level-0 size and coordinates, software-decoded ATC, and malformed files.
#include "tessel7/render/Qualcomm.h"

#include <FreeImage.h>
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QtcFile.h"
#include "RenderTest.h"
#include "TextureProbe.h"

namespace {

using t7test::QtcFile;
using t7test::TextureProbe;

// Layout codes for a level's type field. A 565 texel takes 2 bytes, an ATC RGB block of 4 x 4
// texels 8 bytes, and an explicit-alpha block 16, the alphas first.
constexpr int kRgb565 = 3;
constexpr int kAtcExplicitAlpha = 20;
constexpr int kAtcRgb = 21;

// Every out value starts at -1, which no successful load in these tests yields, so a test can tell
// a value the loader left alone from one it wrote.
struct Loaded {
  bool ok = false;
  boost::shared_ptr<TextureResource> texture;
  int width = -1;
  int height = -1;
  RectF coords{ostrim::fixed::FromRaw(-1), ostrim::fixed::FromRaw(-1), ostrim::fixed::FromRaw(-1),
               ostrim::fixed::FromRaw(-1)};
};

class QualcommTest : public t7test::RenderTest {
 protected:
  // `before` seeds the texture argument, so a test of a failing load can check that the same
  // pointer comes back.
  static Loaded Load(const std::vector<uint8_t>& bytes, boost::shared_ptr<TextureResource> before = {}) {
    Loaded out;
    out.texture = before;
    out.ok = Qualcomm::LoadTexture(bytes.data(), bytes.size(), out.texture, out.width, out.height, out.coords);
    return out;
  }

  // GL reads parameters from the bound texture only, so this leaves `texture` bound.
  static GLint MinFilter(GLuint texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    return filter;
  }

  // Draws the texture on a square of `size` pixels at the top left and returns its centre pixel.
  t7test::HeadlessGL::Pixel DrawSquare(GLuint texture, int size) {
    glViewport(0, 0, m_gl.Width(), m_gl.Height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is the height and top is 0, so y runs downward and one unit is one pixel. That puts
    // the square at the top left, where PixelAt then looks.
    glOrthof(0, static_cast<GLfloat>(m_gl.Width()), static_cast<GLfloat>(m_gl.Height()), 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLfloat s = static_cast<GLfloat>(size);
    const GLfloat vertices[] = {0, 0, s, 0, 0, s, s, s};
    // The whole texture is squeezed onto the square, so `size` decides the level GL samples: 64
    // texels over 8 pixels is 8 = 2^3 to a pixel, hence level 3.
    const GLfloat uv[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, uv);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    return m_gl.PixelAt(size / 2, size / 2);
  }
};

TEST_F(QualcommTest, A565LevelUploadsWithLinearFilterAndItsTexelsReadBack) {
  std::vector<uint8_t> data = QtcFile::Solid16(64, 64, 0xF800);
  // The last row is green, so the first-row-first order shows.
  for (int x = 0; x < 64; ++x) {
    // A row is 64 texels of 2 bytes, so row 63 starts at byte 63 * 128 = 8064. Green, 0x07E0, is
    // stored low byte first.
    data[63 * 128 + 2 * x] = 0xE0;
    data[63 * 128 + 2 * x + 1] = 0x07;
  }
  Loaded loaded = Load(QtcFile().Level(64, 64, kRgb565, data).Bytes());
  ASSERT_TRUE(loaded.ok);
  ASSERT_TRUE(loaded.texture);
  EXPECT_EQ(64, loaded.width);
  EXPECT_EQ(64, loaded.height);
  EXPECT_EQ(RectF(ostrim::fixed(), ostrim::fixed(), ostrim::fixed::FromInt(1), ostrim::fixed::FromInt(1)),
            loaded.coords);
  // With one level the filter must not be a mipmap one: GL would treat the texture as incomplete
  // and draw as if texturing were off.
  EXPECT_EQ(GL_LINEAR, MinFilter(loaded.texture->GetName()));

  const GLuint name = loaded.texture->GetName();
  TextureProbe::Size size = TextureProbe::SizeOf(name);
  EXPECT_EQ(64, size.width);
  EXPECT_EQ(64, size.height);
  std::vector<TextureProbe::Texel> texels = TextureProbe::Read(name, 64, 64);
  EXPECT_EQ(255, texels[0].r);
  EXPECT_EQ(0, texels[0].g);
  EXPECT_EQ(0, texels[63 * 64 + 10].r);
  EXPECT_EQ(255, texels[63 * 64 + 10].g);
}

TEST_F(QualcommTest, SourceSizeGivesTheCoordinatesOfThePictureInsideTheTexture) {
  struct Case {
    int32_t sourceWidth, sourceHeight;
    int32_t expectedWidth, expectedHeight;
  };
  // Expected sizes are raw 16.16 fractions of the 64-texel level: 48 / 64 = 0.75 gives 49152 and
  // 40 / 64 = 0.625 gives 40960. A zero in either dimension drops the source size altogether, so
  // both become 0x10000, the full texture.
  const Case cases[] = {
      {48, 40, 49152, 40960},
      {0, 40, 0x10000, 0x10000},
      {48, 0, 0x10000, 0x10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceWidth << " x " << c.sourceHeight);
    Loaded loaded = Load(QtcFile(c.sourceWidth, c.sourceHeight).Level(64, 64, kRgb565, QtcFile::Solid16(64, 64, 0)).Bytes());
    ASSERT_TRUE(loaded.ok);
    // The reported size is that of level 0, not the 48 x 40 of the picture; only the coordinates
    // carry the latter.
    EXPECT_EQ(64, loaded.width);
    EXPECT_EQ(64, loaded.height);
    EXPECT_EQ(0, loaded.coords.x.raw());
    EXPECT_EQ(0, loaded.coords.y.raw());
    EXPECT_EQ(c.expectedWidth, loaded.coords.width.raw());
    EXPECT_EQ(c.expectedHeight, loaded.coords.height.raw());
  }
}

TEST_F(QualcommTest, MipmapLevelsUploadInOrderAndAreSampledWhenMinified) {
  // Level i is a solid colour of its own: red, green, blue, then white, red, green, blue.
  const uint16_t colours[7] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0xF800, 0x07E0, 0x001F};
  QtcFile file;
  // Sides run 64, 32, 16, 8, 4, 2, 1. The chain must reach 1 x 1, or GL counts the texture as
  // incomplete for a mipmap filter.
  for (int i = 0, side = 64; i < 7; ++i, side /= 2) file.Level(side, side, kRgb565, QtcFile::Solid16(side, side, colours[i]));
  Loaded loaded = Load(file.Bytes());
  ASSERT_TRUE(loaded.ok);
  EXPECT_EQ(64, loaded.width);
  const GLuint name = loaded.texture->GetName();
  // This filter samples the single nearest level, so the squares below show pure colours and not a
  // blend of two levels.
  EXPECT_EQ(GL_LINEAR_MIPMAP_NEAREST, MinFilter(name));

  t7test::HeadlessGL::Pixel full = DrawSquare(name, 64);  // level 0
  EXPECT_TRUE(t7test::HeadlessGL::Near(full, {255, 0, 0, 255})) << int(full.r) << "," << int(full.g) << "," << int(full.b);
  t7test::HeadlessGL::Pixel eighth = DrawSquare(name, 8);  // level 3
  EXPECT_TRUE(t7test::HeadlessGL::Near(eighth, {255, 255, 255, 255}));
  t7test::HeadlessGL::Pixel dot = DrawSquare(name, 1);  // level 6
  EXPECT_TRUE(t7test::HeadlessGL::Near(dot, {0, 0, 255, 255}));
}

TEST_F(QualcommTest, AtcLevelsDecodeWhereTheDriverLacksTheFormat) {
  struct Case {
    const char* name;
    int type;
    std::vector<uint8_t> block;
    int texel;  // index in the 4 x 4 block, row by row
    TextureProbe::Texel expected;
  };
  // Colour 0 is 5-5-5 (pure red 0x7C00), colour 1 is 5-6-5 (pure blue 0x001F); the indexes pick
  // 0, 1, 2 and 3 in the first row and 0 elsewhere.
  const std::vector<uint8_t> interpolated = {0x00, 0x7C, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
  // The same red with its top bit set, 0xFC00, which selects the alternate mode. Index byte 0xE4
  // is 11 10 01 00 in binary and is read from the low bits, giving 0, 1, 2, 3 across the first
  // row.
  const std::vector<uint8_t> alternate = {0x00, 0xFC, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
  std::vector<uint8_t> withAlpha = {0x08, 0xF0, 0, 0, 0, 0, 0, 0};  // alphas 8, 0, 0, 15, then 0
  withAlpha.insert(withAlpha.end(), interpolated.begin(), interpolated.end());
  // A third of the way from red to blue is 255 * 2 / 3 = 170 red and 255 / 3 = 85 blue. In
  // alternate mode, red less a quarter of blue would have negative blue, which clamps to 0. A
  // 4-bit alpha widens by 17, so 8 becomes 136 and 15 becomes 255. Texel 5 keeps its red at alpha
  // 0, so colour is not multiplied by alpha.
  const Case cases[] = {
      {"colour 0", kAtcRgb, interpolated, 0, {255, 0, 0, 255}},
      {"a third of the way", kAtcRgb, interpolated, 1, {170, 0, 85, 255}},
      {"two thirds of the way", kAtcRgb, interpolated, 2, {85, 0, 170, 255}},
      {"colour 1", kAtcRgb, interpolated, 3, {0, 0, 255, 255}},
      {"alternate mode: black", kAtcRgb, alternate, 0, {0, 0, 0, 255}},
      {"alternate mode: colour 0 less a quarter of colour 1", kAtcRgb, alternate, 1, {255, 0, 0, 255}},
      {"explicit alpha", kAtcExplicitAlpha, withAlpha, 0, {255, 0, 0, 136}},
      {"explicit alpha, full", kAtcExplicitAlpha, withAlpha, 3, {0, 0, 255, 255}},
      {"explicit alpha, none", kAtcExplicitAlpha, withAlpha, 5, {255, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded = Load(QtcFile().Level(4, 4, c.type, c.block).Bytes());
    ASSERT_TRUE(loaded.ok);
    std::vector<TextureProbe::Texel> texels = TextureProbe::Read(loaded.texture->GetName(), 4, 4);
    const TextureProbe::Texel& t = texels[c.texel];
    // One step of slack allows for either rounding of the thirds.
    EXPECT_NEAR(c.expected.r, t.r, 1);
    EXPECT_NEAR(c.expected.g, t.g, 1);
    EXPECT_NEAR(c.expected.b, t.b, 1);
    EXPECT_NEAR(c.expected.a, t.a, 1);
  }
}

TEST_F(QualcommTest, MalformedFilesFailWithoutTouchingTheTexture) {
  const std::vector<uint8_t> level565 = QtcFile::Solid16(64, 64, 0xFFFF);
  const std::vector<uint8_t> good = QtcFile().Level(64, 64, kRgb565, level565).Bytes();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // It shows how far the load got: -1 means it failed before a level's size was read, while
    // other values were written before the size or data was refused. Callers must therefore ignore
    // the size after a failure.
    int width;  // the width out value afterwards (-1: untouched)
  };
  std::vector<Case> cases;
  for (int i = 0; i < 4; ++i) {
    std::vector<uint8_t> bytes = good;
    // The flip turns the letters into lower case ('Q' to 'q'), so the magic must match in case
    // too.
    bytes[i] ^= 0x20;
    cases.push_back({"magic byte changed", bytes, -1});
  }
  cases.push_back({"shorter than the magic", {'Q', 'T', 'C'}, -1});
  cases.push_back({"no level count", {'Q', 'T', 'C', '1'}, -1});
  {
    std::vector<uint8_t> text = QtcFile(48, 40).Level(64, 64, kRgb565, level565).Bytes();
    text.resize(16);
    cases.push_back({"source-size block cut short", text, -1});
  }
  cases.push_back({"level record missing", QtcFile().Count(1).Bytes(), -1});
  cases.push_back({"level record cut short", std::vector<uint8_t>(good.begin(), good.begin() + 20), -1});
  cases.push_back({"data runs past the end", std::vector<uint8_t>(good.begin(), good.end() - 1), 64});
  cases.push_back({"data size says more than there is", QtcFile().Level(64, 64, kRgb565, 1 << 20, level565).Bytes(), 64});
  // All 8192 bytes are present, but the record claims 100, so the claim itself has to be checked
  // against 64 * 64 * 2.
  cases.push_back({"data size smaller than the layout needs", QtcFile().Level(64, 64, kRgb565, 100, level565).Bytes(), 64});
  cases.push_back({"negative data size", QtcFile().Level(64, 64, kRgb565, -8, level565).Bytes(), 64});
  // The source size is given here because the coordinates divide it by the level's size, which
  // would be a division by zero.
  cases.push_back({"width 0", QtcFile(48, 40).Level(0, 64, kRgb565, level565).Bytes(), 0});
  cases.push_back({"height 0", QtcFile(48, 40).Level(64, 0, kRgb565, level565).Bytes(), 64});
  cases.push_back({"negative width", QtcFile().Level(-64, 64, kRgb565, level565).Bytes(), -64});
  cases.push_back({"2048 texels wide", QtcFile().Level(2048, 64, kRgb565, level565).Bytes(), 2048});
  cases.push_back({"unknown layout 4", QtcFile().Level(64, 64, 4, level565).Bytes(), 64});
  // A 64 x 64 level has 16 * 16 blocks of 8 bytes, 2048 in all; one block is given.
  cases.push_back({"ATC blocks missing", QtcFile().Level(64, 64, kAtcRgb, std::vector<uint8_t>(8, 0)).Bytes(), 64});
  // The first level is good, so the failure comes midway, and the caller's texture must still be
  // the old one.
  cases.push_back({"more levels counted than there are", QtcFile().Level(64, 64, kRgb565, level565).Count(2).Bytes(), 64});
  cases.push_back({"a billion levels counted", QtcFile().Level(64, 64, kRgb565, level565).Count(1000000000).Bytes(), 64});

  // A non-null pointer, since with an empty one a reset could not be told from an untouched
  // argument.
  const boost::shared_ptr<TextureResource> before(new TextureResource(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded = Load(c.bytes, before);
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(before, loaded.texture);
    EXPECT_EQ(c.width, loaded.width);
  }
  // GL keeps an error flag until it is read, so one check here covers all the cases above.
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// Success does not imply a size: with no level to take it from, width and coordinates keep the
// caller's values.
TEST_F(QualcommTest, AFileWithoutLevelsMakesAnEmptyTextureAndLeavesTheSizeAlone) {
  Loaded loaded = Load(QtcFile().Bytes());
  EXPECT_TRUE(loaded.ok);
  EXPECT_TRUE(loaded.texture);
  EXPECT_EQ(-1, loaded.width);
  EXPECT_EQ(-1, loaded.coords.width.raw());
}

TEST_F(QualcommTest, TheImageLibraryKnowsQtcByContentAndByNameAndDecodesNoBitmap) {
  const int qtc = Qualcomm::RegisterPlugin();
  ASSERT_GE(qtc, 0);
  // Registering again must return the same id and not add a second plug-in to FreeImage's
  // process-wide list.
  EXPECT_EQ(qtc, Qualcomm::RegisterPlugin());
  EXPECT_EQ(qtc, Qualcomm::QtcFormat());
  EXPECT_STREQ("QTC", FreeImage_GetFormatFromFIF(static_cast<FREE_IMAGE_FORMAT>(qtc)));
  EXPECT_EQ(qtc, FreeImage_GetFIFFromFilename("x.qtc"));

  std::vector<uint8_t> bytes = QtcFile().Level(4, 4, kRgb565, QtcFile::Solid16(4, 4, 0)).Bytes();
  // FreeImage wraps this buffer without copying it, so `bytes` must outlive the handle and is
  // changed only after the handle is closed.
  FIMEMORY* memory = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
  EXPECT_EQ(qtc, FreeImage_GetFileTypeFromMemory(memory, 0));
  // Recognised but not decoded: a QTC file becomes a texture through LoadTexture, never a bitmap.
  EXPECT_EQ(nullptr, FreeImage_LoadFromMemory(static_cast<FREE_IMAGE_FORMAT>(qtc), memory, 0));
  FreeImage_CloseMemory(memory);

  // Changing only the last magic byte shows that recognition checks all of it, the final '1'
  // included.
  bytes[3] = '2';
  memory = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
  EXPECT_NE(qtc, FreeImage_GetFileTypeFromMemory(memory, 0));
  FreeImage_CloseMemory(memory);
}

}  // namespace
