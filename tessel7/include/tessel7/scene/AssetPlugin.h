// AssetPlugin.h - the asset plug-in of one class: it makes a T, by its default constructor, for the
// type name T::GetType() (compared exactly, letter case and blanks included). The new object is
// handed out as its Asset part, whatever the path from T to Asset.
#pragma once

#include <new>

#include "tessel7/foundation/Debug.h"
#include "tessel7/scene/Asset.h"
#include "tessel7/scene/IAssetPlugin.h"

namespace tessel7 {

template <class T>
class AssetPlugin : public IAssetPlugin {
 public:
  bool Create(const Bstrlib::BString& type, Asset** out) override {
    if (out == nullptr || type != T::GetType()) return false;
    T* asset = new (std::nothrow) T();
    *out = asset;
    if (asset == nullptr) {
      Debug::AssertFailure(u"false", u"include\\AssetPlugin", __LINE__);
      return false;
    }
    return true;
  }
  const char16_t* TypeName() const override { return T::GetType(); }
};

}  // namespace tessel7
