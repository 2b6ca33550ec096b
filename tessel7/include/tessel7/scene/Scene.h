// Scene.h - one scene of a movie: the top-level clip that the movie makes for each "Scene" element
// of its file. It is a MovieClip in every respect but its names: its type name and tag "Scene", and
// its script class "Scene" (a MovieClip to scripts), as which its scripts see it in "_root".
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/MovieClip.h"

namespace tessel7 {

class TESSEL7_API Scene : public MovieClip {
 public:
  Scene();
  ~Scene() override;

  static const char16_t* GetType() { return u"Scene"; }

  ostrim::SwigScriptObject CreateScriptObject() override;

  static SwigTypeInfo* s_pvSwigType;
};

}  // namespace tessel7
