// Camera tests: both cameras place nodes where their matrices say (drawn headless and read back),
// hit tests of points inside, outside and on the edge, the drawing order a camera gives its
// subtree, volumes and viewports that would divide by zero, and the screen coordinates and
// auto-test texts of nodes under a camera.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "platform/window.h"
#include "SceneRenderTest.h"
#include "support/CapturedTrace.h"
#include "tessel7/render/GLESPerspectiveCamera.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/render/MatrixOps.h"
#include "tessel7/scene/NodeTransform.h"

namespace t7test {
namespace {

using ostrim::fixed;
using tessel7::GLESBaseCamera;
using tessel7::GLESOrthographicCamera;
using tessel7::GLESPerspectiveCamera;
using tessel7::GLESSprite2D;
using tessel7::Point;
using Pixel = HeadlessGL::Pixel;

constexpr Pixel kRed{255, 0, 0, 255};

class CameraTest : public SceneRenderTest {
 protected:
  GLESSprite2D* AddSprite(tessel7::Node* parent, Vector3 position, int width, int height) {
    GLESSprite2D* sprite = Add<GLESSprite2D>(parent);
    sprite->GetPosition().Set(position);
    sprite->GetSize().Set(Size{Fixed(width), Fixed(height)});
    sprite->SetColor(Color{255, 0, 0, 255});
    return sprite;
  }
  // A sprite whose top-left corner is at pixel (x, y) of the fixture's camera.
  GLESSprite2D* AddSprite(int x, int y, int width, int height) {
    return AddSprite(nullptr, Vector3(Fixed(x), Fixed(-y), fixed()), width, height);
  }
  // A perspective camera in place of the fixture's, with the same 64 x 64 volume and viewport.
  GLESPerspectiveCamera* UsePerspective() {
    m_camera->SetVisible(false);
    GLESPerspectiveCamera* camera = new GLESPerspectiveCamera();
    camera->GetViewRight().Set(Fixed(kSide));
    camera->GetViewBottom().Set(Fixed(-kSide));
    camera->GetViewport().Set(RectF(Fixed(0), Fixed(0), Fixed(kSide), Fixed(kSide)));
    m_clip.Attach(camera);
    return camera;
  }
  static Vector3 At(float x, float y, float z) {
    return Vector3(ostrim::FixedFromFloat(x), ostrim::FixedFromFloat(y), ostrim::FixedFromFloat(z));
  }
};

TEST_F(CameraTest, DefaultOrthographicCameraMapsTheScreenOntoItsViewport) {
  GLESOrthographicCamera camera;
  tessel7::UpdateContext update;
  camera.Update(update);
  // The projection divides by w (the matrix may be scaled as a whole): corners land on the corners
  // of the clip square to within a few 65536ths, though 2 / 640 has no exact 16.16 form.
  const Matrix4& projection = camera.GetProjectionMatrix();
  const auto clip = [&](int x, int y) {
    const double w = projection.m[15].raw() / 65536.0;
    const Vector3 p = tessel7::TransformPoint(projection, Vector3(Fixed(x), Fixed(y), fixed()));
    return std::pair<double, double>(p.x.raw() / 65536.0 / w, p.y.raw() / 65536.0 / w);
  };
  EXPECT_NEAR(clip(0, 0).first, -1.0, 1e-4);
  EXPECT_NEAR(clip(0, 0).second, 1.0, 1e-4);
  EXPECT_NEAR(clip(480, -640).first, 1.0, 1e-4);
  EXPECT_NEAR(clip(480, -640).second, -1.0, 1e-4);

  const Vector2 first = camera.TranslateToViewportCoordinates(Point{0, 0});
  const Vector2 last = camera.TranslateToViewportCoordinates(Point{479, 639});
  EXPECT_EQ(first, (Vector2{fixed(), fixed()}));
  EXPECT_EQ(last, (Vector2{Fixed(479), Fixed(-639)}));
}

// A view far taller than 16.16 scales keep exact (4000 units: 2 / 4000 would be 32 / 65536 for
// 32.768 / 65536) still fills the whole viewport: a sprite as large as the view covers every pixel,
// the bottom rows too (they stayed black, as the last 4 rows of a 480 x 800 screen did).
TEST_F(CameraTest, AViewFillsItsWholeViewportWhateverItsSize) {
  for (const int height : {800, 4000}) {
    SCOPED_TRACE(height);
    m_camera->GetViewBottom().Set(Fixed(-height));
    GLESSprite2D* sprite = AddSprite(0, 0, kSide, height);
    Frame();
    EXPECT_EQ(CoverageOf(kRed), (Coverage{0, 0, kSide, kSide, kSide * kSide}));
    m_camera->Detach(sprite);
    delete sprite;
  }
}

TEST_F(CameraTest, OrthographicViewVolumePlacesTheNode) {
  m_camera->GetViewLeft().Set(Fixed(-32));
  m_camera->GetViewRight().Set(Fixed(32));
  m_camera->GetViewTop().Set(Fixed(32));
  m_camera->GetViewBottom().Set(Fixed(-32));
  AddSprite(nullptr, Vector3(), 16, 8);
  Frame();
  EXPECT_EQ(CoverageOf(kRed), (Coverage{32, 32, 16, 8, 16 * 8}));
}

TEST_F(CameraTest, ViewportChangeRecomputesNoMatrixButMovesTheDrawing) {
  AddSprite(0, 0, 32, 32);
  Frame();
  const Matrix4 projection = m_camera->GetProjectionMatrix();
  // Half the size, 16 pixels from the left, at the top of the window.
  m_camera->GetViewport().Set(RectF(Fixed(16), Fixed(0), Fixed(32), Fixed(32)));
  Frame();
  EXPECT_EQ(std::memcmp(projection.m, m_camera->GetProjectionMatrix().m, sizeof projection.m), 0);
  EXPECT_EQ(CoverageOf(kRed), (Coverage{16, 0, 16, 16, 16 * 16}));
}

TEST_F(CameraTest, ParentsOfTheCameraDoNotMoveItsChildren) {
  tessel7::Node* parent = Add<tessel7::Node>();
  parent->GetPosition().Set(Vector3(Fixed(20), Fixed(-20), fixed()));
  GLESOrthographicCamera* inner = Add<GLESOrthographicCamera>(parent);
  GLESSprite2D* sprite = AddSprite(inner, Vector3(Fixed(5), Fixed(-6), fixed()), 4, 4);
  Frame();
  EXPECT_EQ(sprite->GetWorldTransform().m[3], Fixed(5));
  EXPECT_EQ(sprite->GetWorldTransform().m[7], Fixed(-6));
  inner->GetPosition().Set(Vector3(Fixed(1), Fixed(-1), fixed()));
  Frame();
  EXPECT_EQ(sprite->GetWorldTransform().m[3], Fixed(6)) << "the camera's own position is part of the chain";
}

// The enclosing camera comes back after an inner camera's subtree, so later nodes get its viewport.
TEST_F(CameraTest, EnclosingCameraIsDrawnAgainAfterAnInnerCamera) {
  GLESOrthographicCamera* inner = Add<GLESOrthographicCamera>();
  inner->GetViewport().Set(RectF(Fixed(0), Fixed(0), Fixed(32), Fixed(32)));
  inner->GetViewRight().Set(Fixed(64));
  inner->GetViewBottom().Set(Fixed(-64));
  GLESSprite2D* small = AddSprite(inner, Vector3(), 64, 64);
  GLESSprite2D* after = AddSprite(32, 32, 32, 32);
  Frame();
  const tessel7::DisplayList expected = {m_camera, inner, small, m_camera, after};
  EXPECT_EQ(m_clip.GetDisplayList(), expected);
  EXPECT_EQ(small->GetCamera(), inner);
  EXPECT_EQ(inner->GetCamera(), m_camera);
  EXPECT_EQ(CoverageOf(kRed).count, 2 * 32 * 32);
  EXPECT_PRED2(IsNear, m_gl.PixelAt(40, 40), kRed);
}

TEST_F(CameraTest, TypeTags) {
  GLESOrthographicCamera flat;
  GLESPerspectiveCamera deep;
  EXPECT_TRUE(flat.TypeOf(u"2D Camera"));
  EXPECT_TRUE(flat.TypeOf(u"GLESBaseCamera"));
  EXPECT_TRUE(deep.TypeOf(u"GLESPerspectiveCamera"));
  EXPECT_TRUE(deep.TypeOf(u"GLESBaseCamera"));
  EXPECT_FALSE(deep.TypeOf(u"3D Camera"));
  EXPECT_EQ(std::u16string(flat.GetTypeName()), u"2D Camera");
  EXPECT_EQ(std::u16string(deep.GetTypeName()), u"3D Camera");
}

struct HitCase {
  Point point;
  bool hit;
};

// A 32 x 16 sprite at pixel (16, 16): the edges are not part of it.
TEST_F(CameraTest, OrthographicHitTests) {
  GLESSprite2D* sprite = AddSprite(16, 16, 32, 16);
  Frame();
  const HitCase cases[] = {{{32, 24}, true},  {{17, 17}, true},  {{47, 31}, true},  {{16, 24}, false},
                           {{48, 24}, false}, {{32, 16}, false}, {{32, 32}, false}, {{15, 24}, false},
                           {{32, 40}, false}, {{60, 5}, false}};
  for (const HitCase& c : cases)
    EXPECT_EQ(m_camera->Intersection(c.point, sprite, nullptr, nullptr), c.hit) << c.point.x << ", " << c.point.y;
  int u = -1, v = -1;
  ASSERT_TRUE(m_camera->Intersection(Point{24, 28}, sprite, &u, &v));
  EXPECT_EQ(u, 0x4000);
  EXPECT_EQ(v, 0xC000);

  // A rectangle (a link of a text) 10 x 4 placed at scene (20, -30).
  const Matrix4 place = tessel7::TranslationMatrix(Vector3(Fixed(20), Fixed(-30), fixed()));
  const platform::window::Rect link{0, 0, 10, 4};
  EXPECT_TRUE(m_camera->Intersection(Point{25, 32}, sprite, place, link, &u, &v));
  EXPECT_EQ(u, 0x8000);
  EXPECT_EQ(v, 0x8000);
  EXPECT_FALSE(m_camera->Intersection(Point{20, 32}, sprite, place, link, nullptr, nullptr));
  EXPECT_FALSE(m_camera->Intersection(Point{25, 30}, sprite, place, link, nullptr, nullptr));
}

// With the eye at (0, 0, -1) the view turns x and z about, and the projection (a negative aspect
// ratio) turns x back: a node at depth 3 lies two units before the eye, and x and y are halved.
TEST_F(CameraTest, PerspectiveCameraPlacesTheNode) {
  GLESPerspectiveCamera* camera = UsePerspective();
  GLESSprite2D* sprite = AddSprite(camera, Vector3(fixed(), Fixed(1), Fixed(3)), 2, 1);
  Frame();
  const Coverage drawn = CoverageOf(kRed);
  EXPECT_NEAR(drawn.x, 32, 1);
  EXPECT_NEAR(drawn.y, 16, 1);
  EXPECT_NEAR(drawn.width, 32, 1);
  EXPECT_NEAR(drawn.height, 16, 1);

  Point first, second;
  sprite->GetScreenCoordinate(first, second);
  EXPECT_NEAR(first.x, 32, 1);
  EXPECT_NEAR(first.y, 16, 1);
  EXPECT_NEAR(second.x, 64, 1);
  EXPECT_NEAR(second.y, 32, 1);
}

TEST_F(CameraTest, PerspectiveHitTests) {
  GLESPerspectiveCamera* camera = UsePerspective();
  GLESSprite2D* sprite = AddSprite(camera, Vector3(fixed(), Fixed(1), Fixed(3)), 2, 1);
  GLESSprite2D* wall = AddSprite(camera, Vector3(Fixed(-4), Fixed(4), Fixed(3)), 8, 8);
  Frame();
  const HitCase onSprite[] = {{{48, 24}, true}, {{34, 18}, true}, {{62, 30}, true},
                              {{30, 24}, false}, {{48, 34}, false}, {{48, 14}, false}};
  for (const HitCase& c : onSprite)
    EXPECT_EQ(camera->Intersection(c.point, sprite, nullptr, nullptr), c.hit) << c.point.x << ", " << c.point.y;
  // The top row lies outside the viewport (its y is the viewport's height); the row below the
  // last one inside it.
  const HitCase onWall[] = {{{32, 0}, false}, {{32, 1}, true}, {{32, 64}, true}, {{64, 32}, false}, {{-1, 32}, false}};
  for (const HitCase& c : onWall)
    EXPECT_EQ(camera->Intersection(c.point, wall, nullptr, nullptr), c.hit) << c.point.x << ", " << c.point.y;

  int u = -1, v = -1;
  ASSERT_TRUE(camera->Intersection(Point{40, 20}, sprite, &u, &v));
  EXPECT_NEAR(u / 65536.0, 0.25, 0.05);
  EXPECT_NEAR(v / 65536.0, 0.25, 0.05);
}

TEST_F(CameraTest, DegenerateVolumesAndViewportsAreRefused) {
  GLESSprite2D* sprite = AddSprite(8, 8, 16, 16);
  Frame();
  const Matrix4 good = m_camera->GetProjectionMatrix();
  auto unchanged = [&] { return std::memcmp(good.m, m_camera->GetProjectionMatrix().m, sizeof good.m) == 0; };

  CapturedTrace trace;
  m_camera->GetViewRight().Set(m_camera->GetViewLeft().Get());
  Frame();
  EXPECT_TRUE(unchanged());
  EXPECT_TRUE(trace.Contains("projection kept"));
  m_camera->GetViewRight().Set(Fixed(kSide));
  m_camera->GetViewTop().Set(m_camera->GetViewBottom().Get());
  Frame();
  EXPECT_TRUE(unchanged());
  m_camera->GetViewTop().Set(fixed());
  m_camera->GetClippingEnd().Set(m_camera->GetClippingStart().Get());
  Frame();
  EXPECT_TRUE(unchanged());

  m_camera->GetViewport().Set(RectF(fixed(), fixed(), Fixed(kSide), fixed()));
  trace.Clear();
  Frame();
  EXPECT_TRUE(trace.Contains("ooxxoo Prevent divied by zero ooxxoo"));

  // A node squashed flat has no inverse: nothing is under any point.
  sprite->GetScale().Set(Vector3(fixed(), Fixed(1), Fixed(1)));
  Frame();
  EXPECT_FALSE(m_camera->Intersection(Point{9, 9}, sprite, nullptr, nullptr));

  GLESPerspectiveCamera* camera = UsePerspective();
  GLESSprite2D* far = AddSprite(camera, Vector3(Fixed(-4), Fixed(4), Fixed(3)), 8, 8);
  Frame();
  const Matrix4 perspective = camera->GetProjectionMatrix();
  camera->GetViewingAngle().Set(fixed());
  Frame();
  EXPECT_EQ(std::memcmp(perspective.m, camera->GetProjectionMatrix().m, sizeof perspective.m), 0);
  camera->GetViewport().Set(RectF(fixed(), fixed(), fixed(), fixed()));
  EXPECT_FALSE(camera->Intersection(Point{0, 0}, far, nullptr, nullptr));
}

TEST(MatrixOps, InvertsAndRefusesSingularMatrices) {
  Matrix4 m = tessel7::TranslationMatrix(Vector3(ostrim::fixed::FromInt(5), ostrim::fixed::FromInt(-3), {}));
  tessel7::MultiplyInPlace(m, tessel7::ScaleMatrix(Vector3(ostrim::fixed::FromInt(2), ostrim::fixed::FromInt(4),
                                                           ostrim::fixed::FromInt(1))));
  m.m[1] = ostrim::fixed::FromInt(1);  // a shear, so rows must be eliminated
  Matrix4 inverse;
  ASSERT_TRUE(tessel7::Invert(m, inverse));
  Matrix4 product = inverse;
  tessel7::MultiplyInPlace(product, m);
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(product.m[i].ToFloat(), Matrix4::m_Identity.m[i].ToFloat(), 1e-3f) << "element " << i;

  Matrix4 singular = Matrix4::m_Identity;
  singular.m[5] = ostrim::fixed();
  Matrix4 untouched = Matrix4::m_Identity;
  EXPECT_FALSE(tessel7::Invert(singular, untouched));
  EXPECT_EQ(std::memcmp(untouched.m, Matrix4::m_Identity.m, sizeof untouched.m), 0);
}

TEST_F(CameraTest, ScreenCoordinatesAndAutoTestText) {
  GLESSprite2D* sprite = AddSprite(10, 20, 20, 15);
  sprite->SetInstanceName(u"box");
  GLESSprite2D never;
  Point first{7, 7}, second{7, 7};
  never.GetScreenCoordinate(first, second);
  EXPECT_EQ(first, (Point{-1, -1}));
  EXPECT_EQ(never.GetScreenCoordinateForAutoTest().length(), 0);

  Frame();
  sprite->GetScreenCoordinate(first, second);
  EXPECT_EQ(first, (Point{10, 20}));
  EXPECT_EQ(second, (Point{30, 35}));
  EXPECT_EQ(std::u16string(sprite->GetScreenCoordinateForAutoTest().CStr()), u"10 20 30 35");
  tessel7::Node plain;
  EXPECT_FALSE(plain.DumpData(0)) << "a node outside any movie has no auto-test";
  EXPECT_TRUE(sprite->DumpData(0));
  EXPECT_EQ(std::u16string(m_movie.GetListViewItemAttribute().View()), u"Obj Instance name=box rect=10 20 30 35 ");

  // The task bar's height is added to both tops.
  platform::window::ClassInfo info;
  info.name = u"HHTaskBar";
  info.procedure = platform::window::DefaultProcedure;
  platform::window::RegisterClass(info);
  platform::window::Handle bar = platform::window::Create(u"HHTaskBar", u"", 0, 0, 0, 64, 26, nullptr, nullptr);
  ASSERT_TRUE(bar);
  EXPECT_EQ(std::u16string(sprite->GetScreenCoordinateForAutoTest().CStr()), u"10 46 30 61");
  platform::window::Destroy(bar);
  platform::window::UnregisterClass(u"HHTaskBar");
}

}  // namespace
}  // namespace t7test
