// registry_text_fuzz.cpp - libFuzzer target: the registry file's text.
// The first byte chooses the test. Even: the rest builds a registry (keys, value names of any UTF-16
// units the registry takes, any type, any data), which is written as text and read back; the tree
// read must be the tree written, key for key and byte for byte. Odd: the rest is a registry file as
// found on a device; what it holds, written and read again, must stay what it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RegistryText.h"
#include "RegistryTree.h"

namespace {

using platform::registry::RegistryKey;
using platform::registry::RegistryTree;

// Units for a name: any, but the NUL, CR and LF that names can't hold (and, for a key, its
// separator); a key's name is never empty.
std::u16string Name(FuzzedDataProvider& input, bool key) {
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

RegistryTree ReadBack(const std::string& text) {
  RegistryTree tree;
  std::vector<std::string> problems;
  platform::registry::ParseRegistryText(text, tree, problems);
  if (!problems.empty()) __builtin_trap();  // the registry's own text is always readable
  return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    RegistryTree found;
    std::vector<std::string> problems;
    platform::registry::ParseRegistryText(std::string(reinterpret_cast<const char*>(data + 1), size - 1), found,
                                          problems);
    if (!SameTree(ReadBack(platform::registry::FormatRegistryText(found)), found)) __builtin_trap();
    return 0;
  }
  FuzzedDataProvider input(data + 1, size - 1);
  RegistryTree tree;
  for (int values = 0; values < 16 && input.remaining_bytes() > 0; ++values) {
    std::vector<std::u16string> path;
    for (int depth = input.ConsumeIntegralInRange(0, 3); depth > 0; --depth) path.push_back(Name(input, true));
    RegistryKey* key = tree.Create(RegistryTree::RootId(input.ConsumeIntegralInRange(0, 3)), path, nullptr);
    const std::u16string name = Name(input, false);
    const uint32_t kTypes[] = {0, 1, 2, 3, 4, 7};
    const uint32_t type = input.ConsumeBool() ? input.PickValueInArray(kTypes) : input.ConsumeIntegral<uint32_t>();
    const std::string bytes = input.ConsumeRandomLengthString(64);
    tree.SetValue(*key, name, type, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  if (!SameTree(ReadBack(platform::registry::FormatRegistryText(tree)), tree)) __builtin_trap();
  return 0;
}
