// RenderContext.h - what the scene's renderers know of the drawing surface.
// The host fills the surface with the window's client size once the stage is initialised and hands
// the context to every frame; renderers read the surface size from it. It also carries a list of
// rectangles for the renderers. A value type: copies copy the rectangles element by element.
#pragma once

#include <vector>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Rect.h"

namespace tessel7 {

class TESSEL7_API RenderContext {
 public:
  RenderContext();  // no rectangles, an empty surface
  RenderContext(const RenderContext& other);
  RenderContext& operator=(const RenderContext& other);
  ~RenderContext();

  Rect* GetSurfaceRect() { return &m_Surface; }
  const Rect* GetSurfaceRect() const { return &m_Surface; }
  int GetWidth() const { return m_Surface.width; }
  int GetHeight() const { return m_Surface.height; }

  std::vector<Rect>& GetRectangles() { return m_Rectangles; }
  const std::vector<Rect>& GetRectangles() const { return m_Rectangles; }

 private:
  std::vector<Rect> m_Rectangles;
  Rect m_Surface;
};

}  // namespace tessel7
