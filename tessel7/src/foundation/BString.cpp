// BString.cpp - the engine's copy-on-write UTF-16 string and its record-level operations.
// Records and their data come from the fast heap (so the strings the engine keeps for a scene count
// against the memory ceiling); capacities grow to powers of two (at least 8) so repeated appends
// are amortised.
#include "tessel7/foundation/BString.h"

#include <bitset>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "luart/fastheap.h"
#include "platform/debug.h"
#include "platform/text.h"

namespace Bstrlib {
namespace {

// Smallest capacity Grow gives and the size of a fresh empty record: seven units and the
// terminator.
constexpr int kInitialCapacity = 8;
constexpr int kInvalidCompare = -0x8000;
// Capacity mark of a record whose units belong to someone else: releaseRecord then frees only the
// record. Being negative, it also makes the record write-protected and invalid for IsValid.
constexpr int kNotOwned = -2;

void Fail(const char16_t* text) { platform::DebugOutput(text); }

// The invariant the operations rely on: data present and 0 <= length <= capacity. A negative
// capacity fails the last test, so write-protected records are never valid here.
bool IsValid(const tagbstring* r) {
  return r != nullptr && r->data != nullptr && r->length >= 0 && r->capacity >= r->length;
}

bool IsWriteProtected(const tagbstring* r) { return r != nullptr && r->capacity < 0; }

// Takes a 64-bit count so that a capacity near INT_MAX is turned into bytes without overflowing an
// int.
char16_t* AllocUnits(int64_t units) {
  return static_cast<char16_t*>(fast_malloc(static_cast<size_t>(units) * sizeof(char16_t)));
}

// Makes room for at least `n` units (the growth rule); -1 on failure.
int Grow(tagbstring* r, int n) {
  // Here n counts units of storage, so callers usually pass the length plus one for the
  // terminator. The record's length is left alone.
  if (r == nullptr || r->length < 0 || r->capacity < r->length || n <= 0) return -1;
  // Strictly less: a request equal to the capacity still grows. That is why makeUnique can ask for
  // just the length and still have a unit left for the terminator.
  if (n < r->capacity) return 0;
  int64_t wanted = kInitialCapacity;
  if (n >= kInitialCapacity) {
    // Finds the first power of two above n: 8 gives 16, 20 gives 32. From 2^30 on that power no
    // longer fits an int, so exactly n is taken.
    wanted = 1;
    while (wanted <= n) wanted <<= 1;
    if (wanted > INT_MAX) wanted = n;
  }
  // True only when the size was cut back to n and the capacity is already that large.
  if (wanted <= r->capacity) return 0;
  char16_t* buffer = nullptr;
  if (r->data != nullptr && r->capacity > 0) {
    // With at least an eighth of the buffer unused, a new block is taken and only the used units
    // are copied; a fuller buffer is left to the reallocator. At capacity 16, length 14 takes the
    // first way (112 >= 112) and length 15 the second (112 < 120).
    if (7LL * r->capacity >= 8LL * r->length) {
      buffer = AllocUnits(wanted);
      if (buffer != nullptr) {
        std::memcpy(buffer, r->data, static_cast<size_t>(r->length) * sizeof(char16_t));
        fast_free(r->data);
      }
    }
    if (buffer == nullptr) {
      buffer = static_cast<char16_t*>(fast_realloc(r->data, static_cast<size_t>(wanted) * sizeof(char16_t)));
      if (buffer == nullptr) {
        // The power of two could not be had, so the bare minimum is tried before giving up.
        wanted = n;
        buffer = static_cast<char16_t*>(fast_realloc(r->data, static_cast<size_t>(n) * sizeof(char16_t)));
        if (buffer == nullptr) return -1;
      }
    }
  } else {
    // First buffer of a record that has none yet, such as the working record of formatv.
    buffer = AllocUnits(wanted);
    if (buffer == nullptr) return -1;
  }
  // The record is changed only once a buffer is in hand, so a return of -1 leaves its fields as
  // they were.
  r->data = buffer;
  r->capacity = static_cast<int>(wanted);
  r->data[r->length] = 0;
  return 0;
}

// A copy of a record's units, for when they may lie inside the record being changed (growing it
// would pull them away).
std::u16string UnitsOf(const tagbstring* other) {
  return std::u16string(other->data, static_cast<size_t>(other->length));
}

// Whether `units` points into the data of `target`.
bool Inside(const tagbstring* target, const char16_t* units) {
  // Measured against the capacity, not the length, so a pointer to the terminator or to spare room
  // counts as inside too.
  return target->data != nullptr && units >= target->data && units < target->data + target->capacity;
}

// A one-unit set compares directly; larger sets are looked up in a table over all 65536 units.
class CharSet {
 public:
  // The table takes 8 KB (65536 bits) and is built only when the set doesn't have exactly one
  // unit. An empty set gets a table with no bit set, so Has answers false for every unit.
  explicit CharSet(const tagbstring* set) : m_single(set->length == 1), m_unit(set->length == 1 ? set->data[0] : 0) {
    if (!m_single) {
      m_table = std::make_unique<std::bitset<65536>>();
      for (int i = 0; i < set->length; ++i) m_table->set(set->data[i]);
    }
  }
  bool Has(char16_t c) const { return m_single ? c == m_unit : m_table->test(c); }

