// SceneWalk.h - what the scene-file fuzz targets do with a tree once a reader has loaded it.
// Every getter is asked for the names the seed files use, keyframe tracks of two kinds are loaded
// and sampled, a property list of several kinds loads the node's "Property" elements, and the
// children are walked to a bounded depth: whatever the bytes, none of it may read or write outside
// its buffers.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/debug.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/scene/ColorProperty.h"
#include "tessel7/scene/FilepathProperty.h"
#include "tessel7/scene/FixedProperty.h"
#include "tessel7/scene/IDeserializer.h"
#include "tessel7/scene/KeyframeTrack.h"
#include "tessel7/scene/PropertyList.h"
#include "tessel7/scene/RectProperty.h"
#include "tessel7/scene/ScriptProperty.h"

namespace fuzz {

constexpr uint32_t kNames[] = {
    NameHash(u"Movie"),    NameHash(u"Count"),  NameHash(u"Enabled"),  NameHash(u"Title"),
    NameHash(u"Position"), NameHash(u"Offset"), NameHash(u"Viewport"), NameHash(u"Tint"),
    NameHash(u"Script"),   NameHash(u"Name"),   NameHash(u"Value"),    NameHash(u"Frame"),
};

inline void Walk(IDeserializerNode& node, int depth) {
  for (uint32_t name : kNames) {
    Blob blob;
    Vector3 v3;
    Vector2 v2;
    RectF rf;
    tessel7::Rect r;
    Size s;
    Color c;
    Bstrlib::BString text;
    int32_t i;
    bool b;
    const char16_t* raw;
    node.GetBlob(name, blob);
    node.GetVector3(name, v3);
    node.GetVector2(name, v2);
    node.GetRectF(name, rf);
    node.GetRect(name, r);
    node.GetSize(name, s);
    node.GetColor(name, c);
    node.GetString(name, text);
    node.GetInt(name, i);
    node.GetBool(name, b);
    if (node.GetAttributeText(name, raw)) {
      while (*raw != 0) ++raw;
    }
    DeserializerNodePtr child;
    node.GetChild(name, child);
  }
  Vector3KeyframeTrack positions;
  IntKeyframeTrack counts;
  positions.Load(node);
  counts.Load(node);
  for (int32_t frame : {-1, 0, 1, 7, 1000}) {
    Vector3 v;
    int32_t n;
    positions.GetValueAt(frame, v);
    counts.GetValueAt(frame, n);
  }
  FixedProperty count;
  ColorProperty tint;
  RectProperty position;
  FilepathProperty name;
  ScriptProperty script;
  PropertyList properties;
  for (PropertyBase* property : std::initializer_list<PropertyBase*>{&count, &tint, &position})
    property->SetAnimatable(true);
  properties.Add(u"Count", &count);
  properties.Add(u"Tint", &tint);
  properties.Add(u"Position", &position);
  properties.Add(u"Name", &name);
  properties.Add(u"Script", &script);
  properties.Load(node);
  tessel7::UpdateContext context;
  for (int32_t frame : {0, 3, 100}) properties.Update(context, frame);
  if (depth >= 64) return;
  DeserializerNodeList children;
  node.GetAllChildren(children);
  for (const DeserializerNodePtr& child : children) Walk(*child, depth + 1);
}

inline int Run(IDeserializer& reader, const uint8_t* data, size_t size) {
  static const bool quiet = (platform::SetDebugSink([](std::u16string_view) {}), true);
  (void)quiet;
  if (size > 1 << 20 || !reader.LoadMemory(data, static_cast<int>(size))) return 0;
  DeserializerNodeList top;
  reader.GetAllChildren(top);
  for (const DeserializerNodePtr& node : top) Walk(*node, 0);
  DeserializerNodePtr root;
  if (reader.GetRoot(root)) Walk(*root, 0);
  return 0;
}

}  // namespace fuzz
