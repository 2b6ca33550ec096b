// Color.h - a colour of four bytes: red, green, blue, alpha.
// A plain value: scene files store its four bytes in that order.
#pragma once

#include <cstdint>

struct Color {
  uint8_t r = 255;
  uint8_t g = 255;
  uint8_t b = 255;
  uint8_t a = 255;

  bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Color& o) const { return !(*this == o); }
};
