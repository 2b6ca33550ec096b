// KeyframeTrack.h - the keyframes of one animatable property and its value at any frame.
// A track holds (frame, value) pairs sorted by frame, at most one per frame. Between two keyframes
// the value blends linearly (easing kind 0) by the track's Blend (KeyframeBlends.h); before the
// first keyframe it is the first value, after the last the last value. The same blend gives the
// in-between values of script-started interpolations. Tracks are read from the "Keyframes" child
// of a property's scene-file element:
//   <Property Name="..." Animated="True"><Keyframes><Keyframe Frame="0" Value="..."/>...
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/scene/IDeserializerNode.h"
#include "tessel7/scene/KeyframeBlends.h"

namespace keyframe_names {
inline constexpr uint32_t kKeyframes = NameHash(u"Keyframes");
inline constexpr uint32_t kKeyframe = NameHash(u"Keyframe");
inline constexpr uint32_t kFrame = NameHash(u"Frame");
inline constexpr uint32_t kValue = NameHash(u"Value");
}  // namespace keyframe_names

template <class Blend>
class KeyframeTrack {
 public:
  using Value = typename Blend::Value;

  struct Keyframe {
    int32_t frame;
    Value value;
  };

  KeyframeTrack() = default;
  KeyframeTrack(const KeyframeTrack& other)
      : m_keyframes(other.m_keyframes ? new std::vector<Keyframe>(*other.m_keyframes) : nullptr) {}
  KeyframeTrack& operator=(const KeyframeTrack& other) {
    if (this != &other) m_keyframes.reset(other.m_keyframes ? new std::vector<Keyframe>(*other.m_keyframes) : nullptr);
    return *this;
  }

  // The value `step` frames into a blend of `duration` frames from `start` to `end`.
  void InterpolateValue(int32_t step, int32_t duration, const Value& start, const Value& end, int32_t easing,
                        Value& result) const {
    result = Blend::Interpolate(step, duration, start, end, easing);
  }

  // The track's value at a frame, written whether or not it changed; false (result untouched)
  // only for an empty track.
  bool GetValueAt(int32_t frame, Value& result) const {
    if (!m_keyframes || m_keyframes->empty()) return false;
    const std::vector<Keyframe>& keyframes = *m_keyframes;
    for (size_t i = 0; i < keyframes.size(); ++i) {
      const Keyframe& key = keyframes[i];
      if (key.frame == frame) {
        result = key.value;
        return true;
      }
      if (key.frame > frame) {
        if (i == 0) {
          result = key.value;
        } else {
          const Keyframe& before = keyframes[i - 1];
          result = Blend::Interpolate(static_cast<int64_t>(frame) - before.frame,
                                      static_cast<int64_t>(key.frame) - before.frame, before.value, key.value, 0);
        }
        return true;
      }
    }
    result = keyframes.back().value;
    return true;
  }

  // Stores a keyframe; one already on that frame takes the new value. False when it can't be
  // stored (no memory; reported as an assertion).
  bool AddKeyframe(int32_t frame, const Value& value) { return Merge({Keyframe{frame, value}}); }

  // Reads every "Keyframe" of the node's "Keyframes" child: "Frame" (0 when missing) and "Value".
  // False without "Keyframes", or at the first keyframe whose value can't be read or stored (the
  // keyframes before it stay). The keyframes are stored as AddKeyframe would store them one by one
  // in the order of the file (a later one on the same frame wins), but together: a track of n
  // keyframes loads in n log n whatever their order.
  bool Load(IDeserializerNode& node) {
    DeserializerNodePtr keyframes;
    if (!node.GetChild(keyframe_names::kKeyframes, keyframes)) return false;
    DeserializerNodeList list;
    keyframes->GetChildren(keyframe_names::kKeyframe, list);
    std::vector<Keyframe> read;
    bool whole = true;
    try {
      read.reserve(list.size());
      for (const DeserializerNodePtr& key : list) {
        int32_t frame = 0;
        key->GetInt(keyframe_names::kFrame, frame);
        Value value{};
        if (!Blend::Read(*key, keyframe_names::kValue, value)) {
          whole = false;
          break;
        }
        read.push_back(Keyframe{frame, std::move(value)});
      }
    } catch (const std::bad_alloc&) {
      Debug::AssertFailure(u"false", u"include\\List", __LINE__);
      whole = false;
    }
    return Merge(std::move(read)) && whole;
  }

  const std::vector<Keyframe>& Keyframes() const {
    static const std::vector<Keyframe> kNone;
    return m_keyframes ? *m_keyframes : kNone;
  }

 private:
  static bool Earlier(const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; }

  // Stores `added`, given in the order they came: sorted by frame (stably, so that of two on one
  // frame the later one wins), then merged with the track's own, where an added one takes the frame
  // of a stored one. False when there is no memory for it (reported as an assertion; the track is
  // then as it was).
  bool Merge(std::vector<Keyframe> added) {
    if (added.empty()) return true;
    try {
      std::stable_sort(added.begin(), added.end(), &Earlier);
      const auto last = std::unique(added.rbegin(), added.rend(), [](const Keyframe& a, const Keyframe& b) {
        return a.frame == b.frame;
      });
      added.erase(added.begin(), last.base());
      if (!m_keyframes || m_keyframes->empty()) {
        m_keyframes.reset(new std::vector<Keyframe>(std::move(added)));
        return true;
      }
      std::vector<Keyframe>& stored = *m_keyframes;
      std::vector<Keyframe> merged;
      merged.reserve(stored.size() + added.size());
      auto from = stored.begin();
      for (Keyframe& key : added) {
        for (; from != stored.end() && from->frame < key.frame; ++from) merged.push_back(std::move(*from));
        if (from != stored.end() && from->frame == key.frame) ++from;
        merged.push_back(std::move(key));
      }
      std::move(from, stored.end(), std::back_inserter(merged));
      stored.swap(merged);
    } catch (const std::bad_alloc&) {
      Debug::AssertFailure(u"false", u"include\\List", __LINE__);
      return false;
    }
    return true;
  }

  // Made with the first keyframe: most properties never have one.
  std::unique_ptr<std::vector<Keyframe>> m_keyframes;
};

using BoolKeyframeTrack = KeyframeTrack<BoolBlend>;
using IntKeyframeTrack = KeyframeTrack<IntBlend>;
using EnumKeyframeTrack = KeyframeTrack<EnumBlend>;
using FixedKeyframeTrack = KeyframeTrack<FixedBlend>;
using StringKeyframeTrack = KeyframeTrack<StringBlend>;
using ColorKeyframeTrack = KeyframeTrack<ColorBlend>;
using SizeKeyframeTrack = KeyframeTrack<SizeBlend>;
using Vector2KeyframeTrack = KeyframeTrack<Vector2Blend>;
using Vector3KeyframeTrack = KeyframeTrack<Vector3Blend>;
using RectFKeyframeTrack = KeyframeTrack<RectFBlend>;
using RectKeyframeTrack = KeyframeTrack<RectBlend>;
