// patterns.cpp - string.find, match, gmatch and gsub over a matcher that counts its steps (in the
// state's count of native steps, which looks at the clock of the call it runs in every so many),
// and whose depth is bounded before it runs. The
// matcher follows Lua 5.1's pattern rules to the letter (classes by the C library's character
// classes, a pattern ending at its first NUL, the subject's terminating NUL seen by "%f" and
// "%b"), so every pattern matches as with the stock functions.
#include "patterns.h"

#include <cctype>
#include <cstring>

#include "StateData.h"

namespace luart::detail {
namespace {

constexpr int kMaxCaptures = 32;  // LUA_MAXCAPTURES
constexpr ptrdiff_t kUnfinished = -1;
constexpr ptrdiff_t kPosition = -2;
constexpr char kSpecials[] = "^$*+?.([%-";

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// Where the character class that starts at `p` ends; null when it is malformed.
const char* ClassEnd(const char* p, const char* end) {
  switch (*p++) {
    case '%':
      return p < end ? p + 1 : nullptr;
    case '[':
      if (p < end && *p == '^') ++p;
      do {  // a ']' right after '[' (or '[^') belongs to the set
        if (p >= end) return nullptr;
        if (*p++ == '%' && p < end) ++p;
      } while (p >= end || *p != ']');
      return p + 1;
    default:
      return p;
  }
}

// How deep the matcher recurses for the pattern: once for each single-character item followed by
// '?', '*', '+' or '-', and once for each '(' and ')'. The other items (plain characters, "%b",
// "%f", back references, the anchors) continue in a loop. The pattern ends at its first NUL, as
// the matcher reads it.
size_t PatternDepth(const char* p) {
  const char* end = p + std::strlen(p);
  size_t depth = 0;
  if (p < end && *p == '^') ++p;
  while (p < end) {
    switch (*p) {
      case '(':
      case ')':
        ++depth;
        ++p;
        continue;
      case '$':
        if (p + 1 == end) return depth;
        break;
      case '%':
        if (p + 1 < end && p[1] == 'b') {
          p += 4;
          continue;
        }
        if (p + 1 < end && p[1] == 'f') {
          p += 2;
          if (p >= end || *p != '[' || !(p = ClassEnd(p, end))) return depth;
          continue;
        }
        if (p + 1 < end && p[1] >= '0' && p[1] <= '9') {
          p += 2;
          continue;
        }
        break;
    }
    const char* classEnd = ClassEnd(p, end);
    if (!classEnd) return depth;
    if (classEnd < end && std::strchr("?*+-", *classEnd)) {
      ++depth;
      p = classEnd + 1;
    } else {
      p = classEnd;
    }
  }
  return depth;
}

bool MatchClass(int c, int cl) {
  bool result;
  switch (std::tolower(cl)) {
    case 'a': result = std::isalpha(c); break;
    case 'c': result = std::iscntrl(c); break;
    case 'd': result = std::isdigit(c); break;
    case 'l': result = std::islower(c); break;
    case 'p': result = std::ispunct(c); break;
    case 's': result = std::isspace(c); break;
    case 'u': result = std::isupper(c); break;
    case 'w': result = std::isalnum(c); break;
    case 'x': result = std::isxdigit(c); break;
    case 'z': result = c == 0; break;
    default: return cl == c;
  }
  return std::islower(cl) ? result : !result;
}

// Whether `c` is in the set from `p` ('[') to `last` (its ']').
bool MatchBracketClass(int c, const char* p, const char* last) {
  bool in = true;
  if (p[1] == '^') {
    in = false;
    ++p;
  }
  while (++p < last) {
    if (*p == '%') {
      ++p;
      if (MatchClass(c, Byte(*p))) return in;
    } else if (p[1] == '-' && p + 2 < last) {
      p += 2;
      if (Byte(p[-2]) <= c && c <= Byte(*p)) return in;
    } else if (Byte(*p) == c) {
      return in;
    }
  }
  return !in;
}

bool SingleMatch(int c, const char* p, const char* end) {
  switch (*p) {
    case '.': return true;
    case '%': return MatchClass(c, Byte(p[1]));
    case '[': return MatchBracketClass(c, p, end - 1);
    default: return Byte(*p) == c;
  }
}

// One call of a pattern function over one subject: the captures of the match tried last, and the
// steps left.
class Matcher {
 public:
  Matcher(lua_State* L, const char* subject, size_t length, const char* pattern)
      : m_L(L), m_data(DataOf(L)), m_begin(subject), m_end(subject + length), m_patternEnd(pattern + std::strlen(pattern)),
        m_steps(kPatternSteps + kPatternStepsPerByte * length) {
    if (PatternDepth(pattern) > kMaxPatternDepth) luaL_error(L, "pattern too complex");
  }

