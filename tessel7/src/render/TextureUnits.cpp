// TextureUnits.cpp - the texture-unit count, probed with a current context only.
#include "tessel7/render/TextureUnits.h"

#include <GLES/gl.h>

#include <algorithm>

#include "platform/egl.h"
#include "tessel7/render/CGLESStateMachine.h"

namespace tessel7 {

// Asks GL for its texture-unit count once a context is current and keeps the answer until Forget;
// zero means not known yet.
int TextureUnits::s_nUnits = 0;

namespace {

bool ContextIsCurrent() {
  using CurrentContext = void* (*)();
  // A library without this entry counts as having no current context.
  const auto current = reinterpret_cast<CurrentContext>(platform::egl::LibraryEntry("eglGetCurrentContext"));
  return current != nullptr && current() != nullptr;
}

}  // namespace

int TextureUnits::Available() {
  // With no context this returns 0 and stores nothing, so a later call probes again.
  if (s_nUnits > 0 || !ContextIsCurrent()) return s_nUnits;
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  // Capped at the units the state cache tracks; a result of 0 is not kept as an answer.
  s_nUnits = std::clamp(static_cast<int>(units), 0, CGLESStateMachine::kTextureUnits);
  return s_nUnits;
}

void TextureUnits::Forget() { s_nUnits = 0; }

}  // namespace tessel7
