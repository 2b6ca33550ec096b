// Tests of the script classes "Image" and "SPTextureResource": loading and editing a picture from a
// script, the read-only size attributes, the texture coordinates as new rectangles, the choice
// between the two "Rescale" forms, refused edits, the screen capture, and who holds a texture
// handed to a script (collecting the script's copy releases only that copy).
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>
#include <string>

#include "ModuleState.h"
#include "render/RenderTest.h"
#include "tessel7/render/Image.h"
#include "tessel7/render/TextureResource.h"
#include "tessel7/scene/Movie.h"

namespace {

using tessel7::Image;
using TexturePointer = boost::shared_ptr<TextureResource>;

// The constructor writes the picture anew for each test, so edits in one test cannot reach
// another. module is a member and is therefore destroyed before the RenderTest base, which the
// script's images and textures may still need.
class ImageBinding : public t7test::RenderTest {
 protected:
  ImageBinding() {
    // A 6 x 4 picture at "\t\a.png": left half red, right half blue.
    WriteFile("t/a.png", Encode(Picture24(6, 4, [](int x, int) { return x < 3 ? 0xFF0000u : 0x0000FFu; }), FIF_PNG));
  }
  std::string Run(const std::string& code) { return module.Run(code); }

  bindingtest::ModuleState module;
};

TEST_F(ImageBinding, AnEmptyImageHasNoSizeAndRefusesEdits) {
  ASSERT_NE(Image::s_pvSwigType, nullptr);
  // Extra constructor arguments are ignored. Edits of an empty image and a missing file report
  // false instead of raising a script error. The coordinates start as the full rectangle 0, 0, 1,
  // 1, and writing to one returned rectangle leaves the next read at width 1.
  EXPECT_EQ(Run("local img = Image('ignored', 1)\n"
                "assert(swig_type(img) == 'tessel7::Image *')\n"
                "assert(img.Width == 0 and img:GetHeight() == 0 and img.Depth == 0)\n"
                "assert(not img:FlipHorizontal() and not img:FlipVertical() and not img:Crop(0, 0, 1, 1))\n"
                "assert(not img:Rescale(2, 2, Image_FilterBox) and not img:Rescale(2, Image_FilterBox))\n"
                "assert(not img:ResizeForTexture() and not img:RescaleForTexture())\n"
                "assert(not img:LoadFile('\\\\t\\\\missing.png'))\n"
                "local a, b = img.TextureCoords, img:GetTextureCoords()\n"
                "assert(swig_type(a) == 'tessel7::RectF *' and a ~= b)\n"
                "assert(a.x == 0 and a.y == 0 and a.width == 1 and b.height == 1)\n"
                "a.width = 5 assert(img.TextureCoords.width == 1)"),
            "");
  for (const char* name : {"Width", "Height", "Depth", "TextureCoords"})
    EXPECT_EQ(Run(std::string("Image().") + name + " = 1"), std::string("test:1: Attempt to set immutable variable: ") + name);
}

TEST_F(ImageBinding, APictureIsLoadedAndEditedFromAScript) {
  // The steps build on each other. ResizeForTexture widens 6 x 4 to 8 x 4, so the picture covers 6
  // / 8 = 0.75 of the width. Crop takes left, top, right and bottom: 5 - 1 = 4 by 3 - 0 = 3.
  // RescaleForTexture makes that 4 x 4, and Rescale drops the fractions of 2.75 and 3.5 to give 2
  // x 3.
  EXPECT_EQ(Run("img = Image()\n"
                "assert(img:LoadFile('\\\\t\\\\a.png'))\n"
                "assert(img.Width == 6 and img:GetWidth() == 6 and img.Height == 4 and img:GetDepth() == 24)\n"
                "assert(img:FlipHorizontal() and img:FlipVertical())\n"
                "assert(img:ResizeForTexture() and img.Width == 8 and img.Height == 4)\n"
                "local coords = img.TextureCoords\n"
                "assert(coords.width == 0.75 and coords.height == 1, coords.width)\n"
                "assert(img:Crop(1, 0, 5, 3) and img.Width == 4 and img.Height == 3)\n"
                "assert(img:RescaleForTexture() and img.Width == 4 and img.Height == 4)\n"
                "assert(img:Rescale(2.75, 3.5, Image_FilterBilinear) and img.Width == 2 and img.Height == 3)\n"
                "img:Clear() assert(img.Width == 0 and img.Depth == 0)"),
            "");
  // The left half of the picture is red; flipped, the right.
  ASSERT_EQ(Run("img:LoadFile('\\\\t\\\\a.png') img:FlipHorizontal()"), "");
  // This points at the image the script global img owns, so it is valid only while the script
  // keeps that object.
  Image* image = module.Object<Image>("img", Image::s_pvSwigType);
  ASSERT_NE(image, nullptr);
  RGBQUAD pixel;
  // Column 5 was blue before the flip and now holds what was column 0. FreeImage counts rows from
  // the bottom, which does not matter here because the rows are all alike.
  ASSERT_TRUE(FreeImage_GetPixelColor(image->GetBitmap(), 5, 0, &pixel));
  EXPECT_EQ(pixel.rgbRed, 255);
  EXPECT_EQ(pixel.rgbBlue, 0);
}

TEST_F(ImageBinding, RescaleTakesASizeOrTheLongerSide) {
  // width and height are the size expected after the call; for a refused call that is the
  // untouched 6 x 4.
  struct Case {
    const char* arguments;
    bool result;
    int width, height;
  };
  // Three arguments give a width, a height and a filter; two give the longer side and a filter. In
  // "3, Image_FilterBox" the longer side goes from 6 to 3, so the height is halved from 4 to 2.
  const Case cases[] = {
      {"3, 2, Image_FilterBicubic", true, 3, 2},
      {"12, 1, Image_FilterLanczos3", true, 12, 1},
      {"3, Image_FilterBox", true, 3, 2},  // proportions kept
      {"0, 2, Image_FilterBox", false, 6, 4},
      {"-3, Image_FilterBox", false, 6, 4},
      {"3, 2, 99", false, 6, 4},  // no such filter
      {"3, 2, -1", false, 6, 4},
      {"3, 99", true, 3, 2},  // the longer-side form takes the filter for a conversion flag only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The picture is loaded again for each case, so every row starts from 6 x 4 whatever the row
    // before did.
    ASSERT_EQ(Run("img = Image() img:LoadFile('\\\\t\\\\a.png')\n"
                  "result = img:Rescale(" + std::string(c.arguments) + ")"),
              "");
    EXPECT_EQ(Run("assert(result == " + std::string(c.result ? "true" : "false") + " and img.Width == " +
                  std::to_string(c.width) + " and img.Height == " + std::to_string(c.height) + ", img.Width)"),
              "");
  }
  // Neither form takes these argument counts, so the call fails before any argument is converted.
  for (const char* arguments : {"", "1", "1, 2, 3, 4"})
    EXPECT_EQ(Run(std::string("img:Rescale(") + arguments + ")"),
              "test:1: No matching function for overloaded 'Image_Rescale'");
  // Called with a dot, the RectF takes the place of the image. The count still selects a form,
  // which then refuses argument 1.
  EXPECT_EQ(Run("img.Rescale(RectF(), 1, 2)"), "test:1: Invalid argument 1 to 'Rescale' (Image expected, got RectF)");
}

TEST_F(ImageBinding, TheScriptHoldsItsOwnReferenceToATexture) {
  EXPECT_EQ(Run("assert(SPTextureResource == nil)\n"
                "img = Image() assert(img:LoadFile('\\\\t\\\\a.png'))\n"
                "tex = img:GetTexture() again = img:GetTexture()\n"
                "assert(swig_type(tex) == 'boost::shared_ptr< TextureResource > *' and tex ~= again)"),
            "");
  SwigTypeInfo* const type = module.Type(u"_p_boost__shared_ptrTTextureResource_t");
  // This is the address of the shared pointer inside the script object, not a copy of it, so
  // looking at it does not raise the use count checked below.
  TexturePointer* texture = module.Object<TexturePointer>("tex", type);
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(texture->get(), nullptr);
  // The two script objects differ, but both pointers refer to one texture.
  EXPECT_EQ(*texture, *module.Object<TexturePointer>("again", type));
  EXPECT_EQ(texture->use_count(), 3);  // the image and two script objects
  // The image drops its own; the script's copies keep the texture.
  EXPECT_EQ(Run("img:Clear() again = nil collectgarbage() collectgarbage()"), "");
  // Of the three owners, Clear removed the image's and the collection removed again's, which
  // leaves tex.
  EXPECT_EQ(texture->use_count(), 1);
  // Nothing is queued while tex still holds the texture. Once tex is collected below, exactly one
  // texture is waiting, and the local texture pointer must no longer be used.
  EXPECT_EQ(tessel7::Movie::DeleteQueuedTextures(), 0u);
  EXPECT_EQ(Run("tex = nil collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(tessel7::Movie::DeleteQueuedTextures(), 1u);
}

TEST_F(ImageBinding, CollectingAScriptImageReleasesItsTexture) {
  // img is local to the chunk and the returned texture is not kept, so both are garbage once Run
  // returns.
  ASSERT_EQ(Run("local img = Image() img:LoadFile('\\\\t\\\\a.png') img:GetTexture()"), "");
  EXPECT_EQ(tessel7::Movie::DeleteQueuedTextures(), 0u);
  EXPECT_EQ(Run("collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(tessel7::Movie::DeleteQueuedTextures(), 1u);
  // An image without a texture hands out a reference to none.
  ASSERT_EQ(Run("none = Image():GetTexture()"), "");
  TexturePointer* none = module.Object<TexturePointer>("none", module.Type(u"_p_boost__shared_ptrTTextureResource_t"));
  // The script gets an object holding an empty pointer, not nil, so the object and its content are
  // checked separately.
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->get(), nullptr);
}

TEST_F(ImageBinding, TheScreenIsCapturedIntoTheImagesTexture) {
  // The second rectangle ends at x = -300 + 200 = -100, left of the screen's origin, and the
  // capture reports false without a script error.
  EXPECT_EQ(Run("local img = Image()\n"
                "assert(img:LoadFromDesktop(RectF(0, 0, 16, 8)))\n"
                "assert(not img:LoadFromDesktop(RectF(-300, 0, 200, 100)))\n"
                "assert(img:GetTexture() ~= nil)"),
            "");
  // A nil or an object of another class is a script error, unlike a rectangle that cannot be
  // captured.
  EXPECT_EQ(Run("Image():LoadFromDesktop(nil)"),
            "test:1: Invalid argument 2 to 'LoadFromDesktop' (RectF expected, got nil)");
  EXPECT_EQ(Run("Image():LoadFromDesktop(Vector3())"),
            "test:1: Invalid argument 2 to 'LoadFromDesktop' (RectF expected, got Vector3)");
}

}  // namespace
