// RegistryText.cpp - reads and writes the registry file's REGEDIT4 text.
#include "RegistryText.h"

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

std::optional<uint32_t> ReadHexNumber(std::string_view s) {
  if (s.empty() || s.size() > 8 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
    return std::nullopt;
  return static_cast<uint32_t>(std::stoul(std::string(s), nullptr, 16));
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

// The data of a value from the text after '=', or nothing when it cannot be read.
std::optional<RegistryValue> ReadData(std::string_view s) {
  RegistryValue value;
  if (!s.empty() && s[0] == '"') {
    const auto text = ReadQuoted(s);
    if (!text || !Trim(s).empty()) return std::nullopt;
    value.type = kString;
    value.data = UnitsToBytes(TextToUnits(*text) + u'\0');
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
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  value.data = IsTextType(value.type) && !raw ? UnitsToBytes(TextToUnits(text)) : std::move(*bytes);
  return value;
}

// Appends "hex(N):" or "hex:" and the bytes, wrapped with trailing backslashes.
void WriteHex(std::string& out, size_t column, const char* prefix, const std::vector<uint8_t>& bytes) {
  out += prefix;
  column += std::strlen(prefix);
  for (size_t i = 0; i < bytes.size(); ++i) {
    char piece[4];
    std::snprintf(piece, sizeof piece, i + 1 < bytes.size() ? "%02x," : "%02x", bytes[i]);
    if (column + std::strlen(piece) > kLineWidth - 2) {
      out += "\\\n  ";
      column = 2;
    }
    out += piece;
    column += std::strlen(piece);
  }
}

void WriteValue(std::string& out, const RegistryValue& value) {
  const size_t start = out.size();
  out += value.name.empty() ? std::string("@") : Quote(value.name);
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

// Reads the text line by line into the tree.
class Reader {
 public:
  Reader(std::string_view text, RegistryTree& tree, std::vector<std::string>& problems)
      : m_tree(tree), m_problems(problems) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    for (size_t start = 0; start < text.size();) {
      const size_t end = std::min(text.find('\n', start), text.size());
      std::string_view line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      m_lines.push_back(line);
      start = end + 1;
    }
  }

  void Read() {
    bool first = true;
    for (m_next = 0; m_next < m_lines.size();) {
      const size_t number = m_next + 1;
      const std::string_view line = Trim(m_lines[m_next++]);
      if (line.empty() || line[0] == ';') continue;
      if (first) {
        first = false;
        if (line == kHeader) continue;
        Problem(number, "no REGEDIT4 header");
      }
      if (line[0] == '[')
        Section(number, line);
      else
        Value(number, line);
    }
  }

 private:
  void Problem(size_t line, const std::string& what) {
    m_problems.push_back("line " + std::to_string(line) + ": " + what);
  }

  void Section(size_t line, std::string_view text) {
    m_key.reset();
    m_sectionBad = true;
    if (text.back() != ']') return Problem(line, "unterminated section");
    const std::string_view inner = text.substr(1, text.size() - 2);
    const std::u16string path = TextToUnits(inner);
    std::vector<std::u16string> components;
    for (size_t start = 0; start <= path.size();) {
      const size_t end = std::min(path.find(u'\\', start), path.size());
      if (end > start) components.push_back(path.substr(start, end - start));
      start = end + 1;
    }
    const RootAlias* root = nullptr;
    for (const auto& alias : kRootAliases)
      if (!components.empty() && EqualsNoCase(components.front(), alias.name)) root = &alias;
    if (!root) return Problem(line, "unknown root in [" + std::string(inner) + "]");
    components.erase(components.begin());
    m_key = m_tree.Create(RegistryTree::RootId(root->root), components, nullptr);
    m_sectionBad = false;
  }

  void Value(size_t line, std::string_view s) {
    if (m_sectionBad) return;
    if (!m_key) return Problem(line, "value outside a section");
    std::string name;
    if (s[0] == '@') {
      s.remove_prefix(1);
    } else if (s[0] == '"') {
      auto quoted = ReadQuoted(s);
      if (!quoted) return Problem(line, "unterminated value name");
      name = std::move(*quoted);
    } else {
      return Problem(line, "not a section or a value");
    }
    s = Trim(s);
    if (s.empty() || s[0] != '=') return Problem(line, "no '=' after the value name");
    std::string data(Trim(s.substr(1)));
    // Hex data continue on the next line after a trailing backslash.
    if (StartsWithNoCase(data, "hex") || StartsWithNoCase(data, "raw(")) {
      while (!data.empty() && data.back() == '\\' && m_next < m_lines.size()) {
        data.pop_back();
        data += Trim(m_lines[m_next++]);
      }
    }
    auto value = ReadData(data);
    if (!value) return Problem(line, "unreadable data");
    m_tree.SetValue(*m_key, TextToUnits(name), value->type, std::move(value->data));
  }

  RegistryTree& m_tree;
  std::vector<std::string>& m_problems;
  std::vector<std::string_view> m_lines;
  size_t m_next = 0;
  std::optional<std::u16string> m_key;  // the current section's key
  bool m_sectionBad = false;            // the current section was reported; its values are skipped
};

}  // namespace

void ParseRegistryText(std::string_view text, RegistryTree& tree, std::vector<std::string>& problems) {
  Reader(text, tree, problems).Read();
}

std::string FormatRegistryText(const RegistryTree& tree) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& [id, key] : tree.Keys()) {
    const bool isRoot = key.path.find(u'\\') == std::u16string::npos;
    if (isRoot && key.values.empty()) continue;
    out += "\n[" + UnitsToText(key.path) + "]\n";
    for (const auto& entry : key.values) WriteValue(out, entry.second);
  }
  return out;
}

}  // namespace platform::registry
