// SceneServices.h - what the scene floor asks of the floors above it, without knowing them: the
// renderer's state cache (forgotten after each frame step, told while a frame draws), its resource
// cache (collected when a movie goes), the deletion of a texture name (on the UI thread, from the
// movie's queue), and the platform a movie names in its "Platform" property.
// The engine's start-up installs the implementation when the library loads and takes it back when
// the library unloads; with none installed every call does nothing and no platform is made.
#pragma once

#include <cstdint>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"

namespace tessel7 {

class Platform;

class TESSEL7_API SceneServices {
 public:
  virtual ~SceneServices();

  // The services installed, or a set that does nothing.
  static SceneServices& Get();
  // Installs `services` (not owned; it outlives its installation), or takes it back with null.
  static void Install(SceneServices* services);

  // Forgets the GL state the renderer cached (a frame step ends; a step gave up).
  virtual void ResetRenderState() = 0;
  // Whether the scene is being drawn now.
  virtual void SetRendering(bool rendering) = 0;
  // Lets go of the cached textures no one uses.
  virtual void CollectResources() = 0;
  // Deletes a texture name and gives back what it held.
  virtual void DeleteTexture(uint32_t name) = 0;
  // The platform of the name, owned by the caller; null for a name no plug-in knows.
  virtual Platform* CreatePlatform(const Bstrlib::BString& name) = 0;
};

}  // namespace tessel7
