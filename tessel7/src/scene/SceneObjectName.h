// SceneObjectName.h - how the run's problem line names an object of a scene file: by its type and,
// when it has one, its "Instance Name", so that the object can be found in the file.
#pragma once

#include <string>
#include <string_view>

#include "tessel7/scene/IDeserializerNode.h"

// `GLESText "Title"` for an object with that instance name, `a GLESText` for one without; `object`
// is the object's element, whose "Property" children hold its name.
std::u16string SceneObjectName(IDeserializerNode& object, std::u16string_view type);
