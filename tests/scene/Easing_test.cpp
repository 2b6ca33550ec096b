// Tests of the easing curves: reference values of every kind at fixed points, the endpoints, the
// overshoots of the back curves, the out-in exponential jump, and kinds outside the table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tessel7/scene/Easing.h"

namespace {

constexpr int32_t kOne = 65536;
constexpr int32_t kChange = 100 * kOne;  // c = 100.0

// The eased fraction of a change of 100.0 at u = t / d, with d = 100.0 (so that the u of the
// tables are exact).
double Fraction(int32_t kind, double u, int32_t b = 0) {
  int32_t result;
  EvaluateEasing(&result, static_cast<int32_t>(std::lround(u * 100 * kOne)), b, kChange, 100 * kOne, kind);
  return (static_cast<double>(result) - b) / kChange;
}

// Fractions at u = 0.25, 0.5 and 0.8 of the standard curves (taken with the exact pi; the
// out-in curves run the ease-out curve over the first half of the change and the ease-in curve
// over the second).
struct Reference {
  int32_t kind;
  double at25, at50, at80;
};

const Reference kReferences[] = {
    {0, 0.250000, 0.500000, 0.800000},    {1, 0.062500, 0.250000, 0.640000},
    {2, 0.437500, 0.750000, 0.960000},    {3, 0.125000, 0.500000, 0.920000},
    {4, 0.375000, 0.500000, 0.680000},    {5, 0.015625, 0.125000, 0.512000},
    {6, 0.578125, 0.875000, 0.992000},    {7, 0.062500, 0.500000, 0.968000},
    {8, 0.437500, 0.500000, 0.608000},    {9, 0.003906, 0.062500, 0.409600},
    {10, 0.683594, 0.937500, 0.998400},   {11, 0.031250, 0.500000, 0.987200},
    {12, 0.468750, 0.500000, 0.564800},   {13, 0.000977, 0.031250, 0.327680},
    {14, 0.762695, 0.968750, 0.999680},   {15, 0.015625, 0.500000, 0.994880},
    {16, 0.484375, 0.500000, 0.538880},   {17, 0.076120, 0.292893, 0.690983},
    {18, 0.382683, 0.707107, 0.951057},   {19, 0.146447, 0.500000, 0.904508},
    {20, 0.353553, 0.500000, 0.706107},   {21, 0.005524, 0.031250, 0.250000},
    {22, 0.823223, 0.968750, 0.996094},   {23, 0.015625, 0.500000, 0.992188},
    {24, 0.484375, 0.500488, 0.531250},  // the midpoint lies past the jump
    {25, 0.031754, 0.133975, 0.400000},   {26, 0.661438, 0.866025, 0.979796},
    {27, 0.066987, 0.500000, 0.958258},   {28, 0.433013, 0.500000, 0.600000},
    {29, -0.005524, -0.015625, -0.125000}, {30, 0.911612, 1.015625, 1.001953},
    {31, 0.011969, 0.500000, 1.003906},   {32, 0.488031, 0.499915, 0.529365},
    {33, -0.064137, -0.087698, 0.294198}, {34, 0.817410, 1.087697, 1.046451},
    {35, -0.099682, 0.500000, 1.092556},  {36, 0.599682, 0.500000, 0.421167},
    {37, 0.027344, 0.234375, 0.697500},   {38, 0.472656, 0.765625, 0.940000},
    {39, 0.117188, 0.500000, 0.886250},   {40, 0.382812, 0.500000, 0.545000},
};

TEST(Easing, MatchesTheReferenceCurves) {
  for (const Reference& r : kReferences) {
    EXPECT_NEAR(Fraction(r.kind, 0.25), r.at25, 2e-5) << "kind " << r.kind;
    EXPECT_NEAR(Fraction(r.kind, 0.5), r.at50, 2e-5) << "kind " << r.kind;
    EXPECT_NEAR(Fraction(r.kind, 0.8), r.at80, 2e-5) << "kind " << r.kind;
    // The curves are linear in b.
    EXPECT_NEAR(Fraction(r.kind, 0.5, -3 * kOne), r.at50, 2e-5) << "kind " << r.kind;
  }
}

TEST(Easing, EveryKindRunsFromStartToEnd) {
  for (int32_t kind = 0; kind < kEasingKindCount; ++kind) {
    int32_t start, end;
    EvaluateEasing(&start, 0, 7 * kOne, kChange, 4 * kOne, kind);
    EvaluateEasing(&end, 4 * kOne, 7 * kOne, kChange, 4 * kOne, kind);
    // The sine kinds miss by about 1.3e-6 of the change, through the truncated pi.
    EXPECT_NEAR(start, 7 * kOne, 10) << "kind " << kind;
    EXPECT_NEAR(end, 7 * kOne + kChange, 10) << "kind " << kind;
  }
}

TEST(Easing, BackCurvesOvershoot) {
  // Ease-in back dips to about -0.1 of the change near u = 0.42.
  EXPECT_NEAR(Fraction(Interpolate_EaseInBack, 0.42), -0.100004, 2e-5);
  EXPECT_LT(Fraction(Interpolate_EaseInBack, 0.42), Fraction(Interpolate_EaseInBack, 0.3));
  EXPECT_LT(Fraction(Interpolate_EaseInBack, 0.42), Fraction(Interpolate_EaseInBack, 0.55));
  EXPECT_GT(Fraction(Interpolate_EaseOutBack, 0.58), 1.0);
  // Ease-out elastic is within a thousandth of the change of its end just before it.
  EXPECT_NEAR(Fraction(Interpolate_EaseOutElastic, 0.999), 1.0, 1e-3);
}

TEST(Easing, OutInExponentialJumpsAtTheMidpoint) {
  int32_t before, after;
  const int32_t d = 1 << 20;  // fine steps around the midpoint
  EvaluateEasing(&before, d / 2 - 1, 0, kChange, d, Interpolate_EaseOutInExpo);
  EvaluateEasing(&after, d / 2, 0, kChange, d, Interpolate_EaseOutInExpo);
  EXPECT_NEAR(after - before, kChange / 1024, 100);
}

TEST(Easing, LinearAndKindsOutsideTheTable) {
  int32_t result;
  EXPECT_EQ(*EvaluateEasing(&result, kOne, 0, 10 * kOne, 4 * kOne, Interpolate_Linear), 163840);
  EXPECT_EQ(result, 163840);
  for (int32_t kind : {41, 255, -1}) {
    EvaluateEasing(&result, kOne, 0, 10 * kOne, 4 * kOne, kind);
    EXPECT_EQ(result, 163840) << "kind " << kind;
  }
}

// Only the ratio of t to d matters: frames given as whole numbers and as 16.16 give the same words,
// which lets keyframe blends span more than 32767 frames.
TEST(Easing, TimesScaleByPowersOfTwo) {
  for (int32_t kind = 0; kind < kEasingKindCount; ++kind) {
    for (int32_t step = 0; step <= 30; step += 3) {
      int32_t frames, fixedFrames;
      EvaluateEasing(&frames, step, -5 * kOne, 123456789, 30, kind);
      EvaluateEasing(&fixedFrames, step * kOne, -5 * kOne, 123456789, 30 * kOne, kind);
      EXPECT_EQ(frames, fixedFrames) << "kind " << kind << " step " << step;
    }
  }
}

}  // namespace