  const char* End() const { return m_end; }

  // The end of a match of the pattern `p` at `s`, or null.
  const char* MatchAt(const char* s, const char* p) {
    m_level = 0;
    return Match(s, p);
  }

  // Pushes capture `i` of the last match (s to e: the whole match, when the pattern has none).
  void PushCapture(int i, const char* s, const char* e) {
    if (i >= m_level) {
      if (i != 0) luaL_error(m_L, "invalid capture index");
      lua_pushlstring(m_L, s, static_cast<size_t>(e - s));
      return;
    }
    const ptrdiff_t length = m_captures[i].length;
    if (length == kUnfinished) luaL_error(m_L, "unfinished capture");
    if (length == kPosition)
      lua_pushinteger(m_L, m_captures[i].start - m_begin + 1);
    else
      lua_pushlstring(m_L, m_captures[i].start, static_cast<size_t>(length));
  }

  // Pushes every capture (the whole match s to e when there is none and s is given); their count.
  int PushCaptures(const char* s, const char* e) {
    const int count = m_level == 0 && s ? 1 : m_level;
    luaL_checkstack(m_L, count, "too many captures");
    for (int i = 0; i < count; ++i) PushCapture(i, s, e);
    return count;
  }

 private:
  struct Capture {
    const char* start;
    ptrdiff_t length;  // or kUnfinished, kPosition
  };

  void Step() {
    if (--m_steps == 0) luaL_error(m_L, "pattern too complex");
    CountSteps(m_L, m_data, 1);
  }

  const char* ItemEnd(const char* p) {
    if (const char* end = ClassEnd(p, m_patternEnd)) return end;
    luaL_error(m_L, *p == '%' ? "malformed pattern (ends with '%%')" : "malformed pattern (missing ']')");
    return nullptr;
  }

  const char* Match(const char* s, const char* p) {
    for (;;) {
      Step();
      switch (*p) {
        case '(':
          return p[1] == ')' ? StartCapture(s, p + 2, kPosition) : StartCapture(s, p + 1, kUnfinished);
        case ')':
          return EndCapture(s, p + 1);
        case '\0':
          return s;
        case '$':
          if (p[1] == '\0') return s == m_end ? s : nullptr;
          break;
        case '%':
          if (p[1] == 'b') {
            s = MatchBalance(s, p + 2);
            if (!s) return nullptr;
            p += 4;
            continue;
          }
          if (p[1] == 'f') {
            p += 2;
            if (*p != '[') luaL_error(m_L, "missing '[' after '%%f' in pattern");
            const char* end = ItemEnd(p);
            const char previous = s == m_begin ? '\0' : s[-1];
            if (MatchBracketClass(Byte(previous), p, end - 1) || !MatchBracketClass(Byte(*s), p, end - 1))
              return nullptr;
            p = end;
            continue;
          }
          if (std::isdigit(Byte(p[1]))) {
            s = MatchCapture(s, Byte(p[1]));
            if (!s) return nullptr;
            p += 2;
            continue;
          }
          break;
      }
      // A single-character item, maybe quantified.
      const char* end = ItemEnd(p);
      const bool matched = s < m_end && SingleMatch(Byte(*s), p, end);
      switch (*end) {
        case '?':
          if (matched)
            if (const char* result = Match(s + 1, end + 1)) return result;
          p = end + 1;
          continue;
        case '*':
          return MaxExpand(s, p, end);
        case '+':
          return matched ? MaxExpand(s + 1, p, end) : nullptr;
        case '-':
          return MinExpand(s, p, end);
        default:
          if (!matched) return nullptr;
          ++s;
          p = end;
      }
    }
  }

  const char* MaxExpand(const char* s, const char* p, const char* end) {
    ptrdiff_t i = 0;
    for (; s + i < m_end && SingleMatch(Byte(s[i]), p, end); ++i) Step();
    for (; i >= 0; --i)
      if (const char* result = Match(s + i, end + 1)) return result;
    return nullptr;
  }

  const char* MinExpand(const char* s, const char* p, const char* end) {
    for (;;) {
      if (const char* result = Match(s, end + 1)) return result;
      if (s < m_end && SingleMatch(Byte(*s), p, end))
        ++s;
      else
        return nullptr;
    }
  }