 private:
  bool m_single;
  char16_t m_unit;
  std::unique_ptr<std::bitset<65536>> m_table;
};

// A temporary record over units owned by someone else.
tagbstring Borrowed(const char16_t* units, int count) {
  // Capacity is one above the count, for the terminator, so the record passes IsValid. The const
  // is cast away only to fit the field: such a record may be read but never grown, changed or
  // released.
  return tagbstring{count + 1, count, const_cast<char16_t*>(units), 0};
}

// The platform's wide scan of one number with "%ld" / "%u": leading white space, a sign, decimal
// digits; trailing text is allowed. The value wraps to 32 bits as the device's scanner does.
std::optional<uint32_t> ScanNumber(const char16_t* text) {
  const char16_t* p = text;
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  // At least one digit is required after the optional sign, so an empty text, "+" or "abc" gives
  // no value rather than zero.
  if (*p < u'0' || *p > u'9') return std::nullopt;
  uint32_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - u'0');
  // Negation is done modulo 2^32: "-1" becomes 4294967295, which parseLong turns back into -1 and
  // parseUnsigned returns as it is.
  return negative ? 0u - value : value;
}

int FindIn(const tagbstring* string, int start, const tagbstring* other, bool caseless) {
  if (!IsValid(string) || !IsValid(other) || start < 0 || start > string->length) return -1;
  // Tested before the end-of-string case below, so an empty search text is found at any valid
  // start, even at the very end.
  if (other->length == 0) return start;
  if (start == string->length) return -1;
  // Last index where the whole search text still fits. It is negative when that text is the longer
  // one; the loop then doesn't run and the result is -1.
  const int last = string->length - other->length;
  for (int i = start; i <= last; ++i) {
    int j = 0;
    for (; j < other->length; ++j) {
      char16_t a = string->data[i + j];
      char16_t b = other->data[j];
      // Lower case is looked up only for units that differ, and only in a caseless search.
      if (a != b && (!caseless || platform::ToLower(a) != platform::ToLower(b))) break;
    }
    if (j == other->length) return i;
  }
  return -1;
}

}  // namespace

// ---- record management ------------------------------------------------------------------------

BString::BString() : m_record(nullptr) {}

// Copying shares the record and raises its count; the units are copied later, by makeUnique, when
// one of the holders is about to change them.
BString::BString(const BString& other) : m_record(other.m_record) {
  if (m_record != nullptr) ++m_record->refCount;
}

// A null text leaves the string without a record, which reads as empty; readable and writable make
// one when it is needed.
BString::BString(const char16_t* text) : m_record(nullptr) {
  if (text == nullptr) {
    Fail(u"BString::Failure in (char *) constructor\n");
    return;
  }
  size_t length = platform::Length(text);
  if (length > static_cast<size_t>(INT_MAX) - 1) {
    // Left null: a record of that size can't be described.
    Fail(u"BString::Failure in (char *) constructor, string too large\n");
    return;
  }
  // One unit more than the length, since the copy below takes the terminator along.
  newRecord(static_cast<int>(length) + 1);
  std::memcpy(m_record->data, text, (length + 1) * sizeof(char16_t));
  m_record->length = static_cast<int>(length);
}

// Takes exactly count units, so zeros among them are kept and the text needs no terminator. A null
// text or a negative count gives an empty string that has its own record.
BString::BString(const char16_t* text, int count) : m_record(nullptr) {
  if (count < 0 || text == nullptr) count = 0;
  newRecord(count + 1);
  if (count > 0) std::memcpy(m_record->data, text, static_cast<size_t>(count) * sizeof(char16_t));
  m_record->data[count] = 0;
  m_record->length = count;
}

// Always a deep copy. Capacity and reference count of the source are ignored, so a borrowed or
// write-protected record will do as well.
BString::BString(const tagbstring& record) : m_record(nullptr) {
  const int length = record.length > 0 && record.data != nullptr ? record.length : 0;
  newRecord(length + 1);
  if (length > 0) std::memcpy(m_record->data, record.data, static_cast<size_t>(length) * sizeof(char16_t));
  m_record->data[length] = 0;
  m_record->length = length;
}

BString::~BString() { releaseRecord(); }

