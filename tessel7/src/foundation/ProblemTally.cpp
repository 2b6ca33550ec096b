// ProblemTally.cpp - the counts and first names of a run's problems, under one lock.
#include "tessel7/foundation/ProblemTally.h"

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

constexpr size_t kNamesShown = 10;
constexpr size_t kKinds = 20;
// The longest name shown whole; a longer one is cut at its end.
constexpr size_t kLongestShown = 400;
// The most names remembered of a kind counted once per name. Past it, a name not remembered counts
// each time it is noted: the count goes on where the record of names stops.
constexpr size_t kNamesRemembered = 65536;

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
    {"object gone while its timeline plays on (its \"In Frame\" + \"Duration\" ran out; \"Duration\" is 40 "
     "frames when not given)",
     "objects gone while their timelines play on (their \"In Frame\" + \"Duration\" ran out; \"Duration\" is 40 "
     "frames when not given)",
     true},
    {"edit box that can't take typed text (it takes it when \"Focusable\" is True and a script handles its "
     "onRelease)",
     "edit boxes that can't take typed text (they take it when \"Focusable\" is True and a script handles their "
     "onRelease)",
     true},
    {"picture that could not be decoded", "pictures that could not be decoded", true},
    {"file refused for writing in place (it has other links: a hard link to it from elsewhere)",
     "files refused for writing in place (they have other links: hard links to them from elsewhere)", true},
    {"registry change not kept in its file", "registry changes not kept in its file", true},
    {"thing not made for want of memory (past the memory limit, --script-memory)",
     "things not made for want of memory (past the memory limit, --script-memory)", true},
    {"picture the album could not show", "pictures the album could not show", true},
    {"language file that could not be read (its strings show as their ids)",
     "language files that could not be read (their strings show as their ids)", true},
    {"list bound reached (items not made, or a pass put off)", "list bounds reached (items not made, or passes put off)",
     false},
    {"scene file line skipped (an attribute or element the reader does not know)",
     "scene file lines skipped (attributes or elements the reader does not know)", true},
};

// The file layer's refusals and the registry's changes its file did not take, while the engine is
// loaded.
void NoteFileRefusal(platform::files::Refusal refusal, std::u16string_view name) {
  using platform::files::Refusal;
  ProblemTally::Note(refusal == Refusal::kLinkOutOfRoot ? ProblemTally::kLinkOutOfRoot
                     : refusal == Refusal::kLinked      ? ProblemTally::kLinkedFileRefused
                                                        : ProblemTally::kFileRefused,
                     name);
}
void NoteRegistryChangeNotKept(std::u16string_view why) {
  ProblemTally::Note(ProblemTally::kRegistryChangeNotKept, why);
}
struct PlatformProblemsNoted {
  PlatformProblemsNoted() {
    platform::files::SetRefusalReport(&NoteFileRefusal);
    platform::registry::SetUnwrittenReport(&NoteRegistryChangeNotKept);
  }
  ~PlatformProblemsNoted() {
    platform::files::SetRefusalReport(nullptr);
    platform::registry::SetUnwrittenReport(nullptr);
  }
} g_platformProblemsNoted;

// A name as the summary shows it: its lines joined by a blank (a script error's cause is on the line
// after its heading), and, when longer than kLongestShown units, cut at its end: an error's place,
// its cause and the names it gives come first. The cut falls at a blank when one is in the last
// quarter kept, so that no word is cut in two.
std::u16string Shortened(std::u16string_view name) {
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
  if (joined.size() <= kLongestShown) return joined;
  size_t cut = joined.rfind(u' ', kLongestShown);
  if (cut == std::u16string::npos || cut < kLongestShown * 3 / 4) cut = kLongestShown;
  // A pair of UTF-16 units stays whole.
  if (cut > 0 && joined[cut - 1] >= 0xD800 && joined[cut - 1] < 0xDC00) --cut;
  return joined.substr(0, cut) + u" ...";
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
  // The hashes of the names noted, for the kinds counted once: a name can be as long as a script
  // makes it, and only its identity is needed.
  std::array<std::unordered_set<size_t>, kKinds> seen;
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
  if (kTexts[kind].once) {
    std::unordered_set<size_t>& seen = tally.seen[kind];
    const size_t hash = std::hash<std::u16string_view>()(name);
    if (seen.count(hash) != 0) return;
    if (seen.size() < kNamesRemembered) seen.insert(hash);
  }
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
    if (count > shownTimes) summary += ", and " + std::to_string(count - shownTimes) + " more";
  }
  return summary;
}

std::u16string ProblemTally::ObjectName(std::u16string_view type, std::u16string_view instance) {
  if (instance.empty()) return u"a " + std::u16string(type);
  return std::u16string(type) + u" \"" + std::u16string(instance) + u"\"";
}

void ProblemTally::Reset() {
  Tally& tally = TheTally();
  std::lock_guard<std::mutex> hold(tally.lock);
  tally.counts = {};
  for (auto& names : tally.shown) names.clear();
  for (auto& names : tally.seen) names.clear();
}
