// hello-gl-frame: the Hello sample's first frame drawn straight with GL ES 1.1, with nothing of the
// engine around it: the floor that does the work of the player's start-up (bench/startup_bench.cpp).
// It opens Mesa's surfaceless EGL as the player does (a 5-6-5 config with a 16-bit depth buffer, a
// 480 x 800 pbuffer, swap interval 0), decodes the sample's pictures with libpng into 16-bit
// textures, finds the faces of its texts through fontconfig and renders them with FreeType (LCD
// coverage, as the engine's texts are drawn; each style matched once, each size opened once, each
// character's advance and glyph worked out once, as a program that draws text keeps them), paints the two native windows (the edit box, the
// Today item) into textures of their own, and draws each object of the frame as the engine draws it:
// the same quads, texture stages, colours, blending, dithering and scissor, in the same order. One
// swap, then "hello-gl-frame: 1 frame" on standard output and everything taken down again.
//
// Usage: hello-gl-frame SAMPLE_FOLDER [--png FILE]
//   SAMPLE_FOLDER: the Hello sample's folder (its pictures are in img/).
//   --png FILE: also writes the frame, read back after the swap, as a PNG.
// Exits 0 when every step went through, else 1 (the step is named on stderr).
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_LCD_FILTER_H
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Exact565Config.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 800;
constexpr GLfixed kOne = 0x10000;

GLfixed Fixed(double value) { return static_cast<GLfixed>(value * kOne); }

struct Rgba {
  uint8_t r, g, b, a;
};

bool Failed(const char* step) {
  std::fprintf(stderr, "hello-gl-frame: %s failed (EGL error 0x%04X, GL error 0x%04X)\n", step,
               unsigned(eglGetError()), unsigned(glGetError()));
  return false;
}

int PowerOfTwo(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

// A 16-bit texture of the given texels, filtered linearly, repeated or clamped at its edges.
GLuint Upload(int width, int height, GLenum format, GLenum type, const std::vector<uint16_t>& texels, GLint wrap) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, type, texels.data());
  glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return texture;
}

uint16_t Pack565(int r, int g, int b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); }

// A picture's texture, and whether its texels hold alpha.
struct PictureTexture {
  GLuint texture = 0;
  bool alpha = false;
};

// A picture file decoded with libpng, packed as the engine packs pictures (5-6-5 without alpha,
// 4-4-4-4 with it) and uploaded; texture 0 when it cannot be read.
PictureTexture LoadPicture(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  const bool alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
  std::vector<uint16_t> texels(image.width * image.height);
  for (size_t i = 0; i < texels.size(); ++i) {
    const uint8_t* p = &rgba[i * 4];
    texels[i] = alpha ? uint16_t((p[0] >> 4) << 12 | (p[1] >> 4) << 8 | (p[2] >> 4) << 4 | p[3] >> 4)
                      : Pack565(p[0], p[1], p[2]);
  }
  return {Upload(int(image.width), int(image.height), alpha ? GL_RGBA : GL_RGB,
                 alpha ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_SHORT_5_6_5, texels, GL_REPEAT),
          alpha};
}

