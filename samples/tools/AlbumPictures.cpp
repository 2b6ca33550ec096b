// AlbumPictures.cpp - makes the photos the Album sample ships: nine small landscape pictures, each a
// scene of a sky over a field of its own colour, with a sun and a strip of ground, written as JPEG
// files (the last as PNG) named by their place in the album. The field fills the picture's middle,
// so a test that reads the screen back finds the picture's colour where the photo lies.
//   album-pictures FOLDER
#include <FreeImage.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr unsigned kWidth = 240;
constexpr unsigned kHeight = 180;

struct Colour {
  unsigned char r, g, b;
};

struct Photo {
  const char* name;
  Colour field;
};

const Photo kPhotos[] = {
    {"01-poppies.jpg", {200, 40, 40}},   {"02-meadow.jpg", {70, 160, 60}},   {"03-lake.jpg", {40, 90, 180}},
    {"04-dunes.jpg", {220, 170, 80}},    {"05-lavender.jpg", {140, 80, 190}}, {"06-orchard.jpg", {230, 120, 30}},
    {"07-glacier.jpg", {90, 190, 200}}, {"08-heath.jpg", {160, 60, 120}},    {"09-harbour.png", {30, 60, 90}},
};

// The pixel at (x, y) counted from the top: a sky fading to white toward the horizon, the field, a
// strip of ground, and the sun in the sky's right part.
Colour PixelAt(const Photo& photo, unsigned x, unsigned y) {
  const unsigned horizon = kHeight / 5;
  const unsigned ground = kHeight - kHeight / 8;
  const double sunX = kWidth * 0.8, sunY = horizon * 0.5;
  if (std::hypot(x - sunX, y - sunY) < horizon * 0.35) return {250, 230, 120};
  if (y < horizon) {
    const double t = double(y) / horizon;
    return {static_cast<unsigned char>(110 + 120 * t), static_cast<unsigned char>(170 + 70 * t), 250};
  }
  if (y >= ground) return {90, 70, 50};
  return photo.field;
}

bool Write(const Photo& photo, const std::string& folder) {
  FIBITMAP* bitmap = FreeImage_Allocate(kWidth, kHeight, 24);
  if (!bitmap) return false;
  for (unsigned y = 0; y < kHeight; ++y) {
    // FreeImage keeps the rows bottom-up.
    BYTE* line = FreeImage_GetScanLine(bitmap, kHeight - 1 - y);
    for (unsigned x = 0; x < kWidth; ++x, line += 3) {
      const Colour c = PixelAt(photo, x, y);
      line[FI_RGBA_RED] = c.r;
      line[FI_RGBA_GREEN] = c.g;
      line[FI_RGBA_BLUE] = c.b;
    }
  }
  const std::string path = folder + "/" + photo.name;
  const bool png = path.compare(path.size() - 4, 4, ".png") == 0;
  const bool saved = FreeImage_Save(png ? FIF_PNG : FIF_JPEG, bitmap, path.c_str(), png ? PNG_DEFAULT : JPEG_QUALITYGOOD);
  FreeImage_Unload(bitmap);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: album-pictures FOLDER\n", stderr);
    return 2;
  }
  FreeImage_Initialise();
  int failures = 0;
  for (const Photo& photo : kPhotos) {
    if (Write(photo, argv[1])) continue;
    std::fprintf(stderr, "album-pictures: %s/%s could not be written\n", argv[1], photo.name);
    ++failures;
  }
  FreeImage_DeInitialise();
  return failures == 0 ? 0 : 1;
}
