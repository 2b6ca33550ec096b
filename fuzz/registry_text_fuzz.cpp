// registry_text_fuzz.cpp - libFuzzer target: the registry file's text, and the bounds of its paths.
// The first byte chooses the test, by its value modulo 3.
// 0: the rest builds a registry (paths of any depth, up to past the deepest a key may lie; names of
// any UTF-16 units the registry takes, up to past the longest; any type; data up to past the
// largest), as the registry's calls do: a path or value past the bounds is refused, and what is
// made is written as text and read back; the tree read must be the tree written, key for key and
// byte for byte.
// 1: the rest is a registry file as found on a device; what it holds, written and read again, must
// stay what it was.
// 2: the rest describes a damaged or hostile file, piece by piece (sections nested past the bound,
// names too long, values too large, lines longer than the reader takes, and the like), large where
// a plain input could not be; what is read of it keeps within every bound.
// Whatever is read keeps within the bounds, takes no more memory than its text allows, counts its
// memory truly (taking everything away leaves it at nothing), measures its text as it makes it and
// writes back every line it did not take.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RegistryText.h"
#include "RegistryTree.h"

namespace {

namespace reg = platform::registry;
using reg::RegistryKey;
using reg::RegistryTree;

// What one line of a file may make beyond the memory its text allows before the reader stops.
constexpr size_t kOneLineBytes = size_t{2} << 20;

// Units for a name: any, but the NUL, CR and LF that names can't hold (and, for a key, its
// separator); a key's name is never empty. Now and then a run of one unit, as long as the longest
// name the registry takes or a little longer.
std::u16string Name(FuzzedDataProvider& input, bool key) {
  if (input.ConsumeIntegralInRange(0, 31) == 31) {
    const size_t longest = key ? reg::kMaxKeyName : reg::kMaxValueName;
    return std::u16string(longest - 1 + input.ConsumeIntegralInRange(0, 2), key ? u'k' : u'v');
  }
  const std::string bytes = input.ConsumeRandomLengthString(24);
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t unit = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    if (unit == u'\0' || unit == u'\r' || unit == u'\n' || (key && unit == u'\\')) unit = u'_';
    units += unit;
  }
  if (key && units.empty()) units = u"k";
  return units;
}

bool SameKey(const RegistryKey& a, const RegistryKey& b) {
  if (a.subkeys.size() != b.subkeys.size() || a.values.size() != b.values.size()) return false;
  for (auto l = a.values.begin(), r = b.values.begin(); l != a.values.end(); ++l, ++r)
    if (l->first != r->first || l->second.type != r->second.type || l->second.data != r->second.data) return false;
  for (auto l = a.subkeys.begin(), r = b.subkeys.begin(); l != a.subkeys.end(); ++l, ++r)
    if (l->first != r->first || !SameKey(l->second, r->second)) return false;
  return true;
}

bool SameTree(const RegistryTree& a, const RegistryTree& b) {
  for (int root = 0; root < 4; ++root)
    if (!SameKey(a.Root(root), b.Root(root))) return false;
  return true;
}

// Whether a key at `depth` levels below its root, and its subtree, keep within the bounds.
bool WithinBounds(const RegistryKey& key, size_t depth) {
  if (depth > reg::kMaxDepth) return false;
  for (const auto& [name, value] : key.values)
    if (name.size() > reg::kMaxValueName || value.data.size() > reg::kMaxValueData) return false;
  for (const auto& [name, subkey] : key.subkeys)
    if (name.empty() || name.size() > reg::kMaxKeyName || !WithinBounds(subkey, depth + 1)) return false;
  return true;
}

// The checks every tree read passes, `textSize` the size of the text it was read from.
void Check(RegistryTree& tree, size_t textSize) {
  for (int root = 0; root < 4; ++root)
    if (!WithinBounds(tree.Root(root), 0)) __builtin_trap();
  if (tree.Bytes() > RegistryTree::BytesRead(textSize) + kOneLineBytes) __builtin_trap();
  const std::string text = reg::FormatRegistryText(tree);
  if (reg::RegistryTextSize(tree) != text.size()) __builtin_trap();
  // A tree the registry could have made is read back from its text whole and the same, and the
  // lines it keeps stay where they were: the text written from what was read back is the same.
  if (tree.Bytes() <= RegistryTree::kBytesMade && tree.KeptAtEnd().empty()) {
    RegistryTree back;
    std::vector<std::string> problems;
    reg::ParseRegistryText(text, back, problems);
    if ((!tree.HasKept() && !problems.empty()) || !SameTree(back, tree)) __builtin_trap();
    if (reg::FormatRegistryText(back) != text) __builtin_trap();
  }
  // Taking everything away leaves nothing counted.
  for (int root = 0; root < 4; ++root) {
    std::vector<std::u16string> names;
    for (const auto& [name, subkey] : tree.Root(root).subkeys) names.push_back(name);
    std::vector<reg::RegistryChange> changes;
    for (const auto& name : names) {
      std::u16string id = RegistryTree::RootId(root);
      RegistryTree::AppendToId(id, name);
      if (!tree.Delete(id, &changes)) __builtin_trap();
    }
    std::vector<std::u16string> values;
    for (const auto& [name, value] : tree.Root(root).values) values.push_back(name);
    RegistryKey& key = *tree.Find(RegistryTree::RootId(root));
    for (const auto& name : values) tree.DeleteValue(key, name);
  }
  if (tree.Bytes() != 0) __builtin_trap();
}

