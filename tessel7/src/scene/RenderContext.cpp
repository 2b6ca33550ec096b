// RenderContext.cpp - the exported special members of the render context.
#include "tessel7/scene/RenderContext.h"

namespace tessel7 {

RenderContext::RenderContext() = default;
RenderContext::RenderContext(const RenderContext& other) = default;
RenderContext& RenderContext::operator=(const RenderContext& other) = default;
RenderContext::~RenderContext() = default;

}  // namespace tessel7
