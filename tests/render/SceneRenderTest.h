// SceneRenderTest.h - the fixture of the drawing tests of scene nodes: a 64 x 64 headless surface
// under an orthographic camera whose view volume is that surface (one scene unit a pixel, scene y
// upward, so the pixel (x, y) lies at scene (x, -y)), in a movie clip of a movie with automatic
// testing on. Frame() updates the clip and draws it as the frame loop does; the pixels are then
// read back. Also writes picture files of solid quadrants for textures.
#pragma once

#include <GLES/gl.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "RenderTest.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/GLESOrthographicCamera.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/RenderContext.h"
#include "tessel7/scene/UpdateContext.h"

namespace t7test {

// The smallest rectangle {x, y, width, height} holding every pixel near a colour, and their number.
struct Coverage {
  int x = 0, y = 0, width = 0, height = 0, count = 0;
  bool operator==(const Coverage& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height && count == o.count;
  }
};

inline void PrintTo(const Coverage& c, std::ostream* out) {
  *out << "{" << c.x << ", " << c.y << ", " << c.width << " x " << c.height << ", " << c.count << " pixels}";
}

// A pixel within the 5-6-5 tolerance of the colour.
inline bool IsNear(const HeadlessGL::Pixel& a, const HeadlessGL::Pixel& b) { return HeadlessGL::Near(a, b); }

// A movie whose automatic testing is on, as the registry switch would make it.
class AutoTestMovie : public tessel7::Movie {
 public:
  AutoTestMovie() { m_dwAutoTestEnable = 1; }
};

class SceneRenderTest : public RenderTest {
 protected:
  static constexpr int kSide = 64;
  using Pixel = HeadlessGL::Pixel;

  SceneRenderTest() {
    tessel7::ObjectContext context;
    context.m_pMovie = &m_movie;
    m_clip.OnAttached(context);
    m_camera = new tessel7::GLESOrthographicCamera();
    m_camera->GetViewRight().Set(Fixed(kSide));
    m_camera->GetViewBottom().Set(Fixed(-kSide));
    m_camera->GetViewport().Set(RectF(Fixed(0), Fixed(0), Fixed(kSide), Fixed(kSide)));
    m_clip.Attach(m_camera);
    m_context.GetSurfaceRect()->width = kSide;
    m_context.GetSurfaceRect()->height = kSide;
    glEnableClientState(GL_VERTEX_ARRAY);
    glClearColor(0, 0, 0, 1);
  }

  static ostrim::fixed Fixed(int n) { return ostrim::fixed::FromInt(n); }

  // A new node of type T attached under the parent (the camera when none is given).
  template <class T>
  T* Add(tessel7::Node* parent = nullptr) {
    T* node = new T();
    (parent != nullptr ? static_cast<tessel7::Asset*>(parent) : m_camera)->Attach(node);
    return node;
  }

  // One update and one drawn frame, the frame loop's way.
  void Frame() {
    m_update.BeginPass();
    m_clip.Update(m_update);
    CGLESStateMachine& cache = CGLESStateMachine::Instance();
    cache.Reset();
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cache.SetRendering(true);
    m_clip.Render(&m_context);
    cache.SetRendering(false);
    glFinish();
  }

  Pixel At(int x, int y) const { return m_gl.PixelAt(x, y); }

  Coverage CoverageOf(const Pixel& colour, int tolerance = HeadlessGL::kTolerance565) const {
    const std::vector<Pixel> pixels = m_gl.ReadPixels(0, 0, kSide, kSide);
    int left = kSide, top = kSide, right = -1, bottom = -1, count = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (HeadlessGL::Near(pixels[y * kSide + x], colour, tolerance)) {
          ++count;
          left = std::min(left, x);
          top = std::min(top, y);
          right = std::max(right, x);
          bottom = std::max(bottom, y);
        }
    if (count == 0) return Coverage{};
    return Coverage{left, top, right - left + 1, bottom - top + 1, count};
  }

  // A 64 x 64 picture under the device root whose quadrants are, from the top left clockwise, the
  // four colours (0xRRGGBB).
  std::u16string WriteQuadrants(const std::string& name, uint32_t topLeft, uint32_t topRight, uint32_t bottomRight,
                                uint32_t bottomLeft) {
    WriteFile("t/" + name, Encode(Picture24(64, 64,
                                            [=](int x, int y) {
                                              if (y < 32) return x < 32 ? topLeft : topRight;
                                              return x < 32 ? bottomLeft : bottomRight;
                                            }),
                                  FIF_PNG));
    return u"\\t\\" + std::u16string(name.begin(), name.end());
  }
  std::u16string WriteSolid(const std::string& name, uint32_t colour) {
    return WriteQuadrants(name, colour, colour, colour, colour);
  }

  AutoTestMovie m_movie;
  tessel7::MovieClip m_clip;
  tessel7::GLESOrthographicCamera* m_camera = nullptr;  // owned by the clip
  tessel7::UpdateContext m_update;
  tessel7::RenderContext m_context;
};

}  // namespace t7test
