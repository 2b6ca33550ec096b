// bind_camera.cpp - the script classes of the cameras: "GLESBaseCamera" (the view volume's edges and
// the viewport, as the camera's own property objects; the bottom edge is spelled "ViewButtom"),
// "GLESOrthographicCamera" and "GLESPerspectiveCamera" (eye, look-at point, up vector and viewing
// angle). Only the two kinds can be made.
#include "PropertyAttribute.h"
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/render/GLESOrthographicCamera.h"
#include "tessel7/render/GLESPerspectiveCamera.h"
#include "tessel7/scene/SceneGraphObject.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using tessel7::Asset;
using tessel7::GLESBaseCamera;
using tessel7::GLESOrthographicCamera;
using tessel7::GLESPerspectiveCamera;
using tessel7::Node;
using tessel7::SceneGraphObject;

// Adds the three camera classes to the engine's module table while the library loads: initialising
// kRegistered runs the lambda. Tessel7Module makes the table on first use, so it exists whichever
// file's initialiser runs first. The rows must be in before the first Open builds the table, which
// refuses later ones; their order doesn't matter, since Build sorts the types and finds ancestors
// by slot.
const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  // Ancestors beyond the direct base are listed too, because Build makes cast entries only for
  // those named: without Asset, a camera would get no cast to it. The static_cast on GetViewport
  // picks one overload, which a template argument needs.
  module.Add(ClassTable<GLESBaseCamera>(u"GLESBaseCamera", u"_p_tessel7__GLESBaseCamera", u"tessel7::GLESBaseCamera *")
                 .Bases<Node>()
                 .Ancestors<SceneGraphObject, Asset>()
                 .Attributes({
                     PropertyAttribute<&GLESBaseCamera::GetViewLeft>(u"ViewLeft"),
                     PropertyAttribute<&GLESBaseCamera::GetViewRight>(u"ViewRight"),
                     PropertyAttribute<&GLESBaseCamera::GetViewTop>(u"ViewTop"),
                     PropertyAttribute<&GLESBaseCamera::GetViewBottom>(u"ViewButtom"),
                     PropertyAttribute<static_cast<RectFProperty& (GLESBaseCamera::*)()>(&GLESBaseCamera::GetViewport)>(
                         u"Viewport"),
                 }));
  module.Add(ClassTable<GLESOrthographicCamera>(u"GLESOrthographicCamera", u"_p_tessel7__GLESOrthographicCamera",
                                                u"tessel7::GLESOrthographicCamera *")
                 .Bases<GLESBaseCamera>()
                 .Ancestors<Node, SceneGraphObject, Asset>()
                 .Constructors<Constructor<GLESOrthographicCamera>>());
  // The view edges and viewport come from GLESBaseCamera; only these four attributes are added
  // here. Scripts reach GetViewingAngle under the name "ViewAngle".
  module.Add(ClassTable<GLESPerspectiveCamera>(u"GLESPerspectiveCamera", u"_p_tessel7__GLESPerspectiveCamera",
                                               u"tessel7::GLESPerspectiveCamera *")
                 .Bases<GLESBaseCamera>()
                 .Ancestors<Node, SceneGraphObject, Asset>()
                 .Constructors<Constructor<GLESPerspectiveCamera>>()
                 .Attributes({
                     PropertyAttribute<&GLESPerspectiveCamera::GetCameraPosition>(u"CameraPosition"),
                     PropertyAttribute<&GLESPerspectiveCamera::GetLookAtPosition>(u"LookAtPosition"),
                     PropertyAttribute<&GLESPerspectiveCamera::GetUpVector>(u"UpVector"),
                     PropertyAttribute<&GLESPerspectiveCamera::GetViewingAngle>(u"ViewAngle"),
                 }));
  return true;
}();

}  // namespace
