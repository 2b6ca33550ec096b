// Matrix4.cpp - the fixed-point identity.
#include "tessel7/foundation/Matrix4.h"

namespace {

// Builds the shared fixed-point identity matrix during static initialisation.
constexpr ostrim::fixed kOne = ostrim::fixed::FromInt(1);

}  // namespace

const Matrix4 Matrix4::m_Identity = [] {
  Matrix4 identity;
  // Steps of 5 land on the diagonal: 0, 5, 10, 15.
  for (int i = 0; i < 4; ++i) identity.m[5 * i] = kOne;
  return identity;
}();
