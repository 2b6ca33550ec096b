// TextureProbe.h - reads a GL texture back in the tests. GL ES 1.1 has no call that reads a
// texture, so level 0 is attached to a framebuffer object and read with glReadPixels; its size is
// found the same way (a read past the edge leaves the caller's bytes alone).
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/egl.h"

namespace t7test {

class TextureProbe {
 public:
  struct Texel {
    uint8_t r, g, b, a;
  };
  struct Size {
    int width, height;
  };

  // The texels of level 0, rows from the texture's first row, RGBA 8 bits each.
  static std::vector<Texel> Read(GLuint texture, int width, int height) {
    std::vector<Texel> texels(static_cast<size_t>(width) * height, Texel{1, 2, 3, 4});
    Attached attached(texture);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
  }

  // Level 0's size, up to 1024 x 1024: how far the first row and the first column reach.
  static Size SizeOf(GLuint texture) {
    constexpr int kProbe = 1024;
    std::vector<Texel> row = Read(texture, kProbe, 1);
    std::vector<Texel> column(kProbe, Texel{1, 2, 3, 4});
    {
      Attached attached(texture);
      glReadPixels(0, 0, 1, kProbe, GL_RGBA, GL_UNSIGNED_BYTE, column.data());
    }
    Size size{0, 0};
    while (size.width < kProbe && !Untouched(row[size.width])) ++size.width;
    while (size.height < kProbe && !Untouched(column[size.height])) ++size.height;
    return size;
  }

 private:
  static bool Untouched(const Texel& t) { return t.r == 1 && t.g == 2 && t.b == 3 && t.a == 4; }

  // Level 0 of the texture as the colour attachment of a new framebuffer object while it lives.
  class Attached {
   public:
    explicit Attached(GLuint texture) {
      Entry(m_gen, "glGenFramebuffersOES");
      Entry(m_bind, "glBindFramebufferOES");
      Entry(m_attach, "glFramebufferTexture2DOES");
      Entry(m_status, "glCheckFramebufferStatusOES");
      Entry(m_delete, "glDeleteFramebuffersOES");
      m_gen(1, &m_framebuffer);
      m_bind(GL_FRAMEBUFFER_OES, m_framebuffer);
      m_attach(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
      if (m_status(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) {
        Release();
        throw std::runtime_error("TextureProbe: texture can't be attached");
      }
    }
    ~Attached() { Release(); }

   private:
    template <typename F>
    static void Entry(F& f, const char* name) {
      f = reinterpret_cast<F>(platform::egl::GetProcAddress(name));
      if (f == nullptr) throw std::runtime_error(name);
    }
    void Release() {
      m_bind(GL_FRAMEBUFFER_OES, 0);
      m_delete(1, &m_framebuffer);
    }
    PFNGLGENFRAMEBUFFERSOESPROC m_gen = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC m_bind = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC m_attach = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC m_status = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC m_delete = nullptr;
    GLuint m_framebuffer = 0;
  };
};

}  // namespace t7test
