// FilepathProperty.cpp - loading a file path and resolving it against the scene file's folder.
#include "tessel7/scene/FilepathProperty.h"

#include "tessel7/foundation/PathHelpers.h"
#include "tessel7/scene/TypedProperty.h"

SwigTypeInfo* FilepathProperty::s_pvSwigType = nullptr;

FilepathProperty::~FilepathProperty() = default;

void FilepathProperty::Load(IDeserializerNode& node) {
  Bstrlib::BString written;
  if (!node.GetString(property_names::kValue, written)) return;
  value = written;
  changed.Fire(value);
  m_written = written;
  CombinePath(node.folder.CStr(), written.CStr(), value);
}
