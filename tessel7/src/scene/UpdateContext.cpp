// UpdateContext.cpp - the update context's one virtual operation.
#include "tessel7/scene/UpdateContext.h"

#include "tessel7/render/GLESBaseCamera.h"

namespace tessel7 {

UpdateContext::~UpdateContext() = default;

void UpdateContext::SetCamera(GLESBaseCamera* camera) {
  m_pCamera = camera;
  m_pCameraLife = camera != nullptr ? camera->Flag() : nullptr;
}

}  // namespace tessel7
