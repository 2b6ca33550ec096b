// IAssetPlugin.cpp - the asset plug-ins' virtual destructor.
#include "tessel7/scene/IAssetPlugin.h"

namespace tessel7 {

IAssetPlugin::~IAssetPlugin() = default;

}  // namespace tessel7