  const char* MatchBalance(const char* s, const char* p) {
    if (*p == '\0' || p[1] == '\0') luaL_error(m_L, "unbalanced pattern");
    if (*s != *p) return nullptr;
    const char open = *p;
    const char close = p[1];
    int depth = 1;
    while (++s < m_end) {
      Step();
      if (*s == close) {
        if (--depth == 0) return s + 1;
      } else if (*s == open) {
        ++depth;
      }
    }
    return nullptr;
  }

  const char* StartCapture(const char* s, const char* p, ptrdiff_t what) {
    if (m_level >= kMaxCaptures) luaL_error(m_L, "too many captures");
    m_captures[m_level] = Capture{s, what};
    ++m_level;
    const char* result = Match(s, p);
    if (!result) --m_level;
    return result;
  }

  const char* EndCapture(const char* s, const char* p) {
    const int open = OpenCapture();
    m_captures[open].length = s - m_captures[open].start;
    const char* result = Match(s, p);
    if (!result) m_captures[open].length = kUnfinished;
    return result;
  }

  const char* MatchCapture(const char* s, int digit) {
    const int i = digit - '1';
    if (i < 0 || i >= m_level || m_captures[i].length == kUnfinished) luaL_error(m_L, "invalid capture index");
    const auto length = static_cast<size_t>(m_captures[i].length);
    if (static_cast<size_t>(m_end - s) >= length && std::memcmp(m_captures[i].start, s, length) == 0)
      return s + length;
    return nullptr;
  }

  int OpenCapture() {
    for (int level = m_level - 1; level >= 0; --level)
      if (m_captures[level].length == kUnfinished) return level;
    return luaL_error(m_L, "invalid pattern capture");
  }

  lua_State* m_L;
  StateData* m_data;
  const char* m_begin;
  const char* m_end;
  const char* m_patternEnd;
  uint64_t m_steps;
  int m_level = 0;
  Capture m_captures[kMaxCaptures];
};

// A position argument as Lua 5.1 reads it: from the end when negative, 0 at least.
ptrdiff_t Position(lua_Integer position, size_t length) {
  if (position < 0) position += static_cast<lua_Integer>(length) + 1;
  return position >= 0 ? static_cast<ptrdiff_t>(position) : 0;
}

// string.find (find) and string.match: (subject, pattern [, init [, plain]]).
int FindOrMatch(lua_State* L, bool find) {
  size_t length = 0;
  size_t patternLength = 0;
  const char* s = luaL_checklstring(L, 1, &length);
  const char* p = luaL_checklstring(L, 2, &patternLength);
  ptrdiff_t init = Position(luaL_optinteger(L, 3, 1), length) - 1;
  if (init < 0)
    init = 0;
  else if (static_cast<size_t>(init) > length)
    init = static_cast<ptrdiff_t>(length);
  if (find && (lua_toboolean(L, 4) || !std::strpbrk(p, kSpecials))) {
    // A search in linear time (two-way), whatever the text repeats.
    CountSteps(L, DataOf(L), ByteSteps(length - static_cast<size_t>(init) + patternLength));
    if (const void* at = memmem(s + init, length - static_cast<size_t>(init), p, patternLength)) {
      const ptrdiff_t offset = static_cast<const char*>(at) - s;
      lua_pushinteger(L, static_cast<lua_Integer>(offset + 1));
      lua_pushinteger(L, static_cast<lua_Integer>(offset) + static_cast<lua_Integer>(patternLength));
      return 2;
    }
    lua_pushnil(L);
    return 1;
  }
  Matcher matcher(L, s, length, p);
  const bool anchored = *p == '^';
  if (anchored) ++p;
  const char* start = s + init;
  do {
    if (const char* end = matcher.MatchAt(start, p)) {
      if (!find) return matcher.PushCaptures(start, end);
      lua_pushinteger(L, start - s + 1);
      lua_pushinteger(L, end - s);
      return matcher.PushCaptures(nullptr, nullptr) + 2;
    }
  } while (start++ < matcher.End() && !anchored);
  lua_pushnil(L);
  return 1;
}

int Find(lua_State* L) { return FindOrMatch(L, true); }
int Match(lua_State* L) { return FindOrMatch(L, false); }

// The iterator of gmatch: upvalues subject, pattern and where the next match is looked for.
int NextMatch(lua_State* L) {
  size_t length = 0;
  const char* s = lua_tolstring(L, lua_upvalueindex(1), &length);
  const char* p = lua_tostring(L, lua_upvalueindex(2));
  Matcher matcher(L, s, length, p);
  for (const char* start = s + static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(3))); start <= matcher.End();
       ++start) {
    if (const char* end = matcher.MatchAt(start, p)) {
      lua_Integer next = end - s;
      if (end == start) ++next;  // an empty match: on by one at least
      lua_pushinteger(L, next);
      lua_replace(L, lua_upvalueindex(3));
      return matcher.PushCaptures(start, end);
    }
  }
  return 0;
}

