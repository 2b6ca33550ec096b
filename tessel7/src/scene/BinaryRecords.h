// BinaryRecords.h - walking the records of a binary scene payload.
// A record is {32-bit type, 32-bit name hash, 32-bit payload size, payload}, little-endian. The
// walk stops at the first record whose header is cut short or whose payload size is negative or
// runs past the end of the enclosing payload; nothing outside [data, data + length) is read.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tessel7/foundation/BString.h"
#include "tessel7/scene/BinaryDeserializerNode.h"
#include "tessel7/scene/BinarySceneBuffer.h"
#include "tessel7/scene/IDeserializerNode.h"

namespace scene_records {

constexpr int32_t kElement = 1;
constexpr int32_t kAttribute = 2;
constexpr int32_t kHeaderSize = 12;

struct Record {
  int32_t type;
  uint32_t hash;
  const uint8_t* payload;
  int32_t size;
};

// Reads the record whose header begins at `position` and moves `position` past its payload; false
// at the end of the data or at a record that does not fit in it.
inline bool Next(const uint8_t* data, int32_t length, int32_t& position, Record& record) {
  if (length - position < kHeaderSize) return false;
  std::memcpy(&record.type, data + position, 4);
  std::memcpy(&record.hash, data + position + 4, 4);
  std::memcpy(&record.size, data + position + 8, 4);
  if (record.size < 0 || record.size > length - position - kHeaderSize) return false;
  record.payload = data + position + kHeaderSize;
  position += kHeaderSize + record.size;
  return true;
}

// Calls `visit(record)` for every complete record in order, until it returns false.
template <class Visit>
void ForEach(const uint8_t* data, int32_t length, Visit visit) {
  int32_t position = 0;
  Record record;
  while (Next(data, length, position, record))
    if (!visit(record)) return;
}

// The first record of that type and hash.
inline bool Find(const uint8_t* data, int32_t length, int32_t type, uint32_t hash, Record& found) {
  int32_t position = 0;
  while (Next(data, length, position, found))
    if (found.type == type && found.hash == hash) return true;
  return false;
}

inline DeserializerNodePtr MakeNode(const Record& record, const boost::intrusive_ptr<BinarySceneBuffer>& buffer,
                                    const Bstrlib::BString& folder) {
  return DeserializerNodePtr(new BinaryDeserializerNode(record.hash, record.payload, record.size, buffer, folder));
}

inline bool GetChild(const uint8_t* data, int32_t length, uint32_t hash,
                     const boost::intrusive_ptr<BinarySceneBuffer>& buffer, const Bstrlib::BString& folder,
                     DeserializerNodePtr& child) {
  Record record;
  if (!Find(data, length, kElement, hash, record)) return false;
  child = MakeNode(record, buffer, folder);
  return true;
}

// Appends every element record, or only those with `hash` when `everyName` is false.
inline void AppendChildren(const uint8_t* data, int32_t length, bool everyName, uint32_t hash,
                           const boost::intrusive_ptr<BinarySceneBuffer>& buffer, const Bstrlib::BString& folder,
                           DeserializerNodeList& children) {
  ForEach(data, length, [&](const Record& record) {
    if (record.type == kElement && (everyName || record.hash == hash))
      children.push_back(MakeNode(record, buffer, folder));
    return true;
  });
}

// The first record, in file order, that its parent (an element, or the file itself) can't hold.
struct Damage {
  int32_t offset;     // where its header begins, in bytes from the start of the data
  int32_t size;       // the payload size its header claims; meaningless when `cutShort`
  int32_t left;       // the bytes its parent holds from `offset` on
  bool topLevel;      // whether its parent is the data itself rather than an element
  bool cutShort;      // whether fewer than a header's bytes were left
};

// Walks every element's records, depth first; false when every record fits in its parent. No
// recursion: the payload ends of the open elements are kept on a stack.
inline bool FindDamage(const uint8_t* data, int32_t length, Damage& damage) {
  std::vector<int32_t> ends{length};
  int32_t position = 0;
  while (!ends.empty()) {
    const int32_t end = ends.back();
    if (position == end) {
      ends.pop_back();
      continue;
    }
    int32_t type = 0;
    int32_t size = 0;
    const bool cutShort = end - position < kHeaderSize;
    if (!cutShort) {
      std::memcpy(&type, data + position, 4);
      std::memcpy(&size, data + position + 8, 4);
    }
    if (cutShort || size < 0 || size > end - position - kHeaderSize) {
      damage = {position, size, end - position, ends.size() == 1, cutShort};
      return true;
    }
    position += kHeaderSize;
    if (type == kElement)
      ends.push_back(position + size);
    else
      position += size;
  }
  return false;
}

}  // namespace scene_records