// Takes a new record of `capacity` units (at least one). A constructor that throws never runs
// the destructor, so a failure leaves m_record as it was and holds nothing.
void BString::newRecord(int capacity) {
  auto* r = static_cast<tagbstring*>(fast_malloc(sizeof(tagbstring)));
  if (r == nullptr) throw std::bad_alloc();
  // A capacity of zero or less counts as failed memory, because the first unit is written below.
  // The record taken just before is given back before the throw.
  char16_t* data = capacity > 0 ? AllocUnits(capacity) : nullptr;
  if (data == nullptr) {
    fast_free(r);
    throw std::bad_alloc();
  }
  *r = tagbstring{capacity, 0, data, 1};
  // A new record is an empty, terminated string with one holder; callers then fill in units and
  // length.
  r->data[0] = 0;
  m_record = r;
}

void BString::releaseRecord() {
  tagbstring* r = m_record;
  if (r == nullptr) return;
  m_record = nullptr;
  // Other strings still use the record, so only this holder's share is given up. The last holder
  // frees the units, if the record owns them, and then the record.
  if (r->refCount > 1) {
    --r->refCount;
    return;
  }
  if (r->capacity != kNotOwned) fast_free(r->data);
  fast_free(r);
}

// Gives this string a record of its own before a change, so that the strings sharing the old one
// don't see it. A record with a single holder is kept as it is.
void BString::makeUnique() {
  tagbstring* shared = m_record;
  if (shared == nullptr || shared->refCount < 2) return;
  newRecord(kInitialCapacity);  // on failure the string still shares `shared`
  const int length = shared->length > 0 && shared->data != nullptr ? shared->length : 0;
  if (length > 0 && Grow(m_record, length) == 0) {
    std::memcpy(m_record->data, shared->data, static_cast<size_t>(length) * sizeof(char16_t));
    m_record->length = length;
    m_record->data[length] = 0;
  }
  // The count was at least 2, so the old record still has a holder and never has to be freed here.
  --shared->refCount;
}

// Reserves room only: the length and the text stay the same. The string stops sharing its record
// in doing so.
void BString::alloc(int units) {
  if (Grow(writable(), units) != 0) Fail(u"BString::Failure in alloc\n");
}

// Makes an empty record on first need, even for a const string, so callers get a pointer that is
// never null. It can therefore throw std::bad_alloc.
tagbstring* BString::readable() const {
  if (m_record == nullptr) const_cast<BString*>(this)->newRecord(kInitialCapacity);
  return m_record;
}

// Modifying methods take their record from here before touching it. The pointer holds until the
// record is next replaced; Grow may still move its data, so r->data has to be read again after
// growing.
tagbstring* BString::writable() {
  if (m_record == nullptr) newRecord(kInitialCapacity);
  makeUnique();
  return m_record;
}

// ---- assignment and conversion ------------------------------------------------------------------

BString& BString::operator=(const BString& other) {
  // A write-protected target keeps its text; the refusal is only logged.
  if (IsWriteProtected(m_record)) {
    Fail(u"BString::Write protection error\n");
    return *this;
  }
  // Equal pointers mean self-assignment or two strings that already share, and nothing has to be
  // done. Otherwise the incoming record gains a holder and the old one loses one.
  if (m_record != other.m_record) {
    tagbstring* incoming = other.m_record;
    if (incoming != nullptr) ++incoming->refCount;
    releaseRecord();
    m_record = incoming;
  }
  return *this;
}

BString& BString::operator=(const char16_t* text) {
  // The text may live in this string's own record: keep a copy before releasing it.
  const std::u16string source = text != nullptr ? std::u16string(text) : std::u16string();
  releaseRecord();
  if (source.size() > static_cast<size_t>(INT_MAX) - 2) {
    Fail(u"BString::Failure in =(const char *) operator, string too large\n");
    newRecord(kInitialCapacity);
    return *this;
  }
  newRecord(kInitialCapacity);
  const int length = static_cast<int>(source.size());
  // Eight units hold seven and the terminator: a text of 7 fits as it is, while one of 8 asks Grow
  // for 9 and gets 16. If growing fails, the string stays empty.
  if (length >= m_record->capacity && Grow(m_record, length + 1) != 0) {
    Fail(u"BString::Failure in =(const char *) operator\n");
    return *this;
  }
  std::memcpy(m_record->data, source.c_str(), (source.size() + 1) * sizeof(char16_t));
  m_record->length = length;
  return *this;
}

// Always gives a string of length 1, even for a zero unit. Strings that shared the old record keep
// their text.
BString& BString::operator=(char16_t unit) {
  releaseRecord();
  newRecord(kInitialCapacity);
  m_record->data[0] = unit;
  m_record->data[1] = 0;
  m_record->length = 1;
  return *this;
}

BString& BString::operator=(const tagbstring& record) {
  // A negative length can't be copied: it is logged and the string ends up empty. Null data also
  // gives an empty string, but without a message.
  const bool malformed = record.length < 0;
  const std::u16string source =
      !malformed && record.data != nullptr ? std::u16string(record.data, static_cast<size_t>(record.length)) : std::u16string();
  // The units were copied above because the given record may be this string's own, which is
  // released here.
  releaseRecord();
  if (malformed) Fail(u"BString::Failure in =(tagbstring) operator, badly formed tagbstring\n");
  newRecord(kInitialCapacity);
  // appendUnits may be called directly because the record just made is unshared and the source
  // lies outside it.
  if (!source.empty() && !appendUnits(source.data(), static_cast<int>(source.size())))
    Fail(u"BString::Failure in =(tagbstring) operator\n");
  return *this;
}

