// Textures handed over by scripts, drawn headless and read back: a sprite shows the picture a script
// loaded and edited, and another one shows a part of the same texture through the script's shared
// reference, also after the script let go of the picture and the reference.
#include <gtest/gtest.h>

#include "ModuleState.h"
#include "render/SceneRenderTest.h"
#include "tessel7/render/GLESSprite2D.h"

namespace t7test {
namespace {

using tessel7::GLESSprite2D;

constexpr HeadlessGL::Pixel kRed{255, 0, 0, 255};
constexpr HeadlessGL::Pixel kGreen{0, 255, 0, 255};
constexpr HeadlessGL::Pixel kBlue{0, 0, 255, 255};
constexpr HeadlessGL::Pixel kWhite{255, 255, 255, 255};

class ScriptTextures : public SceneRenderTest {
 protected:
  // A white 32 x 32 sprite whose top-left corner is at pixel (x, y), lent to scripts as `name`.
  void AddSprite(int x, int y, const std::string& name) {
    GLESSprite2D* sprite = Add<GLESSprite2D>();
    sprite->GetPosition().Set(Vector3(Fixed(x), Fixed(-y), ostrim::fixed()));
    module.Lend(*sprite, std::u16string(name.begin(), name.end()).c_str());
    ASSERT_EQ(module.Run("local s = " + name + " s.Size.width, s.Size.height = 32, 32 s.Color = Color(255, 255, 255)"),
              "");
  }

  bindingtest::ModuleState module;
};

TEST_F(ScriptTextures, SpritesShowThePictureAScriptLoadedEditedAndShared) {
  WriteQuadrants("q.png", 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF);
  ASSERT_NO_FATAL_FAILURE(AddSprite(0, 0, "a"));
  ASSERT_NO_FATAL_FAILURE(AddSprite(32, 32, "b"));
  ASSERT_EQ(module.Run("picture = Image()\n"
                       "assert(picture:LoadFile('\\\\t\\\\q.png') and picture:FlipHorizontal())\n"
                       "assert(a:SetTexture(picture))\n"
                       "texture = picture:GetTexture()\n"
                       "assert(b:SetTexture(texture))\n"
                       "b.TextureCoords = RectFProperty(RectF(0.5, 0, 1, 0.5))\n"
                       "picture, texture = nil, nil\n"
                       "collectgarbage() collectgarbage()"),
            "");
  Frame();
  // Flipped left to right: green and red on top, blue and white below.
  EXPECT_PRED2(IsNear, At(8, 8), kGreen);
  EXPECT_PRED2(IsNear, At(24, 8), kRed);
  EXPECT_PRED2(IsNear, At(8, 24), kBlue);
  EXPECT_PRED2(IsNear, At(24, 24), kWhite);
  // The top-right quarter only, stretched over the second sprite.
  for (const int at : {36, 48, 60}) EXPECT_PRED2(IsNear, At(at, at), kRed);
  EXPECT_PRED2(IsNear, At(36, 60), kRed);
}

}  // namespace
}  // namespace t7test
