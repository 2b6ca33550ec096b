// ProblemTally.cpp - the counts and first names of a run's problems, under one lock.
#include "tessel7/ProblemTally.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <set>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace {

constexpr size_t kNamesShown = 3;
constexpr size_t kKinds = 11;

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
    {"boolean read as False (neither True nor False)", "booleans read as False (neither True nor False)", false},
    {"component nested too deep (its content left out)", "components nested too deep (their content left out)",
     true},
    {"file refused (not a regular file, or too large)", "files refused (not regular files, or too large)", true},
    {"link out of the device root (not followed)", "links out of the device root (not followed)", true},
    {"picture that could not be decoded", "pictures that could not be decoded", true},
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

// A name as the summary shows it: its lines joined by a blank (a script error's cause is on the line
// after its heading), and, when longer than 120 units, its beginning and its end, where a path's
// file name and an error's cause are.
std::u16string Shortened(std::u16string_view name) {
  constexpr size_t kHead = 40, kTail = 80;
  constexpr std::u16string_view kBlanks = u" \t\r\n";
  std::u16string joined;
  while (!name.empty()) {
    const size_t end = std::min(name.find_first_of(u"\r\n"), name.size());
    std::u16string_view line = name.substr(0, end);
    name.remove_prefix(end == name.size() ? end : end + 1);
    const size_t first = line.find_first_not_of(kBlanks);
    if (first == std::u16string_view::npos) continue;
    line = line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
    joined += (joined.empty() ? u"" : u" ") + std::u16string(line);
  }
  if (joined.size() <= kHead + kTail) return joined;
  return joined.substr(0, kHead) + u"..." + joined.substr(joined.size() - kTail);
}

// A name shown, with how many times it was noted.
struct Shown {
  std::u16string name;
  int times;
};

struct Tally {
  std::mutex lock;
  std::array<int, kKinds> counts{};
  std::array<std::vector<Shown>, kKinds> shown;      // the first names, each once
  std::array<std::set<std::u16string>, kKinds> seen;  // every name, for the kinds counted once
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
  std::vector<Shown>& shown = tally.shown[kind];
  std::u16string text = Shortened(name);
  const auto same = std::find_if(shown.begin(), shown.end(), [&text](const Shown& s) { return s.name == text; });
  if (same != shown.end())
    ++same->times;
  else if (shown.size() < kNamesShown)
    shown.push_back({std::move(text), 1});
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
    int shownTimes = 0;
    for (size_t i = 0; i < tally.shown[kind].size(); ++i) {
      const Shown& shown = tally.shown[kind][i];
      summary += (i > 0 ? ", " : "") + platform::Utf16ToUtf8(shown.name);
      if (shown.times > 1) summary += " (" + std::to_string(shown.times) + " times)";
      shownTimes += shown.times;
    }
    if (count > shownTimes) summary += ", ...";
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