BString BString::__UTF8ToBString(const char* bytes) {
  if (bytes == nullptr) throw std::runtime_error("BString::__UTF8ToBString -- null pointer passed.");
  // A count of -1 means that the bytes run up to their terminating zero.
  return __UTF8ToBString(bytes, -1);
}

BString BString::__UTF8ToBString(const char* bytes, int count) {
  if (bytes == nullptr) throw std::runtime_error("BString::__UTF8ToBString -- null pointer passed.");
  // The count is in bytes, not in units of the result: a two-byte UTF-8 sequence becomes a single
  // unit.
  const size_t size = count < 0 ? std::strlen(bytes) : static_cast<size_t>(count);
  if (size == 0) return BString();
  const std::u16string text = platform::Utf8ToUtf16(std::string_view(bytes, size));
  return BString(text.data(), static_cast<int>(text.size()));
}

BString BString::__ASCIIToBString(const char* bytes) {
  // Null throws here, as in the UTF-8 conversions, whereas the constructor from UTF-16 text only
  // logs it.
  if (bytes == nullptr) throw std::runtime_error("BString::__ASCIIToBString -- null pointer passed.");
  return __ASCIIToBString(bytes, -1);
}

BString BString::__ASCIIToBString(const char* bytes, int count) {
  if (bytes == nullptr) throw std::runtime_error("BString::__ASCIIToBString -- null pointer passed.");
  const size_t size = count < 0 ? std::strlen(bytes) : static_cast<size_t>(count);
  if (size == 0) return BString();
  // Bytes go through the platform's ANSI conversion, so those above 127 are converted too and not
  // refused.
  const std::u16string text = platform::AnsiToUtf16(std::string_view(bytes, size));
  return BString(text.data(), static_cast<int>(text.size()));
}

// ---- reading ------------------------------------------------------------------------------------

int BString::length() const { return m_record != nullptr ? m_record->length : 0; }

// The pointer leads into the string's record, so it must not be used after the string is changed
// or destroyed.
const char16_t* BString::CStr() const {
  const tagbstring* r = readable();
  return r->data != nullptr ? r->data : u"";
}

// Unlike CStr it makes no record for an empty string. The view includes embedded zeros and lasts
// only as long as the record's data.
std::u16string_view BString::View() const {
  if (m_record == nullptr || m_record->data == nullptr) return {};
  return {m_record->data, static_cast<size_t>(m_record->length)};
}

// Outside the string the answer is 0, which can't be told from a zero unit stored in it.
char16_t BString::charAt(int index) const {
  const tagbstring* r = readable();
  if (r->data == nullptr || index < 0 || index >= r->length) return 0;
  return r->data[index];
}

BString::CharRef BString::character(int index) const {
  const tagbstring* r = readable();
  if (index < 0 || index >= r->length) Fail(u"BString::character index out of bounds\n");
  // The reference carries the index and the address of this string, so it must not outlive the
  // string.
  return CharRef{index, this};
}

std::optional<long> BString::parseLong() const {
  std::optional<uint32_t> value = ScanNumber(CStr());
  if (!value) return std::nullopt;
  // The detour through 32 bits gives the sign where long is wider: "4294967295" becomes -1 on such
  // platforms too.
  return static_cast<long>(static_cast<int32_t>(*value));
}

std::optional<unsigned> BString::parseUnsigned() const {
  std::optional<uint32_t> value = ScanNumber(CStr());
  if (!value) return std::nullopt;
  return static_cast<unsigned>(*value);
}

// ---- comparison ---------------------------------------------------------------------------------

namespace {

int OrdinalCompare(const tagbstring* a, const tagbstring* b) {
  if (!IsValid(a) || !IsValid(b)) return kInvalidCompare;
  // Shortcut for equal lengths with the same data, as with shared records, or with no units at
  // all.
  if (a->length == b->length && (a->data == b->data || a->length == 0)) return 0;
  const int n = a->length < b->length ? a->length : b->length;
  for (int i = 0; i < n; ++i) {
    // Compares plain unit values, with no regard to language or case: "Z" (90) comes before "a"
    // (97), with a difference of -7.
    const int difference = int(a->data[i]) - int(b->data[i]);
    if (difference != 0) return difference;
    // A zero at the same place in both ends the comparison as equal; what follows it isn't looked
    // at.
    if (a->data[i] == 0) return 0;
  }
  // One text begins with the other, so the longer is the greater: "abc" against "ab" gives 1.
  if (a->length > n) return 1;
  if (b->length > n) return -1;
  return 0;
}

}  // namespace