// string.gmatch (subject, pattern): the iterator over the matches.
int GMatch(lua_State* L) {
  luaL_checkstring(L, 1);
  luaL_checkstring(L, 2);
  lua_settop(L, 2);
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, NextMatch, 3);
  return 1;
}

// Adds the replacement string (argument 3) for the match s to e, its "%0" to "%9" replaced.
void AddString(Matcher& matcher, luaL_Buffer* buffer, lua_State* L, const char* s, const char* e) {
  size_t length = 0;
  const char* replacement = lua_tolstring(L, 3, &length);
  CountSteps(L, DataOf(L), ByteSteps(length));
  for (size_t i = 0; i < length; ++i) {
    if (replacement[i] != '%') {
      luaL_addchar(buffer, replacement[i]);
      continue;
    }
    ++i;  // a '%' at the very end takes the string's terminating NUL, as Lua 5.1 does
    if (!std::isdigit(Byte(replacement[i]))) {
      luaL_addchar(buffer, replacement[i]);
    } else if (replacement[i] == '0') {
      CountSteps(L, DataOf(L), ByteSteps(static_cast<size_t>(e - s)));
      luaL_addlstring(buffer, s, static_cast<size_t>(e - s));
    } else {
      CountSteps(L, DataOf(L), ByteSteps(static_cast<size_t>(e - s)));  // a capture is inside the match
      matcher.PushCapture(replacement[i] - '1', s, e);
      luaL_addvalue(buffer);
    }
  }
}

// Adds what replaces the match s to e: the string, the function's result or the table's value
// (nil or false keeps the match).
void AddReplacement(Matcher& matcher, luaL_Buffer* buffer, lua_State* L, const char* s, const char* e) {
  switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
      AddString(matcher, buffer, L, s, e);
      return;
    case LUA_TFUNCTION: {
      lua_pushvalue(L, 3);
      const int count = matcher.PushCaptures(s, e);
      lua_call(L, count, 1);
      break;
    }
    case LUA_TTABLE:
      matcher.PushCapture(0, s, e);
      lua_gettable(L, 3);
      break;
  }
  if (!lua_toboolean(L, -1)) {
    lua_pop(L, 1);
    lua_pushlstring(L, s, static_cast<size_t>(e - s));
  } else if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  }
  luaL_addvalue(buffer);
}

// string.gsub (subject, pattern, replacement [, most]): the new string and the count of matches
// replaced.
int GSub(lua_State* L) {
  size_t length = 0;
  const char* s = luaL_checklstring(L, 1, &length);
  const char* p = luaL_checkstring(L, 2);
  const int type = lua_type(L, 3);
  const int most = luaL_optint(L, 4, static_cast<int>(length + 1));
  luaL_argcheck(L, type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE, 3,
                "string/function/table expected");
  Matcher matcher(L, s, length, p);
  const bool anchored = *p == '^';
  if (anchored) ++p;
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  int count = 0;
  while (count < most) {
    const char* end = matcher.MatchAt(s, p);
    if (end) {
      ++count;
      AddReplacement(matcher, &buffer, L, s, end);
    }
    if (end && end > s)
      s = end;
    else if (s < matcher.End())
      luaL_addchar(&buffer, *s++);
    else
      break;
    if (anchored) break;
  }
  luaL_addlstring(&buffer, s, static_cast<size_t>(matcher.End() - s));
  luaL_pushresult(&buffer);
  lua_pushinteger(L, count);
  return 2;
}

}  // namespace

void OpenPatternFunctions(lua_State* L) {
  const int table = lua_gettop(L);
  struct {
    const char* name;
    lua_CFunction function;
    lua_CFunction stock;
  } functions[] = {{"find", Find, nullptr}, {"match", Match, nullptr}, {"gmatch", GMatch, nullptr}, {"gsub", GSub, nullptr}};
  for (auto& f : functions) {
    lua_getfield(L, table, f.name);
    f.stock = lua_tocfunction(L, -1);
    lua_pop(L, 1);
  }
  // Every name of a stock pattern function; assigning fields that exist does not upset the walk.
  lua_pushnil(L);
  while (lua_next(L, table)) {
    const lua_CFunction value = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    for (const auto& f : functions) {
      if (!value || value != f.stock) continue;
      lua_pushvalue(L, -1);
      lua_pushcfunction(L, f.function);
      lua_rawset(L, table);
    }
  }
}

}  // namespace luart::detail
