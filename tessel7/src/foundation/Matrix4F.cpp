// Matrix4F.cpp - the float identity.
#include "tessel7/foundation/Matrix4F.h"

const Matrix4F Matrix4F::m_Identity = [] {
  Matrix4F identity;
  for (int i = 0; i < 4; ++i) identity.m[5 * i] = 1.0f;
  return identity;
}();
