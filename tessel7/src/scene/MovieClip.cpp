// MovieClip.cpp - a clip with no timeline children: nothing to update or draw.
#include "tessel7/MovieClip.h"

namespace tessel7 {

MovieClip::MovieClip() = default;
MovieClip::~MovieClip() = default;
void MovieClip::Update(UpdateContext&) {}
void MovieClip::Render(RenderContext*) {}

}  // namespace tessel7