bool BString::operator==(const BString& other) const {
  const tagbstring* a = readable();
  const tagbstring* b = other.readable();
  if (!IsValid(a) || !IsValid(b)) {
    Fail(u"BString::Failure in compare (==)\n");
    return false;
  }
  // A shared record settles it without looking at the units.
  if (a == b || (a->length == 0 && b->length == 0)) return true;
  // Lengths are compared first, so memcmp reads the same number of units from both. Embedded zeros
  // count like any other unit.
  return a->length == b->length && std::memcmp(a->data, b->data, static_cast<size_t>(a->length) * sizeof(char16_t)) == 0;
}

bool BString::operator!=(const char16_t* text) const {
  const tagbstring* r = readable();
  // A null text differs from every string, the empty one included.
  if (text == nullptr) {
    Fail(u"BString::Failure in compare (== NULL)\n");
    Fail(u"BString::Failure in compare (==)\n");
    return true;
  }
  if (!IsValid(r)) {
    Fail(u"BString::Failure in compare (==)\n");
    return true;
  }
  for (int i = 0; i < r->length; ++i) {
    // The test for the terminator of text comes first in each round, so a shorter text is never
    // read past its end.
    if (text[i] == 0 || r->data[i] != text[i]) return true;
  }
  // All units of the string matched; they are equal only if text ends here too. For "ab" against
  // "abc" this unit is c, so they differ.
  return text[r->length] != 0;
}

bool BString::operator<(const BString& other) const {
  const tagbstring* a = readable();
  const tagbstring* b = other.readable();
  if (!IsValid(a) || !IsValid(b)) Fail(u"BString::Failure in compare (<)\n");
  return OrdinalCompare(a, b) < 0;
}

// Three answers: 1 for equal, 0 for different, -1 when a record is malformed. Compare the result
// with 1, since -1 counts as true in a condition.
int BString::caselessEqual(const BString& other) const {
  const tagbstring* a = readable();
  const tagbstring* b = other.readable();
  if (!IsValid(a) || !IsValid(b)) {
    Fail(u"BString::BString::caselessEqual Unable to compare\n");
    return -1;
  }
  if (a->length != b->length) return 0;
  for (int i = 0; i < a->length; ++i) {
    const char16_t x = a->data[i];
    const char16_t y = b->data[i];
    if (x != y && platform::ToLower(x) != platform::ToLower(y)) return 0;
  }
  return 1;
}

// ---- searching ----------------------------------------------------------------------------------

int BString::findString(const char16_t* text, int start) const {
  const tagbstring* r = readable();
  if (text == nullptr) return -1;
  // The text is wrapped without being copied; the record lives only for this search.
  const tagbstring other = Borrowed(text, static_cast<int>(platform::Length(text)));
  return tagbstring_find(r, start, &other);
}

int BString::findChar(char16_t unit, int start) const {
  const tagbstring* r = readable();
  if (!IsValid(r) || start < 0) return -1;
  for (int i = start; i < r->length; ++i) {
    if (r->data[i] == unit) return i;
  }
  return -1;
}

int BString::findLastBackslash(int start) const {
  const tagbstring* r = readable();
  if (!IsValid(r) || start < 0 || start > r->length) return -1;
  // A start at the end means from the last unit. For an empty string it becomes -1, the loop
  // doesn't run and nothing is found.
  if (start == r->length) start = r->length - 1;
  for (int i = start; i >= 0; --i) {
    if (r->data[i] == u'\\') return i;
  }
  return -1;
}

int BString::findFirstSeparator() const {
  const tagbstring* r = readable();
  if (!IsValid(r)) return -1;
  for (int i = 0; i < r->length; ++i) {
    if (r->data[i] == u'\\' || r->data[i] == u'/') return i;
  }
  return -1;
}

// Gives the index of the first match at or after start, or -1 for no match as well as for a
// malformed record or a start out of range.
int tagbstring_find(const tagbstring* string, int start, const tagbstring* other) {
  return FindIn(string, start, other, false);
}

int tagbstring_findCaseless(const tagbstring* string, int start, const tagbstring* other) {
  return FindIn(string, start, other, true);
}

// Zero means that the prefix is there and -1 that it isn't, so the result can't be used as a bool.
int tagbstring_hasCaselessPrefix(const tagbstring* string, const tagbstring* other) {
  if (!IsValid(string) || !IsValid(other)) return -1;
  // An empty prefix always matches. The same data pointer with enough length matches without a
  // comparison, as for shared records.
  if (other->length == 0 || (string->data == other->data && other->length <= string->length)) return 0;
  if (other->length > string->length) return -1;
  for (int i = 0; i < other->length; ++i) {
    const char16_t a = string->data[i];
    const char16_t b = other->data[i];
    if (a != b && platform::ToLower(a) != platform::ToLower(b)) return -1;
  }
  return 0;
}

