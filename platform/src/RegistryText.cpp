// RegistryText.cpp - reads and writes the registry file's REGEDIT4 text.
#include "RegistryText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/registry.h"
#include "platform/text.h"

namespace platform::registry {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr size_t kLineWidth = 78;  // hex lines are wrapped before this column

struct RootAlias {
  std::u16string_view name;
  int root;
};
constexpr RootAlias kRootAliases[] = {
    {u"HKEY_CLASSES_ROOT", 0}, {u"HKCR", 0}, {u"HKEY_CURRENT_USER", 1}, {u"HKCU", 1},
    {u"HKEY_LOCAL_MACHINE", 2}, {u"HKLM", 2}, {u"HKEY_USERS", 3},       {u"HKU", 3},
};

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// The line of `text` that begins at `*next`, without its end (LF, CR LF or a lone CR); `*next` moves
// past the end. False at the end of the text.
bool TakeLine(std::string_view text, size_t* next, std::string_view* line) {
  if (*next >= text.size()) return false;
  const size_t end = std::min(text.find_first_of("\r\n", *next), text.size());
  *line = text.substr(*next, end - *next);
  *next = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  return true;
}

bool IsTextType(uint32_t type) { return type == kString || type == kExpandString || type == kMultiString; }

// A lone surrogate as WTF-8 writes it: ED, then the unit's low twelve bits in two continuation bytes.
bool IsSurrogateText(std::string_view text, size_t at) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  return at + 2 < text.size() && byte(at) == 0xED && byte(at + 1) >= 0xA0 && byte(at + 1) <= 0xBF &&
         (byte(at + 2) & 0xC0) == 0x80;
}

// UTF-16 units as UTF-8, each unit that is half of no pair as its three bytes.
std::string UnitsToText(std::u16string_view units) {
  std::string text;
  size_t start = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    if (c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    text += Utf16ToUtf8(units.substr(start, i - start));
    text += static_cast<char>(0xED);
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
    start = i + 1;
  }
  return text + Utf16ToUtf8(units.substr(start));
}

// The reverse of UnitsToText; any other text as Utf8ToUtf16 reads it.
std::u16string TextToUnits(std::string_view text) {
  std::u16string units;
  size_t start = 0;
  for (size_t i = 0; i < text.size();) {
    if (!IsSurrogateText(text, i)) {
      ++i;
      continue;
    }
    units += Utf8ToUtf16(text.substr(start, i - start));
    units += static_cast<char16_t>(0xD000 | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F));
    i += 3;
    start = i;
  }
  return units + Utf8ToUtf16(text.substr(start));
}

// The units of a text read from the file; nothing when its bytes would not come back the same from
// them (bytes that are not UTF-8, such as Latin-1 text), so that such a text is kept as it is.
std::optional<std::u16string> ReadUnits(std::string_view text) {
  std::u16string units = TextToUnits(text);
  if (UnitsToText(units) != text) return std::nullopt;
  return units;
}

std::vector<uint8_t> UnitsToBytes(std::u16string_view units) {
  std::vector<uint8_t> bytes(units.size() * sizeof(char16_t));
  if (!units.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
  return bytes;
}

std::u16string BytesToUnits(const std::vector<uint8_t>& bytes) {
  std::u16string units(bytes.size() / sizeof(char16_t), u'\0');
  if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * sizeof(char16_t));
  return units;
}

// A quoted text at the start of `s`, with \\ and \" undone; `s` is left after the closing quote.
std::optional<std::string> ReadQuoted(std::string_view& s) {
  std::string text;
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return text;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) c = s[++i];
    text += c;
  }
  return std::nullopt;
}

std::string Quote(std::u16string_view text) {
  std::string quoted = "\"";
  for (char c : UnitsToText(text)) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<uint32_t> ReadHexNumber(std::string_view s) {
  if (s.empty() || s.size() > 8) return std::nullopt;
  uint32_t number = 0;
  for (const char c : s) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    number = number << 4 | static_cast<uint32_t>(digit);
  }
  return number;
}

// "01,ab, ff" -> bytes; nothing when a piece is not one or two hex digits.
std::optional<std::vector<uint8_t>> ReadHexBytes(std::string_view s) {
  std::vector<uint8_t> bytes;
  if (Trim(s).empty()) return bytes;
  while (true) {
    const size_t comma = s.find(',');
    const std::string_view piece = Trim(s.substr(0, comma));
    const auto byte = ReadHexNumber(piece);
    if (!byte || piece.size() > 2) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(*byte));
    if (comma == std::string_view::npos) return bytes;
    s.remove_prefix(comma + 1);
  }
}