// A face of DejaVu Sans at a pixel size, opened once from the file fontconfig gave for its style.
// It keeps what it works out: each character's advance, and each glyph rendered in each coverage.
class Face {
 public:
  Face(FT_Library library, const std::string& file, int index, int pixels) {
    if (FT_New_Face(library, file.c_str(), index, &m_face) != 0) m_face = nullptr;
    if (m_face) FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(pixels));
    m_advances.fill(-1);
  }
  ~Face() {
    if (m_face) FT_Done_Face(m_face);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  bool Loaded() const { return m_face != nullptr; }
  int Ascent() const { return int((m_face->size->metrics.ascender + 32) >> 6); }
  int LineHeight() const { return int((m_face->size->metrics.ascender - m_face->size->metrics.descender + 32) >> 6); }
  int Advance(char c) const {
    int& advance = m_advances[uint8_t(c)];
    if (advance < 0)
      advance = FT_Load_Char(m_face, FT_ULong(uint8_t(c)), FT_LOAD_NO_BITMAP) == 0
                    ? int((m_face->glyph->advance.x + 32) >> 6)
                    : 0;
    return advance;
  }
  int Width(const std::string& text) const {
    int width = 0;
    for (char c : text) width += Advance(c);
    return width;
  }
  // Draws the text with its top-left corner at x, y into an RGB coverage buffer `stride` pixels
  // wide: LCD coverage (a value per channel) or grey coverage in all three.
  void Draw(const std::string& text, int x, int y, bool lcd, std::vector<uint8_t>& rgb, int stride) const {
    const int rows = int(rgb.size() / 3) / stride;
    const int baseline = y + Ascent();
    const int step = lcd ? 3 : 1;
    for (char c : text) {
      const Glyph& glyph = Rendered(c, lcd);
      for (int row = 0; row < glyph.rows; ++row) {
        const int py = baseline - glyph.top + row;
        for (int col = 0; col < glyph.width / step; ++col) {
          const int px = x + glyph.left + col;
          if (px < 0 || px >= stride || py < 0 || py >= rows) continue;
          const uint8_t* coverage = &glyph.coverage[size_t(row) * glyph.width + col * step];
          for (int channel = 0; channel < 3; ++channel) {
            uint8_t& out = rgb[(size_t(py) * stride + px) * 3 + channel];
            out = std::max(out, coverage[lcd ? channel : 0]);
          }
        }
      }
      x += Advance(c);
    }
  }

 private:
  // A rendered glyph's coverage, rows packed, and its place from the pen.
  struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> coverage;
  };

  const Glyph& Rendered(char c, bool lcd) const {
    const auto [at, made] = m_glyphs[lcd].try_emplace(uint8_t(c));
    Glyph& glyph = at->second;
    if (made && FT_Load_Char(m_face, FT_ULong(uint8_t(c)), FT_LOAD_NO_BITMAP | (lcd ? FT_LOAD_TARGET_LCD : 0)) == 0 &&
        FT_Render_Glyph(m_face->glyph, lcd ? FT_RENDER_MODE_LCD : FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bitmap = m_face->glyph->bitmap;
      glyph.left = m_face->glyph->bitmap_left, glyph.top = m_face->glyph->bitmap_top;
      glyph.width = int(bitmap.width), glyph.rows = int(bitmap.rows);
      glyph.coverage.resize(size_t(glyph.width) * glyph.rows);
      for (int row = 0; row < glyph.rows; ++row)
        std::copy_n(bitmap.buffer + row * bitmap.pitch, glyph.width, &glyph.coverage[size_t(row) * glyph.width]);
    }
    return glyph;
  }

  FT_Face m_face = nullptr;
  mutable std::array<int, 256> m_advances;
  mutable std::map<uint8_t, Glyph> m_glyphs[2];  // grey, LCD
};

// The faces of the frame's texts: fontconfig asked once per style, each size opened once.
class Fonts {
 public:
  explicit Fonts(FT_Library library) : m_library(library) {}

  // Null when fontconfig has no file for the style or FreeType can't open it.
  const Face* Get(bool bold, int pixels) {
    std::unique_ptr<Face>& face = m_faces[{bold, pixels}];
    if (!face) {
      const auto& [file, index] = Match(bold);
      if (file.empty()) return nullptr;
      face = std::make_unique<Face>(m_library, file, index, pixels);
    }
    return face->Loaded() ? face.get() : nullptr;
  }

 private:
  // The file and face index fontconfig gives for DejaVu Sans in the style; an empty name when none.
  const std::pair<std::string, int>& Match(bool bold) {
    const auto [at, made] = m_files.try_emplace(bold);
    if (!made) return at->second;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      at->second.first = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(match, FC_INDEX, 0, &at->second.second);
    }
    if (match) FcPatternDestroy(match);
    return at->second;
  }

  FT_Library m_library;
  std::map<bool, std::pair<std::string, int>> m_files;
  std::map<std::pair<bool, int>, std::unique_ptr<Face>> m_faces;
};

