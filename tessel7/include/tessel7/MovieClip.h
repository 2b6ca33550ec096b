// MovieClip.h - a scene-graph object with a timeline; every scene of a movie is one.
// The movie's frame step updates its active scene with the root update context and draws it with
// the render context between the stage's BeginScene and EndScene. A movie owns its scenes and
// deletes them through the virtual destructor.
#pragma once

#include "tessel7/Export.h"

namespace tessel7 {

class RenderContext;
class UpdateContext;

class TESSEL7_API MovieClip {
 public:
  MovieClip();
  virtual ~MovieClip();
  MovieClip(const MovieClip&) = delete;
  MovieClip& operator=(const MovieClip&) = delete;

  // Advances the timeline and updates the clip's children; sets the context's more-updates flag
  // while anything still moves.
  virtual void Update(UpdateContext& context);
  // Draws the display list that the last update filled.
  virtual void Render(RenderContext* context);
};

}  // namespace tessel7
