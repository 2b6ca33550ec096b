// Kinsoku.h - the rules of which characters may not begin or end a line in Chinese, Japanese and
// Korean text, and which characters count as narrow.
// Three process-wide sets, made once on first need and only when the system locale (read once) is
// Chinese, Japanese or Korean: "DONTBEGIN", "DONTEND" and "EDBCS" (pairs of units, each an inclusive
// range of narrow characters), each the string value of that name under HKLM "SYSTEM\GDI", else
// built in. Without the sets every rule allows a break. UI thread only.
#pragma once

#include <optional>
#include <string>

namespace tessel7 {

class Kinsoku {
 public:
  // The process's sets, loaded on the first call.
  static const Kinsoku& Resources();
  // Loads the sets, once per process: false when a set could not be made for a Chinese, Japanese
  // or Korean system locale.
  static bool LoadResources();

  bool MayNotBegin(char16_t c) const;
  bool MayNotEnd(char16_t c) const;
  // Whether a line may break between the two as far as narrow characters go: not between two
  // narrow ones; always without a narrow set.
  bool MaySeparate(char16_t previous, char16_t c) const;

 private:
  bool IsNarrow(char16_t c) const;

  bool m_loaded = false;
  std::optional<std::u16string> m_dontBegin, m_dontEnd, m_narrow;
};

}  // namespace tessel7