// Lines of the text broken at spaces to the width, at most `most` of them; the last one that
// leaves words behind is cut to end in "...". Widths are differences of the running sum of the
// advances, so each character is measured once.
std::vector<std::string> Lines(const Face& face, const std::string& text, int width, size_t most) {
  std::vector<int> before(text.size() + 1, 0);  // the width of the text before each character
  for (size_t i = 0; i < text.size(); ++i) before[i + 1] = before[i] + face.Advance(text[i]);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size() && lines.size() < most) {
    size_t end = text.size();
    if (before[text.size()] - before[at] > width) {
      end = at;
      for (size_t space = text.find(' ', at); space != std::string::npos && before[space] - before[at] <= width;
           space = text.find(' ', space + 1))
        end = space;
    }
    if (end == at) end = text.size();  // a word wider than the box stays whole
    lines.push_back(text.substr(at, end - at));
    at = end < text.size() ? end + 1 : end;
  }
  if (at < text.size() && !lines.empty()) {
    std::string& last = lines.back();
    const int dots = 3 * face.Advance('.');
    int lastWidth = face.Width(last);
    while (!last.empty() && lastWidth + dots > width) lastWidth -= face.Advance(last.back()), last.pop_back();
    last += "...";
  }
  return lines;
}

// A span of a text drawn in the highlight colour, over a background, underlined: a link.
struct Span {
  size_t from, length;
};

// What the frame shows, in drawing order: a row per node, made by the kind's maker, with what
// differs from the kind's defaults set on it.
enum class Kind { Picture, Rectangle, Stages, Text, Window };
struct Object {
  Kind kind = Kind::Picture;
  int x = 0, y = 0, width = 0, height = 0;  // where the node lies, pixels from the screen's top-left
  Rgba colour{255, 255, 255, 255};          // the vertex colour, or the text's colour
  const char* picture = nullptr;            // the picture file under img/ (Stages: the first stage's)
  double u0 = 0, v0 = 0, u1 = 1, v1 = 1;    // the picture's texture coordinates
  double scale = 1;                         // about the node's centre
  const char* second = nullptr;             // Stages: the picture modulating the first
  bool scissored = false;                   // behind the window's mask
  // Texts and windows:
  const char* text = nullptr;
  int pixels = 0;
  bool bold = false;
  bool centred = false;  // horizontally; a one-line text is centred vertically
  size_t lines = 1;
  bool darken = true;    // the text first darkens what lies behind its coverage
  std::vector<Span> links;
};

Object Node(Kind kind, int x, int y, int width, int height, Rgba colour) {
  Object o;
  o.kind = kind, o.x = x, o.y = y, o.width = width, o.height = height, o.colour = colour;
  return o;
}
Object Picture(int x, int y, int width, int height, Rgba colour, const char* picture) {
  Object o = Node(Kind::Picture, x, y, width, height, colour);
  o.picture = picture;
  return o;
}
Object Text(int x, int y, int width, int height, Rgba colour, const char* text, int pixels) {
  Object o = Node(Kind::Text, x, y, width, height, colour);
  o.text = text, o.pixels = pixels;
  return o;
}

const Rgba kWhite{255, 255, 255, 255};
const Rgba kLinkColour{255, 230, 120, 255};
const Rgba kLinkBackground{40, 60, 140, 255};
const char* const kParagraph =
    "Text is laid out in its box, broken into lines at spaces, and a paragraph too long for its box ends in an "
    "ellipsis, as this one does when the third line is full and more words are still waiting to be shown";

const std::vector<Object>& Frame() {
  static const std::vector<Object> objects = [] {
    std::vector<Object> o;
    o.push_back(Picture(0, 0, 480, 800, kWhite, "sky.png"));  // the sky
    o.back().v0 = 256.0 / kOne, o.back().v1 = 65280.0 / kOne;
    o.push_back(Picture(40, 80, 100, 100, kWhite, "badge.png"));                 // turning
    o.push_back(Picture(190, 80, 100, 100, {120, 200, 255, 255}, "badge.png"));  // fading
    o.push_back(Picture(340, 80, 100, 100, {140, 255, 140, 255}, "badge.png"));  // pulsing
    o.back().scale = 0.6;
    o.push_back(Node(Kind::Rectangle, 36, 256, 408, 168, kWhite));  // the frame round the window
    o.push_back(Picture(40, 260, 800, 160, kWhite, "stripes.png"));  // the band behind its mask
    o.back().u1 = 6, o.back().v1 = 1.5, o.back().scissored = true;
    o.push_back(Picture(150, 480, 180, 180, kWhite, "stripes.png"));  // two texture stages
    o.back().kind = Kind::Stages, o.back().second = "badge.png";
    o.push_back(Text(40, 190, 400, 50, kWhite, "Hello, tessel7", 30));
    o.back().bold = o.back().centred = true, o.back().darken = false;
    o.push_back(Text(40, 428, 400, 48, kWhite, "Visit www.example.com or call 555-0123", 18));
    o.back().links = {{6, 15}, {30, 8}};
    o.push_back(Text(40, 738, 400, 60, {230, 240, 255, 255}, kParagraph, 16));
    o.back().lines = 3;
    o.push_back(Picture(40, 700, 32, 32, {255, 230, 120, 255}, "ball.png"));  // the dot
    o.push_back(Text(40, 658, 400, 36, {192, 192, 192, 255}, "Tap here and type", 18));  // the edit box
    o.back().kind = Kind::Window;
    o.push_back(Text(40, 24, 400, 32, {0, 0, 0, 255}, "Today test item", 18));  // the Today item
    o.back().kind = Kind::Window;
    return o;
  }();
  return objects;
}

