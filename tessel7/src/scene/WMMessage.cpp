// WMMessage.cpp - the raw window message record's script class record.
#include "tessel7/scene/WMMessage.h"

namespace tessel7 {

SwigTypeInfo* WMMessage::s_pvSwigType = nullptr;

}  // namespace tessel7
