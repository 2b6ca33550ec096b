// BString.h - the engine's UTF-16 string.
// A BString is one pointer to a shared, reference-counted record, copied only when a sharer writes
// (copy on write); a null pointer is the empty string. Failures are written as one line to the
// system debug output and the operation carries on; only a failed allocation of string data
// (std::bad_alloc) and a null pointer handed to the byte-string conversions throw. The reference
// count is a plain integer: a string and every copy sharing its record belong to one thread at a
// time.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tessel7/foundation/Export.h"

namespace Bstrlib {

// The record. `capacity` counts the units allocated for `data`, terminator included; a negative
// capacity marks a write-protected record, and -2 one that does not own its data. Records made for
// a moment inside an operation use only the first three fields.
struct tagbstring {
  int capacity;
  int length;
  char16_t* data;
  int refCount;
};

class TESSEL7_API BString {
 public:
  // A read-only reference to one unit: reads give the unit, or 0 outside [0, length).
  struct CharRef {
    int index;
    const BString* string;
    operator char16_t() const { return string->charAt(index); }
  };

  BString();
  BString(const BString& other);
  BString(const char16_t* text);
  BString(const char16_t* text, int count);
  explicit BString(const tagbstring& record);
  ~BString();

  BString& operator=(const BString& other);
  BString& operator=(const char16_t* text);
  BString& operator=(char16_t unit);
  BString& operator=(const tagbstring& record);

  // 8-bit text: UTF-8, and the "ANSI" code page (Windows-1252). A negative count converts up to
  // the terminating NUL; a count of 0 gives the null string. Both throw for a null pointer.
  static BString __UTF8ToBString(const char* bytes);
  static BString __UTF8ToBString(const char* bytes, int count);
  static BString __ASCIIToBString(const char* bytes);
  static BString __ASCIIToBString(const char* bytes, int count);

  // Record management.
  void newRecord(int capacity);  // throws std::bad_alloc when the data can't be allocated
  void releaseRecord();
  void makeUnique();
  void alloc(int units);
  tagbstring* record() const { return m_record; }

  // Reading. Every reading operation except length() gives a null string an empty record first.
  int length() const;
  const char16_t* CStr() const;
  // The text as a view, without a terminator; a null string's is empty and gets no record.
  std::u16string_view View() const;
  char16_t charAt(int index) const;
  CharRef character(int index) const;
  std::optional<long> parseLong() const;
  std::optional<unsigned> parseUnsigned() const;

  // Comparison, unit by unit, without locale.
  bool operator==(const BString& other) const;
  bool operator!=(const char16_t* text) const;
  bool operator<(const BString& other) const;
  int caselessEqual(const BString& other) const;  // 1 equal, 0 different, -1 invalid

  // Searching; -1 means not found or invalid.
  int findString(const char16_t* text, int start) const;
  int findChar(char16_t unit, int start) const;
  int findLastBackslash(int start) const;
  int findFirstSeparator() const;

  // Modifying.
  BString& operator+=(const BString& other);
  BString& operator+=(const char16_t* text);
  BString& operator+=(char16_t unit);
  BString operator+(const BString& other) const;
  BString operator+(const char16_t* text) const;
  void format(const char16_t* format, ...);
  void formatv(const char16_t* format, va_list args);
  void remove(int position, int count);
  void insertchrs(int position);
  void insert(int position, const BString& other);
  void replace(int position, int count, const BString& other);
  void trimLeftChars(const BString& set);
  void trimRightChars(const BString& set);
  void toupper();
  void tolower();

  // New strings.
  BString substring(int position, int count) const;
  BString substringFrom(int position) const;

 private:
  tagbstring* readable() const;  // the record, made empty first when the string is null
  tagbstring* writable();        // the record, made own and present first
  bool appendUnits(const char16_t* units, int count);

  mutable tagbstring* m_record;
};

TESSEL7_API BString operator+(const char16_t* text, const BString& string);

// Appends the pieces between '&' characters (empty pieces included) and returns the list's size.
TESSEL7_API int SplitOnAmpersand(const BString& string, std::vector<BString>& pieces);

// Record-level operations on a record of the caller's own (after makeUnique).
TESSEL7_API int tagbstring_find(const tagbstring* string, int start, const tagbstring* other);
TESSEL7_API int tagbstring_findCaseless(const tagbstring* string, int start, const tagbstring* other);
TESSEL7_API int tagbstring_hasCaselessPrefix(const tagbstring* string, const tagbstring* other);
TESSEL7_API int tagbstring_rfindChars(const tagbstring* string, int start, const tagbstring* set);
TESSEL7_API int tagbstring_insert(tagbstring* string, int position, const tagbstring* other);
TESSEL7_API int tagbstring_replace(tagbstring* string, int position, int count, const tagbstring* other);

}  // namespace Bstrlib