// Searches backwards from start, which is included, for a unit that is in the set. A start equal
// to the length means the last unit.
int tagbstring_rfindChars(const tagbstring* string, int start, const tagbstring* set) {
  if (!IsValid(string) || !IsValid(set) || start < 0 || start > string->length) return -1;
  if (start == string->length) start = string->length - 1;
  if (set->length == 0) return -1;
  const CharSet members(set);
  for (int i = start; i >= 0; --i) {
    if (members.Has(string->data[i])) return i;
  }
  return -1;
}

// ---- modifying ----------------------------------------------------------------------------------

bool BString::appendUnits(const char16_t* units, int count) {
  // Needs a record that exists and isn't shared, and units that lie outside it: Grow may free the
  // old buffer before they are copied. Callers see to both.
  tagbstring* r = m_record;
  // Added in 64 bits, so a sum beyond INT_MAX is refused instead of wrapping to a negative size.
  if (static_cast<int64_t>(r->length) + count + 1 > INT_MAX) return false;
  if (Grow(r, r->length + count + 1) != 0) return false;
  std::memcpy(r->data + r->length, units, static_cast<size_t>(count) * sizeof(char16_t));
  r->length += count;
  r->data[r->length] = 0;
  return true;
}

BString& BString::operator+=(const BString& other) {
  // This string's record is settled first. With s += s the second call then returns the same
  // unshared record, not one that has just been left.
  tagbstring* r = writable();
  const tagbstring* o = other.readable();
  if (!IsValid(r) || !IsValid(o)) {
    Fail(u"BString::Failure in concatenate\n");
    return *this;
  }
  // Appending a string to itself would otherwise read from a buffer that growing has already
  // freed, so the units are copied out first.
  const bool inside = Inside(r, o->data);
  const std::u16string copy = inside ? UnitsOf(o) : std::u16string();
  if (!appendUnits(inside ? copy.data() : o->data, o->length)) Fail(u"BString::Failure in concatenate\n");
  return *this;
}

BString& BString::operator+=(const char16_t* text) {
  if (IsWriteProtected(m_record)) Fail(u"BString::Write protection error\n");
  tagbstring* r = writable();
  if (text == nullptr || !IsValid(r)) {
    Fail(u"BString::Failure in concatenate\n");
    return *this;
  }
  const size_t count = platform::Length(text);
  const bool inside = Inside(r, text);
  const std::u16string copy = inside ? std::u16string(text, count) : std::u16string();
  if (count > static_cast<size_t>(INT_MAX) || !appendUnits(inside ? copy.data() : text, static_cast<int>(count)))
    Fail(u"BString::Failure in concatenate\n");
  return *this;
}

BString& BString::operator+=(char16_t unit) {
  tagbstring* r = writable();
  // Two more units: the new one and the terminator. The limit on the length keeps that sum within
  // an int.
  if (!IsValid(r) || r->length > INT_MAX - 2 || Grow(r, r->length + 2) != 0) {
    Fail(u"BString::Failure in concatenate\n");
    return *this;
  }
  r->data[r->length++] = unit;
  r->data[r->length] = 0;
  return *this;
}

BString BString::operator+(const BString& other) const {
  // The copy shares the record until the append below makes it unique, so this string is never
  // changed.
  BString result(*this);
  result += other;
  return result;
}

BString BString::operator+(const char16_t* text) const {
  BString result(*this);
  if (text == nullptr) {
    Fail(u"BString::Failure in + (char *) operator, NULL\n");
    return result;
  }
  result += text;
  return result;
}

// With a null text the left side is an empty string, and the result is equal to the string on the
// right.
BString operator+(const char16_t* text, const BString& string) {
  BString result(text);
  result += string;
  return result;
}

void BString::format(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  formatv(format, args);
  va_end(args);
}

void BString::formatv(const char16_t* format, va_list args) {
  makeUnique();
  if (IsWriteProtected(m_record)) Fail(u"BString::Write protection error\n");
  if (format == nullptr) {
    *this = u"<NULL>";
    Fail(u"BString::BString::formatv (NULL, ...) is erroneous.\n");
    return;
  }
  // A working record, doubled until the text fits with room to spare.
  tagbstring work{0, 0, nullptr, 0};
  // The first guess is twice the length of the format, but at least 16: "%s" starts at 16, a
  // format of 30 units at 60.
  int64_t n = static_cast<int64_t>(platform::Length(format)) * 2;
  if (n < 16) n = 16;
  for (;;) {
    if (n + 2 > INT_MAX || Grow(&work, static_cast<int>(n) + 2) != 0) break;
    // Each try uses up an argument list, so every round formats from a fresh copy of it.
    va_list copy;
    va_copy(copy, args);
    // Formatting goes into the working record, so an argument may point into this string's current
    // text, which stays in place until the result is assigned.
    const int written = platform::FormatV(work.data, static_cast<size_t>(n) + 1, format, copy);
    va_end(copy);
    // Ends the buffer in any case, so the length measured next can't run past it.
    work.data[n] = 0;
    work.length = static_cast<int>(platform::Length(work.data));
    // Only a text shorter than n is known to be complete; one of exactly n units may have been cut
    // off.
    if (work.length < n) {
      *this = work;
      fast_free(work.data);
      return;
    }
    // Uses the size the formatter reports, or doubles. For 20 units at n = 16, a reported 20 gives
    // n = 20, which has no room to spare, and then 40; without a report, 32 is enough.
    n = written > n ? written : 2 * n;
  }
  fast_free(work.data);
  *this = u"<NULL>";
}