// The data of a value from the text after '=', or nothing, with `*why`, when it cannot be read.
std::optional<RegistryValue> ReadData(std::string_view s, const char** why) {
  static constexpr const char* kNotUtf8 = "text that is not UTF-8";
  *why = "unreadable data";
  RegistryValue value;
  if (!s.empty() && s[0] == '"') {
    const auto text = ReadQuoted(s);
    if (!text || !Trim(s).empty()) return std::nullopt;
    auto units = ReadUnits(*text);
    if (!units) {
      *why = kNotUtf8;
      return std::nullopt;
    }
    value.type = kString;
    value.data = UnitsToBytes(*units + u'\0');
    return value;
  }
  if (StartsWithNoCase(s, "dword:")) {
    const auto number = ReadHexNumber(Trim(s.substr(6)));
    if (!number) return std::nullopt;
    value.type = kDword;
    value.data.resize(sizeof(uint32_t));
    std::memcpy(value.data.data(), &*number, sizeof(uint32_t));
    return value;
  }
  const bool raw = StartsWithNoCase(s, "raw(");
  if (!raw && !StartsWithNoCase(s, "hex")) return std::nullopt;
  s.remove_prefix(3);
  value.type = kBinary;
  if (!s.empty() && s[0] == '(') {
    const size_t close = s.find(')');
    const auto type = close == std::string_view::npos ? std::nullopt : ReadHexNumber(s.substr(1, close - 1));
    if (!type) return std::nullopt;
    value.type = *type;
    s.remove_prefix(close + 1);
  }
  if (s.empty() || s[0] != ':') return std::nullopt;
  auto bytes = ReadHexBytes(s.substr(1));
  if (!bytes) return std::nullopt;
  if (!IsTextType(value.type) || raw) {
    value.data = std::move(*bytes);
    return value;
  }
  const auto units = ReadUnits(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!units) {
    *why = kNotUtf8;
    return std::nullopt;
  }
  value.data = UnitsToBytes(*units);
  return value;
}

// Appends "hex(N):" or "hex:" and the bytes, wrapped with trailing backslashes.
void WriteHex(std::string& out, size_t column, const char* prefix, const std::vector<uint8_t>& bytes) {
  out += prefix;
  column += std::strlen(prefix);
  static constexpr char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char piece[3] = {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15], ','};
    const size_t length = i + 1 < bytes.size() ? 3 : 2;
    if (column + length > kLineWidth - 2) {
      out += "\\\n  ";
      column = 2;
    }
    out.append(piece, length);
    column += length;
  }
}

void WriteValue(std::string& out, const std::u16string& name, const RegistryValue& value) {
  const size_t start = out.size();
  out += name.empty() ? std::string("@") : Quote(name);
  out += '=';
  const size_t column = out.size() - start;
  const std::u16string units = BytesToUnits(value.data);
  const bool wholeUnits = value.data.size() % 2 == 0;
  const bool plainString = value.type == kString && wholeUnits && !units.empty() && units.back() == u'\0' &&
                           units.find_first_of(std::u16string_view(u"\0\r\n", 3)) == units.size() - 1;
  char prefix[24];
  if (plainString) {
    out += Quote(std::u16string_view(units).substr(0, units.size() - 1));
  } else if (value.type == kDword && value.data.size() == sizeof(uint32_t)) {
    uint32_t number;
    std::memcpy(&number, value.data.data(), sizeof number);
    std::snprintf(prefix, sizeof prefix, "dword:%08x", number);
    out += prefix;
  } else if (value.type == kBinary) {
    WriteHex(out, column, "hex:", value.data);
  } else if (IsTextType(value.type) && wholeUnits) {
    std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
    const std::string text = UnitsToText(units);
    WriteHex(out, column, prefix, std::vector<uint8_t>(text.begin(), text.end()));
  } else {
    std::snprintf(prefix, sizeof prefix, IsTextType(value.type) ? "raw(%x):" : "hex(%x):", value.type);
    WriteHex(out, column, prefix, value.data);
  }
  out += '\n';
}

// Reads the text line by line into the tree, keeping within the registry's bounds and within what
// the tree may take for a text of its size. The lines it does not take are kept in the tree as they
// were, where they were.
class Reader {
 public:
  Reader(std::string_view text, RegistryTree& tree, std::vector<std::string>& problems)
      : m_text(text), m_tree(tree), m_problems(problems), m_budget(RegistryTree::BytesRead(text.size())) {
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_text.remove_prefix(3);
  }

