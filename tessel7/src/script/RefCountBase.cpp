// RefCountBase.cpp - the release of counted script objects.
#include "tessel7/script/RefCountBase.h"

namespace ostrim {

RefCountBase::~RefCountBase() = default;

void ReleaseRefCountedScriptObject(void* context) {
  auto* object = static_cast<RefCountBase*>(context);
  if (object && object->m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete object;
}

}  // namespace ostrim