void BString::remove(int position, int count) {
  tagbstring* r = writable();
  int64_t length = count;
  // The part of the range before the start is taken off the count: remove(-2, 5) removes the first
  // 3 units.
  if (position < 0) {
    length += position;
    position = 0;
  }
  if (length < 0 || !IsValid(r) || r->capacity <= 0) {
    Fail(u"BString::Failure in remove\n");
    return;
  }
  if (length == 0 || position >= r->length) return;
  // The range reaches the end, so cutting the length is enough and no units move.
  if (position + length >= r->length) {
    r->length = position;
  } else {
    const int n = static_cast<int>(length);
    // Source and target may overlap, hence memmove. For "abcdef" and remove(1, 2) the 3 units from
    // index 3 move to index 1, giving "adef".
    std::memmove(r->data + position, r->data + position + n, static_cast<size_t>(r->length - position - n) * sizeof(char16_t));
    r->length -= n;
  }
  r->data[r->length] = 0;
}

void BString::insertchrs(int position) {
  tagbstring* r = writable();
  if (position < 0 || !IsValid(r) || position >= INT_MAX - 2) {
    Fail(u"BString::Failure in insertchrs\n");
    return;
  }
  if (position >= r->length) {
    // Pads with '/' from the old end up to and including the position.
    const int oldLength = r->length;
    // Room for the units up to and including the position, and the terminator. With "ab" and
    // position 4 the loop fills indexes 2 to 4, giving "ab///" of length 5.
    if (Grow(r, position + 2) != 0) {
      Fail(u"BString::Failure in insertchrs\n");
      return;
    }
    for (int i = oldLength; i <= position; ++i) r->data[i] = u'/';
    r->length = position + 1;
  } else {
    if (Grow(r, r->length + 2) != 0) {
      Fail(u"BString::Failure in insertchrs\n");
      return;
    }
    // Moves the tail up by one, last units included, to free the place for the slash.
    std::memmove(r->data + position + 1, r->data + position, static_cast<size_t>(r->length - position) * sizeof(char16_t));
    r->data[position] = u'/';
    ++r->length;
  }
  r->data[r->length] = 0;
}

// Works on the bare record, so the caller must have made it unique, as BString::insert does
// through writable. Returns 0, or -1 with the text unchanged.
int tagbstring_insert(tagbstring* string, int position, const tagbstring* other) {
  if (position < 0 || !IsValid(string) || !IsValid(other)) return -1;
  const std::u16string units = UnitsOf(other);  // other may lie inside string
  const int oldLength = string->length;
  // A position beyond the end counts as length too, since the gap is filled with spaces: inserting
  // "x" at 4 into "ab" gives a length of 5.
  const int64_t newLength = static_cast<int64_t>(position > oldLength ? position : oldLength) + units.size();
  if (newLength + 1 > INT_MAX || Grow(string, static_cast<int>(newLength) + 1) != 0) return -1;
  const int count = static_cast<int>(units.size());
  if (position > oldLength) {
    for (int i = oldLength; i < position; ++i) string->data[i] = u' ';
    std::memcpy(string->data + position, units.data(), static_cast<size_t>(count) * sizeof(char16_t));
    string->length = position + count;
  } else {
    // The tail moves before the new units go in, or they would overwrite it: "XY" at 1 in "abcd"
    // first moves 3 units to index 3, giving "aXYbcd".
    std::memmove(string->data + position + count, string->data + position,
                 static_cast<size_t>(oldLength - position) * sizeof(char16_t));
    std::memcpy(string->data + position, units.data(), static_cast<size_t>(count) * sizeof(char16_t));
    string->length = oldLength + count;
  }
  string->data[string->length] = 0;
  return 0;
}

