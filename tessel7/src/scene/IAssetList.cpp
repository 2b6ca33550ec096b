// IAssetList.cpp - the child list interface's destructor.
#include "tessel7/scene/IAssetList.h"

namespace tessel7 {

IAssetList::~IAssetList() = default;

}  // namespace tessel7