void ReadAndCheck(const std::string& text) {
  RegistryTree tree;
  std::vector<std::string> problems;
  reg::ParseRegistryText(text, tree, problems);
  Check(tree, text.size());
}

// Builds a registry as the registry's calls would.
void Build(FuzzedDataProvider& input) {
  RegistryTree tree;
  for (int values = 0; values < 16 && input.remaining_bytes() > 0; ++values) {
    const int root = input.ConsumeIntegralInRange(0, 3);
    std::vector<std::u16string> path;
    const bool deep = input.ConsumeIntegralInRange(0, 7) == 7;
    const size_t depth = deep ? reg::kMaxDepth - 2 + input.ConsumeIntegralInRange<size_t>(0, 4)
                              : input.ConsumeIntegralInRange<size_t>(0, 3);
    const std::u16string repeated = Name(input, true);
    for (size_t level = 0; level < depth; ++level) path.push_back(deep ? repeated : Name(input, true));
    RegistryKey* key = tree.Create(RegistryTree::RootId(root), path, nullptr);
    if ((key != nullptr) != RegistryTree::PathFits(0, path)) __builtin_trap();
    if (!key) continue;
    const std::u16string name = Name(input, false);
    const uint32_t kTypes[] = {0, 1, 2, 3, 4, 7};
    const uint32_t type = input.ConsumeBool() ? input.PickValueInArray(kTypes) : input.ConsumeIntegral<uint32_t>();
    std::string bytes = input.ConsumeRandomLengthString(64);
    if (input.ConsumeIntegralInRange(0, 63) == 63) {
      // As large as a value may be, or a little larger.
      const size_t size = reg::kMaxValueData - 1 + input.ConsumeIntegralInRange<size_t>(0, 2);
      const std::string pattern = bytes.empty() ? std::string(1, 'x') : bytes;
      bytes.clear();
      while (bytes.size() < size) bytes += pattern;
      bytes.resize(size);
    }
    if (!RegistryTree::ValueFits(name, bytes.size())) continue;
    tree.SetValue(*key, name, type, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  Check(tree, reg::RegistryTextSize(tree));
}

// A count for a piece of a damaged file: mostly small, now and then as large as `large`, around the
// bound the piece tests. (The provider answers the least value once the input is used up, so the
// rare choice is the greatest.)
size_t Count(FuzzedDataProvider& input, size_t large) {
  if (input.ConsumeIntegralInRange(0, 31) != 31) return input.ConsumeIntegralInRange<size_t>(0, 8);
  return large - 2 + input.ConsumeIntegralInRange<size_t>(0, 4);
}

// Writes a damaged or hostile file, piece by piece, and reads it.
void Damage(FuzzedDataProvider& input) {
  constexpr size_t kMostText = size_t{12} << 20;
  std::string text = input.ConsumeBool() ? "REGEDIT4\n" : "";
  while (input.remaining_bytes() > 0 && text.size() < kMostText) {
    const std::string piece = input.ConsumeRandomLengthString(32);
    switch (input.ConsumeIntegralInRange(0, 7)) {
      case 0: {  // a section some levels deep, each level the piece
        text += input.PickValueInArray({"[HKLM", "[HKEY_CURRENT_USER", "[hku", "[Nowhere"});
        for (size_t level = Count(input, reg::kMaxDepth); level > 0; --level) text += "\\" + piece;
        text += input.ConsumeBool() ? "]\n" : "\n";
        break;
      }
      case 1:  // a key name of some units, about the longest
        text += "[HKCU\\" + std::string(Count(input, reg::kMaxKeyName), 'k') + piece + "]\n";
        break;
      case 2:  // a value name of some units, about the longest
        text += "\"" + std::string(Count(input, reg::kMaxValueName), 'n') + piece + "\"=dword:00000001\n";
        break;
      case 3: {  // hex data of some bytes, about the most a value holds, continued over lines or not
        const bool wrapped = input.ConsumeBool();
        text += input.PickValueInArray({"@=hex:", "\"h\"=hex(1):", "\"r\"=raw(7):", "\"b\"=hex(3):"});
        for (size_t i = Count(input, reg::kMaxValueData); i > 0; --i) text += i % 25 == 0 && wrapped ? "7a,\\\n  " : "7a,";
        text += piece + "\n";
        break;
      }
      case 4:  // a quoted text of some bytes, about the longest line the reader takes
        text += "\"q\"=\"" + std::string(Count(input, 8 << 20), 'w') + piece + "\"\n";
        break;
      case 5:  // continuation lines with nothing before them
        for (size_t i = Count(input, 64); i > 0; --i) text += "  " + piece + ",\\\n";
        break;
      case 6:  // deep sections of short names
        for (size_t i = 0, count = Count(input, 64); i < count; ++i) {
          text += "[HKCU\\" + std::to_string(i);
          for (size_t level = 1; level < reg::kMaxDepth; ++level) text += "\\a";
          text += "]\n";
        }
        break;
      default:  // the piece as it is, as a line
        text += piece + "\n";
        break;
    }
  }
  ReadAndCheck(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0: {
      FuzzedDataProvider input(data + 1, size - 1);
      Build(input);
      break;
    }
    case 1:
      ReadAndCheck(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
      break;
    default: {
      FuzzedDataProvider input(data + 1, size - 1);
      Damage(input);
      break;
    }
  }
  return 0;
}