  void Read() {
    bool first = true;
    std::string_view raw;
    for (size_t start = m_next; NextLine(&raw); start = m_next) {
      const size_t number = m_number;
      const std::string_view line = Trim(raw);
      if (line.empty()) continue;
      bool taken = false;
      if (line[0] == ';') {
        // A comment, kept.
      } else if (first && line == kHeader) {
        taken = true;  // the writer writes its own
      } else {
        if (first) Problem(number, "no REGEDIT4 header");
        if (line.size() > kMaxLine) {
          Problem(number, "longer than " + std::to_string(kMaxLine) + " bytes");
          if (line[0] == '[') {
            EndSection(raw);
          } else {
            SkipContinuation(line);
          }
        } else {
          taken = line[0] == '[' ? Section(number, raw, line) : Value(number, line);
        }
      }
      if (line[0] != ';') first = false;
      if (!taken) KeepFrom(start);
      if (m_tree.Bytes() > m_budget) {
        Problem(number, "the registry read so far takes " + std::to_string(m_tree.Bytes() >> 20) +
                            " MB, more than its file allows; the rest of the file is not read");
        KeepRest();
        return;
      }
    }
    KeepBlock();
  }

 private:
  // The longest line, or value continued over lines, that is read: far longer than any the registry
  // writes (its largest value, a text of kMaxValueData bytes, as hex).
  static constexpr size_t kMaxLine = 8 << 20;

  // The next line, without its end; false at the end of the text.
  bool NextLine(std::string_view* line) {
    if (!TakeLine(m_text, &m_next, line)) return false;
    ++m_number;
    return true;
  }

  // Lines as they were, with an LF after the last one when it has no end or ends in a lone CR, and
  // a blank line after a last line that ends in a backslash (as one the text ended in the middle of
  // a value continued over lines): what the writer puts after them starts a line of its own and
  // continues nothing.
  static std::string EndedLines(std::string_view lines) {
    std::string ended(lines);
    if (ended.empty() || ended.back() != '\n') ended += '\n';
    std::string_view content = lines;  // without the last line's end
    if (!content.empty() && content.back() == '\n') content.remove_suffix(1);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    const std::string_view last = Trim(content.substr(std::min(content.find_last_of("\r\n") + 1, content.size())));
    if (!last.empty() && last.back() == '\\') ended += '\n';
    return ended;
  }

  // Keeps the lines from `start` to the last one read: in the current section when it was read,
  // else with the sections after the last one read. Lines kept one after another in the text are
  // kept as one block, with their ends as they were.
  void KeepFrom(size_t start) {
    if (start != m_keptEnd) KeepBlock();
    if (m_keptStart == std::string_view::npos) m_keptStart = start;
    m_keptEnd = std::min(m_next, m_text.size());
  }

  // Hands the block of lines to keep to the tree.
  void KeepBlock() {
    if (m_keptStart == std::string_view::npos) return;
    m_tree.Keep(m_anchor, m_key != nullptr || !m_sectionBad,
                EndedLines(m_text.substr(m_keptStart, m_keptEnd - m_keptStart)));
    m_keptStart = std::string_view::npos;
  }

  // Keeps what the reader leaves unread at the end, under the header of the section it was in.
  void KeepRest() {
    KeepBlock();
    if (m_next >= m_text.size()) return;
    std::string rest(m_section);
    if (!rest.empty()) rest += '\n';
    m_tree.KeepAtEnd(rest + EndedLines(m_text.substr(m_next)));
  }

  // Passes the lines that continue a value line ending in a backslash.
  void SkipContinuation(std::string_view line) {
    std::string_view next;
    while (!line.empty() && line.back() == '\\' && NextLine(&next)) line = Trim(next);
  }

  void Problem(size_t line, const std::string& what) {
    m_problems.push_back("line " + std::to_string(line) + ": " + what);
  }
  bool Skip(size_t line, const std::string& what) {
    Problem(line, what);
    return false;
  }

  // Ends the current section; `header` is the next one's line.
  void EndSection(std::string_view header) {
    KeepBlock();
    m_key = nullptr;
    m_sectionBad = true;
    m_section = header;
  }

