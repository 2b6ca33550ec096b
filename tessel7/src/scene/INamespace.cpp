// INamespace.cpp - the script class record of name indexes.
#include "tessel7/scene/INamespace.h"

namespace tessel7 {

SwigTypeInfo* INamespace::s_pvSwigType = nullptr;

}  // namespace tessel7
