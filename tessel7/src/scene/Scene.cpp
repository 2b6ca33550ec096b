// Scene.cpp - the movie's top-level clips.
#include "tessel7/scene/Scene.h"

namespace tessel7 {

SwigTypeInfo* Scene::s_pvSwigType = nullptr;

Scene::Scene() {
  SetTypeName(u"Scene");
  AddTypeTag(*this, u"Scene");
}

Scene::~Scene() = default;

ostrim::SwigScriptObject Scene::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

}  // namespace tessel7
