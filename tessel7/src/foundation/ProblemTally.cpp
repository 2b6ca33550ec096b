// ProblemTally.cpp - the counts and first names of a run's problems, under one lock.
#include "tessel7/ProblemTally.h"

#include <array>
#include <mutex>
#include <set>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace {

constexpr size_t kNamesShown = 3;
constexpr size_t kKinds = 9;

struct KindText {
  const char* one;
  const char* many;
  bool once;  // counted once per name
};
// In the order of ProblemTally::Kind.
constexpr KindText kTexts[kKinds] = {
    {"script error", "script errors", false},
    {"object skipped (a type the engine does not make)", "objects skipped (types the engine does not make)", false},
    {"property skipped (a name its object does not have)", "properties skipped (names their objects do not have)",
     false},
    {"picture not found", "pictures not found", true},
    {"font not found", "fonts not found", true},
    {"library character not found", "library characters not found", true},
    {"component nested too deep (its content left out)", "components nested too deep (their content left out)",
     true},
    {"file refused (not a regular file, or too large)", "files refused (not regular files, or too large)", true},
    {"link out of the device root (not followed)", "links out of the device root (not followed)", true},
};

// The file layer's refusals, while the engine is loaded.
void NoteFileRefusal(platform::files::Refusal refusal, std::u16string_view name) {
  ProblemTally::Note(refusal == platform::files::Refusal::kLinkOutOfRoot ? ProblemTally::kLinkOutOfRoot
                                                                          : ProblemTally::kFileRefused,
                     name);
}
struct FileRefusalsNoted {
  FileRefusalsNoted() { platform::files::SetRefusalReport(&NoteFileRefusal); }
  ~FileRefusalsNoted() { platform::files::SetRefusalReport(nullptr); }
} g_fileRefusalsNoted;

// A name as the summary shows it: its first line, at most 100 units.
std::u16string Shortened(std::u16string_view name) {
  constexpr size_t kLongest = 100;
  std::u16string_view line = name.substr(0, name.find_first_of(u"\r\n"));
  if (line.size() <= kLongest) return std::u16string(line);
  return std::u16string(line.substr(0, kLongest)) + u"...";
}

struct Tally {
  std::mutex lock;
  std::array<int, kKinds> counts{};
  std::array<std::vector<std::u16string>, kKinds> shown;  // the first names
  std::array<std::set<std::u16string>, kKinds> seen;       // every name, for the kinds counted once
};

Tally& TheTally() {
  static Tally tally;
  return tally;
}

}  // namespace

void ProblemTally::Note(Kind kind, std::u16string_view name) {
  if (kind < 0 || static_cast<size_t>(kind) >= kKinds) return;
  Tally& tally = TheTally();
  std::lock_guard<std::mutex> hold(tally.lock);
  if (kTexts[kind].once && !tally.seen[kind].emplace(name).second) return;
  ++tally.counts[kind];
  if (tally.shown[kind].size() < kNamesShown) tally.shown[kind].emplace_back(Shortened(name));
}

int ProblemTally::Count(Kind kind) {
  if (kind < 0 || static_cast<size_t>(kind) >= kKinds) return 0;
  Tally& tally = TheTally();
  std::lock_guard<std::mutex> hold(tally.lock);
  return tally.counts[kind];
}

std::string ProblemTally::Summary() {
  Tally& tally = TheTally();
  std::lock_guard<std::mutex> hold(tally.lock);
  std::string summary;
  for (size_t kind = 0; kind < kKinds; ++kind) {
    const int count = tally.counts[kind];
    if (count == 0) continue;
    if (!summary.empty()) summary += "; ";
    summary += std::to_string(count) + " " + (count == 1 ? kTexts[kind].one : kTexts[kind].many) + ": ";
    for (size_t i = 0; i < tally.shown[kind].size(); ++i)
      summary += (i > 0 ? ", " : "") + platform::Utf16ToUtf8(tally.shown[kind][i]);
    if (static_cast<size_t>(count) > tally.shown[kind].size()) summary += ", ...";
  }
  return summary;
}

void ProblemTally::Reset() {
  Tally& tally = TheTally();
  std::lock_guard<std::mutex> hold(tally.lock);
  tally.counts = {};
  for (auto& names : tally.shown) names.clear();
  for (auto& names : tally.seen) names.clear();
}
