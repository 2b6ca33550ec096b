// UpdateContext.cpp - the update context's one virtual operation.
#include "tessel7/scene/UpdateContext.h"

namespace tessel7 {

UpdateContext::~UpdateContext() = default;

}  // namespace tessel7
