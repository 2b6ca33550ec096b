// FilepathProperty.h - a file named by a scene file ("Texture Path", "Font Path" ...).
// Loading reads "Value", fires the change event with the path as written, then resolves it against
// the folder of the scene file without firing again: 'img\a.png' in '\Scenes\main.t7' becomes
// '\Scenes\img\a.png'. Get gives the resolved path; the written one is kept beside it.
#pragma once

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/scene/TextSettingProperty.h"

struct SwigTypeInfo;

class TESSEL7_API FilepathProperty : public TextSettingProperty {
 public:
  FilepathProperty() = default;
  FilepathProperty(const FilepathProperty&) = default;
  ~FilepathProperty() override;

  void Load(IDeserializerNode& node) override;
  const Bstrlib::BString& GetWrittenPath() const { return m_written; }

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

 private:
  Bstrlib::BString m_written;
};