  // Reads a section's header; false when it is not one of a key the registry takes.
  bool Section(size_t line, std::string_view raw, std::string_view text) {
    EndSection(raw);
    if (text.back() != ']') return Skip(line, "unterminated section");
    const std::string_view inner = text.substr(1, text.size() - 2);
    // The names between backslashes (a backslash is one byte in UTF-8 and never part of another
    // character), counted before any is made.
    std::vector<std::string_view> pieces;
    for (size_t start = 0; start <= inner.size() && pieces.size() <= kMaxDepth + 1;) {
      const size_t end = std::min(inner.find('\\', start), inner.size());
      if (end > start) pieces.push_back(inner.substr(start, end - start));
      start = end + 1;
    }
    if (pieces.size() > kMaxDepth + 1)
      return Skip(line, "a key nested more than " + std::to_string(kMaxDepth) + " levels deep");
    const RootAlias* root = nullptr;
    const std::u16string first = pieces.empty() ? std::u16string() : TextToUnits(pieces.front());
    for (const auto& alias : kRootAliases)
      if (EqualsNoCase(first, alias.name)) root = &alias;
    if (!root) return Skip(line, "unknown root in [" + std::string(inner.substr(0, 300)) + "]");
    std::vector<std::u16string> names;
    std::u16string id = RegistryTree::RootId(root->root);
    for (size_t i = 1; i < pieces.size(); ++i) {
      auto name = ReadUnits(pieces[i]);
      if (!name) return Skip(line, "a key name that is not UTF-8 text");
      RegistryTree::AppendToId(id, *name);
      names.push_back(std::move(*name));
    }
    m_key = m_tree.Create(RegistryTree::RootId(root->root), names, nullptr);
    if (!m_key) return Skip(line, "a key name longer than " + std::to_string(kMaxKeyName) + " characters");
    m_sectionBad = false;
    m_anchor = std::move(id);
    return true;
  }

  // Reads a value line (and the lines that continue it); false when it is not taken.
  bool Value(size_t line, std::string_view s) {
    if (m_sectionBad) {
      SkipContinuation(s);
      return false;
    }
    if (!m_key) return Skip(line, "value outside a section");
    std::string name;
    if (s[0] == '@') {
      s.remove_prefix(1);
    } else if (s[0] == '"') {
      auto quoted = ReadQuoted(s);
      if (!quoted) return Skip(line, "unterminated value name");
      name = std::move(*quoted);
    } else {
      return Skip(line, "not a section or a value");
    }
    s = Trim(s);
    if (s.empty() || s[0] != '=') return Skip(line, "no '=' after the value name");
    std::string data(Trim(s.substr(1)));
    // Hex data continue on the next line after a trailing backslash.
    if (StartsWithNoCase(data, "hex") || StartsWithNoCase(data, "raw(")) {
      std::string_view next;
      while (!data.empty() && data.back() == '\\' && NextLine(&next)) {
        data.pop_back();
        if (data.size() > kMaxLine) continue;  // passed over, reported below
        data += Trim(next);
      }
    }
    if (data.size() > kMaxLine) return Skip(line, "a value longer than " + std::to_string(kMaxLine) + " bytes");
    const char* why = nullptr;
    auto value = ReadData(data, &why);
    if (!value) return Skip(line, why);
    const auto units = ReadUnits(name);
    if (!units) return Skip(line, "a value name that is not UTF-8 text");
    if (!RegistryTree::ValueFits(*units, 0))
      return Skip(line, "a value name longer than " + std::to_string(kMaxValueName) + " characters");
    if (!RegistryTree::ValueFits(*units, value->data.size()))
      return Skip(line, "data larger than " + std::to_string(kMaxValueData) + " bytes");
    m_tree.SetValue(*m_key, *units, value->type, std::move(value->data));
    return true;
  }

  std::string_view m_text;
  RegistryTree& m_tree;
  std::vector<std::string>& m_problems;
  const size_t m_budget;     // what the tree may take
  size_t m_next = 0;         // where the next line begins
  size_t m_keptStart = std::string_view::npos;  // the block of lines to keep, if any
  size_t m_keptEnd = 0;
  size_t m_number = 0;       // the number of the line last read
  RegistryKey* m_key = nullptr;  // the current section's key
  bool m_sectionBad = false;     // the current section was reported; its values are skipped
  std::string_view m_section;    // the current section's header line, as it was
  std::u16string m_anchor;       // the id of the last section read ("" before the first)
};

using Piece = std::function<void(std::string_view)>;

// Hands `piece` lines kept as they were (each block of them ends a line, and continues no value
// line into what follows).
void WriteKept(const std::string& lines, const Piece& piece) {
  if (!lines.empty()) piece(lines);
}

