// Platform.cpp - the platform's virtual destructor.
#include "tessel7/Platform.h"

namespace tessel7 {

Platform::~Platform() = default;

}  // namespace tessel7
