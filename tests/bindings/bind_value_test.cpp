// Tests of the script classes of small values: "RectF" (its members, methods and constructors),
// "Color" (opaque white by default, the low 8 bits of each component) and "Vector2" (constructors
// only), as scripts make them and as the engine receives them.
#include <gtest/gtest.h>

#include <string>

#include "ModuleState.h"
#include "tessel7/foundation/Color.h"
#include "tessel7/foundation/RectF.h"
#include "tessel7/foundation/Vector2.h"

namespace {

using ostrim::fixed;

// Runs short scripts against a fresh script module in each test and checks the results from both
// sides. The scripts assert on their own values, then leave objects in globals that the C++ half
// fetches by type name and compares. Run returns the script's error text, so an empty string means
// the script's asserts held.
struct ValueBinding : ::testing::Test {
  bindingtest::ModuleState module;
};

TEST_F(ValueBinding, RectanglesAreMadeReadAndWritten) {
  // Values written by set() are read back half by getters and half by attributes, so both must
  // reach the same fields.
  EXPECT_EQ(module.Run("local r = RectF(1.5, 2, 3, 4)\n"
                       "assert(swig_type(r) == 'tessel7::RectF *')\n"
                       "assert(r.x == 1.5 and r:GetY() == 2 and r.width == 3 and r:GetHeight() == 4)\n"
                       "r:set(-1, -2, 30, 40)\n"
                       "assert(r:GetX() == -1 and r.y == -2 and r:GetWidth() == 30 and r.height == 40)\n"
                       "r:SetX(0.25) r.y = 7 r:SetWidth(8) r.height = 9\n"
                       "assert(r.x == 0.25 and r.y == 7 and r.width == 8 and r.height == 9)\n"
                       "local z = RectF() assert(z.x == 0 and z.y == 0 and z.width == 0 and z.height == 0)\n"
                       "rect = RectF(5, 6, 7, 8)"),
            "");
  const RectF* rect = module.Object<RectF>("rect", module.Type(u"_p_tessel7__RectF"));
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(*rect, RectF(fixed::FromInt(5), fixed::FromInt(6), fixed::FromInt(7), fixed::FromInt(8)));
  EXPECT_EQ(module.Run("RectF(1, 2, 3)"), "test:1: No matching function for overloaded 'new_RectF'");
  // The dot call passes the table where the object would go, so the type check of argument 1 is
  // what answers.
  EXPECT_EQ(module.Run("RectF().GetX({})"), "test:1: Invalid argument 1 to 'GetX' (RectF expected, got table)");
}

TEST_F(ValueBinding, ColoursKeepTheLowBitsOfEachComponent) {
  struct Case {
    const char* arguments;
    Color expected;
  };
  // 300 is 256 + 44 and keeps 44, -1 wraps to 255, 2.9 drops its fraction, and a missing fourth
  // component stays 255.
  const Case cases[] = {
      {"", Color{255, 255, 255, 255}},
      {"300, 0, 0", Color{44, 0, 0, 255}},
      {"1, 2, 3, 4", Color{1, 2, 3, 4}},
      {"-1, 2.9, 256, 511", Color{255, 2, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ASSERT_EQ(module.Run(std::string("colour = Color(") + c.arguments + ")"), "");
    const Color* colour = module.Object<Color>("colour", module.Type(u"_p_tessel7__Color"));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(*colour, c.expected);
  }
  EXPECT_EQ(module.Run("Color(1, 2)"), "test:1: No matching function for overloaded 'new_Color'");
}

TEST_F(ValueBinding, PlanarVectorsOnlyCross) {
  ASSERT_EQ(module.Run("v = Vector2(1.5, -2) assert(swig_type(v) == 'tessel7::Vector2 *' and v.x == nil)\n"
                       "zero = Vector2()"),
            "");
  SwigTypeInfo* const type = module.Type(u"_p_tessel7__Vector2");
  const Vector2* v = module.Object<Vector2>("v", type);
  ASSERT_NE(v, nullptr);
  // 0x18000 is 1.5 in 16.16 fixed point (98304 / 65536). The extra parentheses keep the macro from
  // splitting its arguments at the comma inside the braces.
  EXPECT_EQ(*v, (Vector2{fixed::FromRaw(0x18000), fixed::FromInt(-2)}));
  EXPECT_EQ(*module.Object<Vector2>("zero", type), Vector2{});
  EXPECT_EQ(module.Run("Vector2(1)"), "test:1: No matching function for overloaded 'new_Vector2'");
}

}  // namespace
