// Tests of the script classes of sprites, texture stages, masks and cameras: colours cross as
// copies, textures are handed over by the overloads' argument kinds, property attributes are the
// object's own properties, a mask's "Rectangle" is its 16.16 rectangle, and only the two kinds of
// camera can be made.
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include "ModuleState.h"
#include "tessel7/render/GLESMask.h"
#include "tessel7/render/GLESOrthographicCamera.h"
#include "tessel7/render/GLESPerspectiveCamera.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/render/GLESTexture.h"
#include "tessel7/render/TextureResource.h"

namespace {

using bindingtest::ModuleState;
using Texture = boost::shared_ptr<TextureResource>;

// The members are destroyed in reverse order, so the state, declared first, outlives the sprite
// and the texture holder whose addresses its globals carry. Keep that order when adding members.
class SpriteBindingTest : public ::testing::Test {
 protected:
  SpriteBindingTest() {
    m_state.Lend(m_sprite, u"sprite");
    // This lends the shared_ptr itself and not the resource it points to, so the type record has
    // to be looked up by name.
    m_state.Lend(m_state.Type(u"_p_boost__shared_ptrTTextureResource_t"), &m_texture, u"texture");
  }
  // Drops the sprite's share of the texture before the members go, as a test may end with one
  // still set.
  ~SpriteBindingTest() override { m_sprite.ClearTexture(); }