// Hands `piece` the sections of a key and its subtree, each in `section`, with the lines kept in
// them and after them; `path` is the key's path as text, `id` its id. A key is written when it has
// values, lines kept in it or no subkeys (a root only when it has values or lines kept): the other
// keys are there as the ancestors of keys written.
void WriteKey(const RegistryTree& tree, std::string& section, std::string& path, std::u16string& id,
              const RegistryKey& key, bool isRoot, const Piece& piece) {
  const RegistryTree::KeptLines* kept = tree.Kept(id);
  const bool keptOwn = kept && !kept->own.empty();
  if (!key.values.empty() || keptOwn || (key.subkeys.empty() && !isRoot)) {
    section = "\n[";
    section += path;
    section += "]\n";
    for (const auto& [name, value] : key.values) WriteValue(section, name, value);
    piece(section);
    if (keptOwn) WriteKept(kept->own, piece);
  }
  if (kept) WriteKept(kept->after, piece);
  for (const auto& [name, subkey] : key.subkeys) {
    const size_t length = path.size();
    const size_t idLength = id.size();
    path += '\\';
    path += UnitsToText(name);
    RegistryTree::AppendToId(id, name);
    WriteKey(tree, section, path, id, subkey, false, piece);
    path.resize(length);
    id.resize(idLength);
  }
}

}  // namespace

void ParseRegistryText(std::string_view text, RegistryTree& tree, std::vector<std::string>& problems) {
  Reader(text, tree, problems).Read();
}

const char* NotRegistryText(std::string_view text) {
  using namespace std::string_view_literals;
  // A mark first, UTF-32's before UTF-16's (its little-endian mark begins with UTF-16's).
  if (text.substr(0, 4) == "\xFF\xFE\0\0"sv) return "it is UTF-32 little-endian text, not REGEDIT4's";
  if (text.substr(0, 4) == "\0\0\xFE\xFF"sv) return "it is UTF-32 big-endian text, not REGEDIT4's";
  if (text.substr(0, 2) == "\xFE\xFF") return "it is UTF-16 big-endian text, not REGEDIT4's";
  if (text.substr(0, 2) == "\xFF\xFE") return "it is UTF-16 little-endian text, not REGEDIT4's";
  // REGEDIT4's own text: its header on the first line that is not blank or a comment (or no such
  // line at all: an empty registry).
  std::string_view body = text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
  std::string_view line;
  for (size_t next = 0; TakeLine(body, &next, &line);) {
    line = Trim(line);
    if (!line.empty() && line[0] != ';') break;
    line = {};
  }
  if (line.empty() || line == kHeader) return nullptr;
  // Without a mark, the zero bytes of the first character tell the size and order of its units.
  const auto zero = [&](size_t i) { return i < text.size() && text[i] == 0; };
  if (text.size() >= 4 && !zero(0) && zero(1) && zero(2) && zero(3)) return "it is UTF-32 little-endian text, not REGEDIT4's";
  if (text.size() >= 4 && zero(0) && zero(1) && zero(2) && !zero(3)) return "it is UTF-32 big-endian text, not REGEDIT4's";
  if (text.size() >= 2 && !zero(0) && zero(1)) return "it is UTF-16 little-endian text, not REGEDIT4's";
  if (text.size() >= 2 && zero(0) && !zero(1)) return "it is UTF-16 big-endian text, not REGEDIT4's";
  return "it has no REGEDIT4 header";
}

void FormatRegistryText(const RegistryTree& tree, const Piece& piece) {
  std::string section(kHeader);
  section += '\n';
  piece(section);
  if (const RegistryTree::KeptLines* head = tree.Kept(u"")) {
    WriteKept(head->own, piece);
    WriteKept(head->after, piece);
  }
  for (int root = 0; root < 4; ++root) {
    std::string path = UnitsToText(RegistryTree::RootName(root));
    std::u16string id = RegistryTree::RootId(root);
    WriteKey(tree, section, path, id, tree.Root(root), true, piece);
  }
  WriteKept(tree.KeptAtEnd(), piece);
}

std::string FormatRegistryText(const RegistryTree& tree) {
  std::string out;
  FormatRegistryText(tree, [&out](std::string_view piece) { out += piece; });
  return out;
}

size_t RegistryTextSize(const RegistryTree& tree) {
  size_t size = 0;
  FormatRegistryText(tree, [&size](std::string_view piece) { size += piece.size(); });
  return size;
}

}  // namespace platform::registry
