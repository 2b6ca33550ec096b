// Stream.cpp - the stream base: size, position and the write helpers.
#include "tessel7/foundation/Stream.h"

// Answers the size and position of a stream and builds the typed writes on Write, each succeeding
// only when all its bytes were taken. Numbers go out in the machine's own byte order.
Stream::~Stream() = default;

int Stream::GetLength() { return size; }

int Stream::GetPosition() { return position; }

bool Stream::WriteByte(uint8_t value) { return Write(&value, 1) == 1; }

bool Stream::WriteInt32(int32_t value) { return Write(&value, 4) == 4; }

bool Stream::WriteUInt32(uint32_t value) { return Write(&value, 4) == 4; }

bool Stream::WriteFixed(ostrim::fixed value) { return WriteInt32(value.raw()); }

// The length in UTF-16 units comes first and no terminator follows: "abc" is written as 3, then 6
// bytes.
bool Stream::WriteString(const Bstrlib::BString& value) {
  const int length = value.length();
  if (!WriteInt32(length)) return false;
  if (length == 0) return true;
  const int bytes = length * 2;
  return Write(value.CStr(), bytes) == bytes;
}
