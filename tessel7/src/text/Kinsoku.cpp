// Kinsoku.cpp - the kinsoku sets from the registry or built in, and the questions the layout asks.
#include "Kinsoku.h"

#include <new>
#include <string_view>

#include "platform/locale.h"
#include "platform/registry.h"

namespace tessel7 {

namespace {

constexpr std::u16string_view kBuiltInDontBegin =
    u",.?!)]}>\u3001\u3002\uFF0C\uFF0E\uFF64\uFF61\uFF1F\uFF01\uFF09\uFF3D\uFF5D\uFF1E\u309C\uFF9F\u309B\uFF9E"
    u"\u300D\uFF63\u3015\u300B\u300F\u3011\u30FC\uFF70";
constexpr std::u16string_view kBuiltInDontEnd =
    u"([{<\uFF08\uFF3B\uFF5B\uFF1C\u300C\uFF62\u3014\u300A\u300E\u3010";
constexpr std::u16string_view kBuiltInNarrow = u"\u0001\u007F\uFF61\uFF9F";

Kinsoku g_resources;
std::optional<uint16_t> g_systemLanguage;

// The registry's string value (up to its first null), else the built-in set.
std::u16string ReadSet(std::u16string_view name, std::u16string_view builtIn) {
  auto value = platform::registry::ReadString(platform::registry::kLocalMachine, u"SYSTEM\\GDI", name);
  return value ? *value : std::u16string(builtIn);
}

bool Contains(const std::optional<std::u16string>& set, char16_t c) {
  return set && set->find(c) != std::u16string::npos;
}

}  // namespace

const Kinsoku& Kinsoku::Resources() {
  if (!g_resources.m_loaded) LoadResources();
  return g_resources;
}

bool Kinsoku::LoadResources() {
  g_resources.m_loaded = true;
  if (!g_systemLanguage) g_systemLanguage = platform::locale::SystemLanguage();
  if (!platform::locale::IsEastAsian(*g_systemLanguage)) return true;
  try {
    g_resources.m_dontBegin = ReadSet(u"DONTBEGIN", kBuiltInDontBegin);
    g_resources.m_dontEnd = ReadSet(u"DONTEND", kBuiltInDontEnd);
    g_resources.m_narrow = ReadSet(u"EDBCS", kBuiltInNarrow);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool Kinsoku::MayNotBegin(char16_t c) const { return Contains(m_dontBegin, c); }

bool Kinsoku::MayNotEnd(char16_t c) const { return Contains(m_dontEnd, c); }

bool Kinsoku::MaySeparate(char16_t previous, char16_t c) const {
  return !m_narrow || !IsNarrow(previous) || !IsNarrow(c);
}

// Whole pairs only: an odd last unit is no range.
bool Kinsoku::IsNarrow(char16_t c) const {
  for (size_t i = 0; i + 1 < m_narrow->size(); i += 2)
    if ((*m_narrow)[i] <= c && c <= (*m_narrow)[i + 1]) return true;
  return false;
}

}  // namespace tessel7
