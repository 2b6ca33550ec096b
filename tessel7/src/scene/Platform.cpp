// Platform.cpp - the platform's virtual destructor, and what a platform says of names it does not
// know when it does not say more.
#include "tessel7/scene/Platform.h"

namespace tessel7 {

Platform::~Platform() = default;

std::u16string Platform::AssetTypeMeant(std::u16string_view) const { return std::u16string(); }

}  // namespace tessel7
