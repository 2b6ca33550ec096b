// HookedReports.h - keeps what a platform report hook is given while a test's log lives.
// The platform layer reports some events through one plain function pointer (a file it refused, a
// registry change it could not keep). A log derived from this installs its own static Record,
// which calls Add, keeps every entry from any thread, and puts the hook it replaced back when it
// goes. Entries are kept per (Entry, Hook) pair, so two kinds of log never mix.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

namespace t7test {

template <typename Entry, typename Hook>
class HookedReports {
 public:
  using Setter = Hook (*)(Hook);

  HookedReports(const HookedReports&) = delete;
  HookedReports& operator=(const HookedReports&) = delete;
  ~HookedReports() { m_set(m_previous); }

  // What was reported since the log began or since the last Take.
  std::vector<Entry> Take() {
    std::lock_guard<std::mutex> guard(Lock());
    return std::exchange(Entries(), {});
  }

 protected:
  HookedReports(Setter set, Hook record) : m_set(set) {
    Take();
    m_previous = set(record);
  }

  static void Add(Entry entry) {
    std::lock_guard<std::mutex> guard(Lock());
    Entries().push_back(std::move(entry));
  }

 private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
  }

  Setter m_set;
  Hook m_previous = nullptr;
};

}  // namespace t7test