// A colour channel in 16.16 as the engine gives it: 0-255 as 0-65535, an opaque alpha as 1.0.
GLfixed Channel(uint8_t c, bool alpha = false) { return alpha && c == 255 ? kOne : GLfixed(c) * 257; }

// The frame's drawing: textures made on first use, as the engine makes them.
class Painter {
 public:
  Painter(const std::string& folder, FT_Library library) : m_folder(folder), m_fonts(library) {}
  ~Painter() {
    for (const auto& [name, picture] : m_pictures) glDeleteTextures(1, &picture.texture);
    glDeleteTextures(GLsizei(m_made.size()), m_made.data());
  }

  // The settings every frame starts from, as the stage makes them when it starts.
  static void Start() {
    glClearColor(0, 0, 0, 0);
    glFrontFace(GL_CCW);
    glEnable(GL_DITHER);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_MULTISAMPLE);
    glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
  }

  // The windows are painted and their textures made when they are created, before the frame.
  void MakeWindows() {
    for (const Object& object : Frame())
      if (object.kind == Kind::Window) m_windows.push_back(PaintWindow(object));
  }

  bool Draw() {
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, kWidth, kHeight);
    // The camera's orthographic projection (x right, y up, the origin at the top-left corner), its
    // terms scaled by 256 as the engine keeps them.
    const GLfixed projection[16] = {GLfixed(256LL * 2 * kOne / kWidth), 0, 0, 0, 0, GLfixed(256LL * 2 * kOne / kHeight),
                                    0, 0, 0, 0, -256 * kOne, 0, -256 * kOne, 256 * kOne, 0, 256 * kOne};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixx(projection);
    glMatrixMode(GL_MODELVIEW);
    size_t window = 0;
    for (const Object& object : Frame()) {
      const double shrink = (1 - object.scale) / 2;
      Place(object.x + object.width * shrink, object.y + object.height * shrink, object.scale);
      switch (object.kind) {
        case Kind::Picture: DrawPicture(object); break;
        case Kind::Rectangle: DrawRectangle(object); break;
        case Kind::Stages: DrawStages(object); break;
        case Kind::Text: DrawText(object); break;
        case Kind::Window: DrawWindow(object, m_windows[window++]); break;
      }
    }
    glFlush();
    return glGetError() == GL_NO_ERROR || Failed("drawing");
  }

 private:
  struct Made {
    GLuint texture;
    int width, height;  // of what was painted
    int textureWidth, textureHeight;
  };

  static void Place(double x, double y, double scale) {
    const GLfixed matrix[16] = {Fixed(scale), 0, 0, 0, 0, Fixed(scale), 0, 0, 0, 0, kOne, 0, Fixed(x), Fixed(-y), 0, kOne};
    glLoadMatrixx(matrix);
  }

  const PictureTexture& Picture(const char* name) {
    auto found = m_pictures.find(name);
    if (found == m_pictures.end()) found = m_pictures.emplace(name, LoadPicture(m_folder + "/img/" + name)).first;
    return found->second;
  }

  // Blending for what follows: off for an opaque quad, whose source blending would give as it is.
  static void Blend(bool opaque) {
    if (opaque)
      glDisable(GL_BLEND);
    else
      glEnable(GL_BLEND);
  }

  // The node's quad as a strip: top-left, bottom-left, top-right, bottom-right.
  void Quad(const Object& object, double left = 0, double top = 0) {
    const GLfixed w = Fixed(object.width), h = Fixed(object.height), x = Fixed(left), y = Fixed(-top);
    const GLfixed vertices[12] = {x, y, 0, x, y - h, 0, x + w, y, 0, x + w, y - h, 0};
    std::copy(std::begin(vertices), std::end(vertices), m_vertices);
    glVertexPointer(3, GL_FIXED, 0, m_vertices);
  }

  void Colours(const Rgba& colour) {
    for (int i = 0; i < 16; i += 4) {
      m_colours[i] = Channel(colour.r), m_colours[i + 1] = Channel(colour.g), m_colours[i + 2] = Channel(colour.b);
      m_colours[i + 3] = Channel(colour.a, true);
    }
    glColorPointer(4, GL_FIXED, 0, m_colours);
    glEnableClientState(GL_COLOR_ARRAY);
  }

  void TexCoords(GLfixed* into, double u0, double v0, double u1, double v1) {
    const GLfixed coords[8] = {Fixed(u0), Fixed(v0), Fixed(u0), Fixed(v1), Fixed(u1), Fixed(v0), Fixed(u1), Fixed(v1)};
    std::copy(std::begin(coords), std::end(coords), into);
    glTexCoordPointer(2, GL_FIXED, 0, into);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }

  void DrawPicture(const Object& object) {
    if (object.scissored) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(object.x, kHeight - object.y - object.height, 400, object.height);
    }
    Quad(object);
    Colours(object.colour);
    const PictureTexture& picture = Picture(object.picture);
    // The engine draws a picture of the atlas (shown within its edges) that is opaque unblended.
    const bool atlas = object.u0 >= 0 && object.v0 >= 0 && object.u1 <= 1 && object.v1 <= 1;
    Blend(atlas && !picture.alpha && object.colour.a == 255);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    TexCoords(m_texCoords[0], object.u0, object.v0, object.u1, object.v1);
    glBindTexture(GL_TEXTURE_2D, picture.texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    Blend(false);
    if (object.scissored) glDisable(GL_SCISSOR_TEST);
  }

  void DrawRectangle(const Object& object) {
    Quad(object);
    Colours(object.colour);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_DITHER);
    Blend(object.colour.a == 255);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    Blend(false);
    glEnable(GL_DITHER);
  }

  // Two texture stages: the first replaces the colour, the second modulates it. Each stage's
  // combiner is set too (the engine sets it whatever the mode), then both are turned off again.
  void DrawStages(const Object& object) {
    Quad(object);
    Colours(object.colour);
    const char* pictures[2] = {object.picture, object.second};
    const GLint modes[2] = {GL_REPLACE, GL_MODULATE};
    for (int unit = 0; unit < 2; ++unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glClientActiveTexture(GL_TEXTURE0 + unit);
      TexCoords(m_texCoords[unit], 0, 0, 1, 1);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, Picture(pictures[unit]).texture);
      static const GLenum kCombiner[][2] = {
          {GL_COMBINE_RGB, GL_REPLACE},        {GL_SRC0_RGB, GL_TEXTURE},         {GL_SRC1_RGB, GL_TEXTURE},
          {GL_SRC2_RGB, GL_TEXTURE},           {GL_OPERAND0_RGB, GL_SRC_COLOR},   {GL_COMBINE_ALPHA, GL_REPLACE},
          {GL_SRC0_ALPHA, GL_TEXTURE},         {GL_SRC1_ALPHA, GL_TEXTURE},       {GL_SRC2_ALPHA, GL_TEXTURE},
          {GL_OPERAND0_ALPHA, GL_SRC_ALPHA}};
      glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, modes[unit]);
      for (const auto& [name, value] : kCombiner) glTexEnvx(GL_TEXTURE_ENV, name, GLfixed(value));
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    for (int unit = 0; unit < 2; ++unit) {
      glClientActiveTexture(GL_TEXTURE0 + unit);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      glActiveTexture(GL_TEXTURE0 + unit);
      glDisable(GL_TEXTURE_2D);
      glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    glClientActiveTexture(GL_TEXTURE0);
    glActiveTexture(GL_TEXTURE0);
  }

  // The lines rendered with the face's LCD coverage into a 5-6-5 texture.
  Made PaintText(const Face& face, const std::vector<std::string>& lines) {
    int width = 0;
    for (const std::string& line : lines) width = std::max(width, face.Width(line));
    const int height = face.LineHeight() * int(lines.size());
    const int textureWidth = PowerOfTwo(width), textureHeight = PowerOfTwo(height);
    std::vector<uint8_t> rgb(size_t(textureWidth) * textureHeight * 3);
    for (size_t i = 0; i < lines.size(); ++i) face.Draw(lines[i], 0, int(i) * face.LineHeight(), true, rgb, textureWidth);
    return {Upload565(rgb, textureWidth, textureHeight), width, height, textureWidth, textureHeight};
  }

  GLuint Upload565(const std::vector<uint8_t>& rgb, int width, int height) {
    std::vector<uint16_t> texels(size_t(width) * height);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = Pack565(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    const GLuint texture = Upload(width, height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texels, GL_CLAMP_TO_EDGE);
    m_made.push_back(texture);
    return texture;
  }

  // A text: its links' backgrounds and underlines, then its coverage darkening what lies behind
  // (white), then its colour added through the coverage, a colour per span.
  void DrawText(const Object& object) {
    const Face* found = m_fonts.Get(object.bold, object.pixels);
    if (!found) return;
    const Face& face = *found;
    const std::vector<std::string> lines = object.lines > 1 ? Lines(face, object.text, object.width, object.lines)
                                                            : std::vector<std::string>{object.text};
    const Made made = PaintText(face, lines);
    const int left = object.centred ? (object.width - made.width) / 2 : 0;
    const int top = object.lines > 1 ? 0 : (object.height - made.height) / 2;
    const double u = double(made.width) / made.textureWidth, v = double(made.height) / made.textureHeight;

    // Spans: the boundaries of the plain and linked runs of a one-line text, each a quad of its own.
    std::vector<int> edges{0};
    for (const Span& link : object.links) {
      edges.push_back(face.Width(std::string(object.text, link.from)));
      edges.push_back(face.Width(std::string(object.text, link.from + link.length)));
    }
    edges.push_back(made.width);
    const size_t spans = edges.size() - 1;
    std::vector<GLfixed> vertices, coords;
    std::vector<GLubyte> colours;
    std::vector<GLushort> indices;
    auto strip = [&](int top0, int bottom) {
      vertices.clear(), coords.clear();
      for (size_t s = 0; s < spans; ++s)
        for (int edge : {edges[s], edges[s + 1]})
          for (int y : {top0, bottom}) {
            vertices.insert(vertices.end(), {Fixed(left + edge), Fixed(-y), 0});
            coords.insert(coords.end(), {Fixed(double(edge) / made.textureWidth), Fixed(double(y - top) / made.textureHeight)});
          }
      glVertexPointer(3, GL_FIXED, 0, vertices.data());
    };
    auto drawLinks = [&] {
      for (size_t s = 1; s < spans; s += 2) {
        indices = {GLushort(4 * s), GLushort(4 * s + 1), GLushort(4 * s + 2), GLushort(4 * s + 3)};
        glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, indices.data());
      }
    };

    glDisableClientState(GL_COLOR_ARRAY);
    if (!object.links.empty()) {
      glDisable(GL_TEXTURE_2D);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      Blend(true);  // the background and the underline are opaque
      SetColour(kLinkBackground);
      strip(top, top + made.height);
      drawLinks();
      SetColour(kLinkColour);
      strip(top + made.height - 1, top + made.height);
      drawLinks();
      Blend(false);
    }
    glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, made.texture);
    TexCoords(m_texCoords[0], 0, 0, u, v);
    Quad(Node(Kind::Text, 0, 0, made.width, made.height, kWhite), left, top);
    if (object.darken) {
      glColor4x(kOne, kOne, kOne, kOne);
      glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    if (object.links.empty()) {
      SetColour(object.colour);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      return;
    }
    strip(top, top + made.height);
    glTexCoordPointer(2, GL_FIXED, 0, coords.data());
    for (size_t s = 0; s < spans; ++s) {
      const Rgba& c = s % 2 ? kLinkColour : object.colour;
      for (int corner = 0; corner < 4; ++corner) colours.insert(colours.end(), {c.r, c.g, c.b, c.a});
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
    for (size_t s = 0; s < spans; ++s) {
      indices = {GLushort(4 * s), GLushort(4 * s + 1), GLushort(4 * s + 2), GLushort(4 * s + 3)};
      glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, indices.data());
    }
  }

  static void SetColour(const Rgba& c) { glColor4x(Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a, true)); }

  // A native window as its own code paints it: white, a black border, its text in its colour,
  // left aligned and centred vertically, a pixel short of the node on each side.
  Made PaintWindow(const Object& object) {
    const int width = object.width - 2, height = object.height - 2;
    const int textureWidth = PowerOfTwo(width), textureHeight = PowerOfTwo(height);
    std::vector<uint8_t> rgb(size_t(textureWidth) * textureHeight * 3, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
        std::memset(&rgb[(size_t(y) * textureWidth + x) * 3], border ? 0 : 255, 3);
      }
    if (const Face* face = m_fonts.Get(false, object.pixels)) {
      std::vector<uint8_t> coverage(rgb.size(), 0);
      face->Draw(object.text, 3, (height - face->LineHeight()) / 2, false, coverage, textureWidth);
      const uint8_t ink[3] = {object.colour.r, object.colour.g, object.colour.b};
      for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(rgb[i] + (ink[i % 3] - rgb[i]) * coverage[i] / 255);
    }
    return {Upload565(rgb, textureWidth, textureHeight), width, height, textureWidth, textureHeight};
  }

  void DrawWindow(const Object& object, const Made& made) {
    Quad(object);
    Colours(kWhite);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    TexCoords(m_texCoords[0], 0, 0, double(made.width) / made.textureWidth, double(made.height) / made.textureHeight);
    glBindTexture(GL_TEXTURE_2D, made.texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }

  std::string m_folder;
  Fonts m_fonts;
  std::map<std::string, PictureTexture> m_pictures;
  std::vector<GLuint> m_made;
  std::vector<Made> m_windows;
  GLfixed m_vertices[12] = {};
  GLfixed m_colours[16] = {};
  GLfixed m_texCoords[2][8] = {};
};