  ModuleState m_state;
  tessel7::GLESSprite2D m_sprite;
  // A name no GL context knows: it is only handed around.
  Texture m_texture{new TextureResource(0)};
};

TEST_F(SpriteBindingTest, ColoursAreCopies) {
  // Each read makes a new userdata, hence the rawequal check. The copy in a still holds the first
  // colour after the sprite has changed, and giving it back is followed by another write, so only
  // the last colour counts.
  EXPECT_EQ(m_state.Run("local a, b = sprite.Color, sprite:GetColor()\n"
                        "assert(not rawequal(a, b) and swig_type(a) == 'tessel7::Color *')\n"
                        "sprite.Color = Color(1, 2, 3)\n"
                        "sprite:SetColor(a)\n"
                        "sprite.Color = Color(4, 5, 6, 7)\n"
                        "sprite.MultiSampling = true"),
            "");
  EXPECT_EQ(m_sprite.GetColor(), (Color{4, 5, 6, 7}));
  EXPECT_TRUE(m_sprite.GetMultiSampling());
}

TEST_F(SpriteBindingTest, TexturesAreHandedOverByArgumentKind) {
  // A number fits the string form, because Lua turns numbers into strings. So 12 is tried as a
  // path and gives false, as the empty path does, and neither raises an error.
  EXPECT_EQ(m_state.Run("assert(sprite:SetTexture(texture) == true)\n"
                        "assert(sprite:IsTextureSet())\n"
                        "sprite:ClearTexture()\n"
                        "assert(not sprite:IsTextureSet())\n"
                        "assert(sprite:SetTexture(12) == false)\n"

                        "assert(sprite:SetTextureRef('') == false)"),
            "");
  // The sprite is argument 1, so the vector is argument 2. When no kind matches, the error comes
  // from the path form, which is why a string is expected.
  EXPECT_EQ(m_state.Run("sprite:SetTexture(Vector3(1, 2, 3))"),
            "test:1: Invalid argument 2 to 'SetTexture' of a GLESSprite2D (string expected, got Vector3)")
      << "neither a picture nor a texture, nor a path";
  EXPECT_EQ(m_state.Run("sprite:SetTexture(texture)"), "");
  // The fixture's m_texture is one holder and the sprite's copy the other. The earlier SetTexture
  // left no share behind, because ClearTexture followed it.
  EXPECT_EQ(m_texture.use_count(), 2) << "the sprite is another holder";
  // No form takes zero or two arguments, so the call fails by count, before kinds are looked at.
  EXPECT_EQ(m_state.Run("sprite:SetTexture()"), "test:1: No matching function for overloaded 'GLESSprite2D_SetTexture'");
  EXPECT_EQ(m_state.Run("sprite:SetTexture(texture, texture)"),
            "test:1: No matching function for overloaded 'GLESSprite2D_SetTexture'");

  tessel7::GLESTexture stage;
  m_state.Lend(stage, u"stage");
  EXPECT_EQ(m_state.Run("assert(stage:SetTexture(texture))"), "");
  EXPECT_EQ(stage.GetTexture(), m_texture);
  EXPECT_EQ(m_state.Run("stage:SetTexture('a.png')"),
            "test:1: Invalid argument 2 to 'SetTexture' of a GLESTexture (SPTextureResource expected, got string)")
      << "a stage takes no path";
  EXPECT_EQ(m_state.Run("stage:SetTexture()"), "test:1: No matching function for overloaded 'GLESTexture_SetTexture'");
}

TEST_F(SpriteBindingTest, PropertyAttributesAreTheSpritesOwn) {
  // Unlike a colour, a property read from the sprite refers to the sprite's own one, so writing a
  // width through it changes the sprite. The offset is tested by range because 16.16 can't hold
  // 0.09 exactly.
  EXPECT_EQ(m_state.Run("sprite.Size.width = 40\n"
                        "sprite.TextureCoords:SetWidth(0.5)\n"
                        "local offset = sprite.OverDrawingOffset\n"
                        "assert(offset:Get() > 0.08 and offset:Get() < 0.1)\n"
                        "sprite.OverDrawingOffsetInc = offset\n"
                        "sprite.OverDrawingVShrink:Set(2)"),
            "");
  // The raw values are 16.16: 40 is 40 * 65536, 0.5 is 32768 or 0x8000, and 0.09 * 65536 = 5898.24
  // is kept as 5898.
  EXPECT_EQ(m_sprite.GetSize().Get().width.raw(), 40 << 16);
  EXPECT_EQ(m_sprite.GetUV().Get().width.raw(), 0x8000);
  EXPECT_EQ(m_sprite.GetOverDrawingOffsetInc().Get().raw(), 5898);
  EXPECT_EQ(m_sprite.GetOverDrawingVShrink().Get().raw(), 2 << 16);
}

TEST(MaskBinding, RectangleIsTheFixedPointRectangle) {
  ModuleState state;
  tessel7::GLESMask mask;
  state.Lend(mask, u"mask");
  EXPECT_EQ(state.Run("assert(swig_type(mask.Rectangle) == 'tessel7::RectFProperty *')\n"
                      "mask.Rectangle = RectFProperty(RectF(10.5, 20.25, 30.75, 40))\n"
                      "assert(not mask.MovingByPosition)\n"
                      "mask.MovingByPosition = true\n"
                      "assert(mask:GetMovingByPosition())"),
            "");
  // The fractions are cut and not rounded: 30.75 gives 30, where rounding would give 31.
  EXPECT_EQ(mask.GetRectangle().Get(), (tessel7::Rect{10, 20, 30, 40}));
  EXPECT_TRUE(mask.GetMovingByPosition());
}

TEST(CameraBinding, ViewAttributesAndTheTwoKinds) {
  ModuleState state;
  // Reading a member that doesn't exist gives nil and no error, so the nil checks pin down which
  // names a script can use. ViewButtom is the bound spelling.
  EXPECT_EQ(state.Run("local flat = GLESOrthographicCamera()\n"
                      "assert(flat:TypeOf('GLESBaseCamera') and flat.Type == '2D Camera')\n"
                      "flat.ViewButtom:Set(-100)\n"
                      "assert(flat.ViewButtom:Get() == -100)\n"
                      "assert(flat.ViewBottom == nil)\n"
                      "flat.Viewport:SetHeight(320)\n"
                      "assert(flat.Viewport.height == 320)\n"
                      "local deep = GLESPerspectiveCamera()\n"
                      "assert(deep.ViewAngle:Get() == 45)\n"
                      "deep.CameraPosition = Vector3Property(Vector3(0, 0, 5))\n"
                      "assert(deep.CameraPosition.z == 5)\n"
                      "assert(deep.ClippingStart == nil)"),
            "");
  // Only the failure is checked, and its text is left open.
  EXPECT_NE(state.Run("GLESBaseCamera()"), "") << "the base can't be made";
}

}  // namespace