int tagbstring_replace(tagbstring* string, int position, int count, const tagbstring* other) {
  if (position < 0 || count < 0 || !IsValid(string) || !IsValid(other)) return -1;
  const std::u16string units = UnitsOf(other);  // other may lie inside string
  const int n = static_cast<int>(units.size());
  const int oldLength = string->length;
  // The replaced range reaches or passes the end, so no tail is left to keep: "abcdef" with
  // position 4, count 9 and "XYZ" becomes "abcdXYZ". The sum is 64-bit because both numbers may be
  // large.
  if (static_cast<int64_t>(position) + count >= oldLength) {
    // Overwrites from the position; a gap beyond the end becomes spaces.
    const int64_t newLength = static_cast<int64_t>(position) + n;
    if (newLength + 1 > INT_MAX || Grow(string, static_cast<int>(newLength) + 1) != 0) return -1;
    for (int i = oldLength; i < position; ++i) string->data[i] = u' ';
    std::memcpy(string->data + position, units.data(), static_cast<size_t>(n) * sizeof(char16_t));
    string->length = static_cast<int>(newLength);
  } else {
    // For "abcdef" with position 1, count 2 and "XYZ" this is 6 - 2 + 3 = 7. The tail "def" moves
    // from index 3 to 4, giving "aXYZdef".
    const int64_t newLength = static_cast<int64_t>(oldLength) - count + n;
    if (newLength + 1 > INT_MAX || Grow(string, static_cast<int>(newLength) + 1) != 0) return -1;
    std::memmove(string->data + position + n, string->data + position + count,
                 static_cast<size_t>(oldLength - position - count) * sizeof(char16_t));
    std::memcpy(string->data + position, units.data(), static_cast<size_t>(n) * sizeof(char16_t));
    string->length = static_cast<int>(newLength);
  }
  string->data[string->length] = 0;
  return 0;
}

void BString::insert(int position, const BString& other) {
  // Made unique before other is read, so that inserting a string into itself works on its new
  // record.
  tagbstring* r = writable();
  if (tagbstring_insert(r, position, other.readable()) != 0) Fail(u"BString::Failure in insert\n");
}

void BString::replace(int position, int count, const BString& other) {
  tagbstring* r = writable();
  if (tagbstring_replace(r, position, count, other.readable()) != 0) Fail(u"BString::Failure in replace\n");
}

void BString::trimLeftChars(const BString& set) {
  tagbstring* r = writable();
  const tagbstring* s = set.readable();
  if (!IsValid(r) || !IsValid(s)) return;
  int i = 0;
  if (s->length == 0) {
    // An empty set takes away the whole text; trimRightChars does the same by leaving its end at
    // 0.
    i = r->length;
  } else {
    const CharSet members(s);
    while (i < r->length && members.Has(r->data[i])) ++i;
  }
  remove(0, i);
}

void BString::trimRightChars(const BString& set) {
  tagbstring* r = writable();
  const tagbstring* s = set.readable();
  if (!IsValid(r) || !IsValid(s)) return;
  int end = 0;
  if (s->length > 0) {
    const CharSet members(s);
    // Walks back from the end to the last unit that isn't in the set. The text only gets shorter,
    // so no room has to be made.
    end = r->length;
    while (end > 0 && members.Has(r->data[end - 1])) --end;
  }
  r->length = end;
  r->data[end] = 0;
}

void BString::toupper() {
  tagbstring* r = writable();
  if (!IsValid(r)) {
    Fail(u"BString::Failure in toupper\n");
    return;
  }
  // Each unit is mapped by itself, so the length never changes.
  for (int i = 0; i < r->length; ++i) r->data[i] = platform::ToUpper(r->data[i]);
}

void BString::tolower() {
  tagbstring* r = writable();
  if (!IsValid(r)) {
    Fail(u"BString::Failure in tolower\n");
    return;
  }
  for (int i = 0; i < r->length; ++i) r->data[i] = platform::ToLower(r->data[i]);
}

// ---- new strings --------------------------------------------------------------------------------

BString BString::substring(int position, int count) const {
  const tagbstring* r = readable();
  int64_t n = count;
  int64_t start = position;
  // As in remove, units before the start use up the count: substring(-2, 5) gives the first 3
  // units.
  if (start < 0) {
    n += start;
    start = 0;
  }
  if (!IsValid(r) || start >= r->length || n <= 0) return BString(u"");
  // A count that runs past the end is cut to what is left. The result is a copy with its own
  // record, not a share of this one.
  if (start + n > r->length) n = r->length - start;
  return BString(r->data + start, static_cast<int>(n));
}

// A negative position gives the whole string: with length 6 and -2 the count is 8, which substring
// reduces to 6. A position past the end gives an empty string.
BString BString::substringFrom(int position) const { return substring(position, length() - position); }

int SplitOnAmpersand(const BString& string, std::vector<BString>& pieces) {
  const int length = string.length();
  const char16_t* text = string.CStr();
  int start = 0;
  // Runs one step past the last unit so that the final piece is added as well. "a&&b" gives "a",
  // an empty piece and "b"; an empty string gives one empty piece.
  for (int i = 0; i <= length; ++i) {
    if (i == length || text[i] == u'&') {
      pieces.emplace_back(text + start, i - start);
      start = i + 1;
    }
  }
  // Counts all the pieces in the vector, including those it held before the call.
  return static_cast<int>(pieces.size());
}

}  // namespace Bstrlib