// The frame read back and written as a PNG, top row first.
bool WritePng(const char* path) {
  std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_RGBA;
  // A negative stride: the rows in memory run bottom up, as GL reads them.
  return png_image_write_to_file(&image, path, 0, rgba.data(), -kWidth * 4, nullptr) ||
         Failed("writing the PNG");
}

bool Run(EGLDisplay display, const std::string& folder, const char* png) {
  const EGLConfig config = ChooseExact565Config(display);
  if (!config) return Failed("eglChooseConfig");
  const EGLint size[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
  const EGLSurface surface = eglCreatePbufferSurface(display, config, size);
  const EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  bool done = surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT ? true : Failed("surface or context");
  if (done) done = eglMakeCurrent(display, surface, surface, context) || Failed("eglMakeCurrent");
  if (done) eglSwapInterval(display, 0);
  FT_Library library = nullptr;
  if (done) done = (FcInit() && FT_Init_FreeType(&library) == 0) || Failed("fontconfig or FreeType");
  if (done) {
    FT_Library_SetLcdFilter(library, FT_LCD_FILTER_DEFAULT);
    Painter painter(folder, library);
    Painter::Start();
    painter.MakeWindows();
    done = painter.Draw() && (eglSwapBuffers(display, surface) || Failed("eglSwapBuffers"));
    if (done) std::puts("hello-gl-frame: 1 frame");
    if (done && png) done = WritePng(png);
  }
  if (library) FT_Done_FreeType(library);
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  const bool withPng = argc == 4 && std::strcmp(argv[2], "--png") == 0;
  if (argc != 2 && !withPng) {
    std::fprintf(stderr, "usage: hello-gl-frame SAMPLE_FOLDER [--png FILE]\n");
    return 2;
  }
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return Failed("eglInitialize"), 1;
  const bool done = Run(display, argv[1], withPng ? argv[3] : nullptr);
  eglTerminate(display);
  return done ? 0 : 1;
}
