// IAssetPlugin.h - the factory of one asset type, as a platform keeps it in its list of asset
// plug-ins: asked with a type name, it makes an asset when the name is exactly its type's.
#pragma once

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"

namespace tessel7 {

class Asset;

class TESSEL7_API IAssetPlugin {
 public:
  virtual ~IAssetPlugin();
  // False, leaving *out alone, for another type name. Otherwise *out is overwritten (not released)
  // with a new asset owned by the caller, or with null, after an assertion trace, when it can't be
  // allocated; true only in the first case.
  virtual bool Create(const Bstrlib::BString& type, Asset** out) = 0;
  // The type name it makes.
  virtual const char16_t* TypeName() const = 0;
};

}  // namespace tessel7
