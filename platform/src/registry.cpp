// registry.cpp - the registry: key handles, the tree under one lock, its file and its watches.
// Every call takes the registry's lock, reads the file in first when another process changed it,
// and does its work on the tree. A change takes the file lock, reads the file in again (so that
// what another process wrote meanwhile is kept), changes the tree and writes the whole tree back;
// while the file is there but could not be read, a change is undone instead of written.
// Changes that other processes made are told to the watches on the watcher thread; a change of
// this process on the changing thread, after the lock is released.
#include "platform/registry.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "FileChangeWatcher.h"
#include "RegistryFile.h"
#include "RegistryText.h"
#include "RegistryTree.h"
#include "RegistryWatches.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/text.h"

namespace platform::registry {

struct KeyRecord {
  std::u16string id;  // lower-cased path from the root's name
};

namespace {

// The roots' ids, as RegistryTree::RootId gives them.
KeyRecord g_roots[4] = {{u"hkey_classes_root"}, {u"hkey_current_user"}, {u"hkey_local_machine"}, {u"hkey_users"}};

struct State {
  State();

  std::mutex lock;  // guards everything below but `watches`
  std::unique_ptr<RegistryFile> file;  // null until the first use
  RegistryTree tree;
  std::unordered_set<KeyRecord*> handles;   // open keys
  std::vector<RegistryChange> foreign;      // other processes' changes, for the watcher thread
  std::string writeFailure;                 // reported; not again until a write succeeds or it changes
  size_t textSize = 0;                      // of the tree's text, as the registry writes it
  uint64_t generation = 1;                  // counts the tree's changes, whoever made them
  RegistryWatches watches;
  std::unique_ptr<FileChangeWatcher> watcher;  // last: stopped before the rest goes
};

State& TheState() {
  static State state;
  return state;
}

// A fork made while another thread holds the lock would leave the child's copy held for ever.
State::State() {
  pthread_atfork([] { TheState().lock.lock(); }, [] { TheState().lock.unlock(); },
                 [] { TheState().lock.unlock(); });
}

// What one call leaves to do once the lock is released.
struct Outcome {
  std::vector<RegistryChange> changes;  // to tell the watches
  std::vector<std::u16string> messages;  // for the debug output
  std::vector<std::u16string> unwritten;  // for the report of changes the file did not take
};

std::atomic<UnwrittenReport> g_unwrittenReport{nullptr};

void Report(Outcome& out, const std::string& what) {
  out.messages.push_back(u"registry: " + Utf8ToUtf16(what) + u"\n");
}

// A change the file did not take, and why (a sentence's full stop left out: the summary goes on).
void Unwritten(Outcome& out, std::string why, const std::string& more = {}) {
  if (!why.empty() && why.back() == '.') why.pop_back();
  out.unwritten.push_back(Utf8ToUtf16(why + more));
}

// Reads the file in when it changed. With `tell`, the changes go to the watcher thread.
void Refresh(State& s, Outcome& out, bool tell) {
  std::string error;
  auto text = s.file->ReadIfChanged(&error);
  if (!error.empty())
    Report(out, s.file->Unreadable().empty() ? error : error + " (not written over while it can't be read)");
  if (!text) return;
  RegistryTree fresh;
  std::vector<std::string> problems;
  ParseRegistryText(*text, fresh, problems);
  text.reset();
  s.textSize = RegistryTextSize(fresh);
  for (const auto& problem : problems) Report(out, s.file->Path() + " " + problem + ", skipped (kept in the file as it is)");
  if (tell && s.watcher && s.watcher->RunsInThisProcess()) {
    auto changes = RegistryTree::Diff(s.tree, fresh);
    if (!changes.empty()) {
      s.foreign.insert(s.foreign.end(), changes.begin(), changes.end());
      s.watcher->Wake();
    }
  }
  s.tree = std::move(fresh);
  ++s.generation;
}

// Drops the tree and reads the device root's file.
void Load(State& s, Outcome& out) {
  s.file = std::make_unique<RegistryFile>(files::DeviceRoot());
  s.tree = RegistryTree();
  ++s.generation;
  s.foreign.clear();
  s.writeFailure.clear();
  s.textSize = 0;
  Refresh(s, out, false);
  if (s.watcher && s.watcher->RunsInThisProcess()) s.watcher->WatchFolder(s.file->Folder());
}

void Finish(State& s, Outcome& out) {
  for (const auto& message : out.messages) DebugOutput(message);
  if (const UnwrittenReport report = g_unwrittenReport.load())
    for (const auto& what : out.unwritten) report(what);
  s.watches.Fire(out.changes);
}

// Runs op(state, outcome) under the lock on a current tree, then reports and tells the watches.
template <typename Op>
auto Locked(Op op) {
  State& s = TheState();
  Outcome out;
  std::unique_lock<std::mutex> guard(s.lock);
  if (s.file)
    Refresh(s, out, true);
  else
    Load(s, out);
  auto result = op(s, out);
  guard.unlock();
  Finish(s, out);
  return result;
}

// Runs op(tree, changes) -> {result, tree changed} as a change: under the file lock, on the tree
// as the file has it now, and writes the tree back when it changed. A change that can't be written
// stays in the tree (this process sees it; the next write that succeeds takes it to the file) and
// answers kRegistryIoFailed. A change while the file could not be read is undone, and answers the
// same; the file is not touched.
template <typename Op>
long Change(State& s, Outcome& out, Op op) {
  std::string error;
  const bool locked = s.file->Lock(&error);
  Refresh(s, out, true);
  std::optional<RegistryTree> before;
  if (!s.file->Unreadable().empty()) before = s.tree;
  const size_t told = out.changes.size();
  auto [result, changed] = op(s.tree, out.changes);
  if (result == kNotEnoughMemory)
    Unwritten(out, s.file->Path() + ": the registry is full (deleting keys or values makes room)");
  if (changed && before) {
    s.tree = std::move(*before);
    out.changes.resize(told);
    Unwritten(out, s.file->Unreadable(), "; the file is left as it is");
    changed = false;
    result = kRegistryIoFailed;
  }
  if (changed) {
    ++s.generation;
    const std::string text = FormatRegistryText(s.tree);
    s.textSize = text.size();
    if (locked && s.file->Write(text, &error)) {
      s.writeFailure.clear();
    } else {
      if (error != s.writeFailure) Report(out, error + "; the change is not kept on the device");
      s.writeFailure = error;
      Unwritten(out, error);
      result = kRegistryIoFailed;
    }
  }
  if (locked) s.file->Unlock();
  return result;
}

// The id of an open key, or nothing.
const std::u16string* IdOf(const State& s, Key key) {
  for (const auto& root : g_roots)
    if (key == &root) return &root.id;
  return s.handles.count(key) ? &key->id : nullptr;
}

bool ValidName(std::u16string_view name) { return name.find_first_of(std::u16string_view(u"\0\r\n", 3)) == name.npos; }

// The names of a sub-key path (empty ones, as from a leading backslash, dropped); false when a
// name cannot be a key's or there are more than any key has levels.
bool SplitPath(std::u16string_view path, std::vector<std::u16string>* names) {
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find(u'\\', start), path.size());
    if (end > start) names->emplace_back(path.substr(start, end - start));
    if (names->size() > kMaxDepth) return false;
    start = end + 1;
  }
  return ValidName(path);
}

std::u16string IdBelow(const std::u16string& parent, const std::vector<std::u16string>& names) {
  std::u16string id = parent;
  for (const auto& name : names) RegistryTree::AppendToId(id, name);
  return id;
}

// Finds the sub-key `subKey` of `key`: kInvalidHandle for a handle that is not open, kKeyDeleted
// when the key itself is gone, kFileNotFound when the sub-key is missing.
long Resolve(const State& s, Key key, std::u16string_view subKey, std::u16string* id) {
  const std::u16string* parent = IdOf(s, key);
  if (!parent) return kInvalidHandle;
  if (!s.tree.Find(*parent)) return kKeyDeleted;
  std::vector<std::u16string> names;
  if (!SplitPath(subKey, &names)) return kFileNotFound;
  *id = IdBelow(*parent, names);
  return s.tree.Find(*id) ? kSuccess : kFileNotFound;
}

// Finds a value of the sub-key `subKey` of `key`; *value is null unless the result is kSuccess.
long FindValue(const State& s, Key key, std::u16string_view subKey, std::u16string_view name,
               const RegistryValue** value) {
  *value = nullptr;
  std::u16string id;
  const long result = Resolve(s, key, subKey, &id);
  if (result != kSuccess) return result;
  const auto& values = s.tree.Find(id)->values;
  const auto it = values.find(name);
  if (it == values.end()) return kFileNotFound;
  *value = &it->second;
  return kSuccess;
}

Key NewHandle(State& s, std::u16string id) {
  auto* key = new KeyRecord{std::move(id)};
  s.handles.insert(key);
  return key;
}

// The most that one change adds to the registry's text (a value of kMaxValueData bytes of text
// written as hex, with its name and its key's section) and to its tree in memory.
constexpr size_t kLargestChangeText = size_t{6} << 20;
constexpr size_t kLargestChangeBytes = size_t{2} << 20;

// Whether the registry has room for any one change that adds to it: its file stays within what the
// registry reads, and its tree within what is read back whole from any file.
bool HasRoom(const State& s) {
  return s.textSize + kLargestChangeText <= RegistryFile::kMaxBytes &&
         s.tree.Bytes() + kLargestChangeBytes <= RegistryTree::kBytesMade;
}

// Makes the sub-key `path` of `key` in the tree, when `key` is open and still there.
long CreateIn(const State& s, RegistryTree& tree, Key key, std::u16string_view path, std::u16string* id,
              bool* created) {
  const std::u16string* parent = IdOf(s, key);
  if (!parent) return kInvalidHandle;
  if (!tree.Find(*parent)) return kKeyDeleted;
  std::vector<std::u16string> names;
  const auto depth = static_cast<size_t>(std::count(parent->begin(), parent->end(), u'\\'));
  if (!SplitPath(path, &names) || !RegistryTree::PathFits(depth, names)) return kInvalidParameter;
  *id = IdBelow(*parent, names);
  if (tree.Find(*id)) {
    if (created) *created = false;
    return kSuccess;
  }
  if (!HasRoom(s)) return kNotEnoughMemory;
  tree.Create(*parent, names, created);
  return kSuccess;
}

struct ChangeResult {
  long result;
  bool changed;
};

// Whether a value's name and size are ones the registry takes.
bool ValidValue(std::u16string_view name, size_t size) { return ValidName(name) && RegistryTree::ValueFits(name, size); }

ChangeResult SetIn(const State& s, RegistryTree& tree, std::vector<RegistryChange>& changes, const std::u16string& id,
                   std::u16string_view name, uint32_t type, std::vector<uint8_t> data) {
  RegistryKey& key = *tree.Find(id);
  const auto it = key.values.find(name);
  if (it != key.values.end() && it->second.type == type && it->second.data == data) return {kSuccess, false};
  if (!HasRoom(s)) return {kNotEnoughMemory, false};
  tree.SetValue(key, name, type, std::move(data));
  changes.push_back({id, ToLower(name)});
  return {kSuccess, true};
}

// Creates the key `path` below `root` as needed and sets a value in it.
long Write(Key root, std::u16string_view path, std::u16string_view name, uint32_t type, std::vector<uint8_t> data) {
  if (!ValidValue(name, data.size())) return kInvalidParameter;
  return Locked([&](State& s, Outcome& out) -> long {
    return Change(s, out, [&](RegistryTree& tree, std::vector<RegistryChange>& changes) -> ChangeResult {
      std::u16string id;
      bool created = false;
      const long result = CreateIn(s, tree, root, path, &id, &created);
      if (result != kSuccess) return ChangeResult{result, false};
      const ChangeResult set = SetIn(s, tree, changes, id, name, type, std::move(data));
      return ChangeResult{set.result, created || set.changed};
    });
  });
}

}  // namespace

const Key kClassesRoot = &g_roots[0];
const Key kCurrentUser = &g_roots[1];
const Key kLocalMachine = &g_roots[2];
const Key kUsers = &g_roots[3];

long OpenKey(Key parent, std::u16string_view subKey, Key* result) {
  if (!result) return kInvalidParameter;
  *result = nullptr;
  return Locked([&](State& s, Outcome&) -> long {
    std::u16string id;
    const long found = Resolve(s, parent, subKey, &id);
    if (found == kSuccess) *result = NewHandle(s, std::move(id));
    return found;
  });
}

long CreateKey(Key parent, std::u16string_view subKey, Key* result, bool* created) {
  if (!result) return kInvalidParameter;
  *result = nullptr;
  return Locked([&](State& s, Outcome& out) -> long {
    std::u16string id;
    bool made = false;
    const long done = Change(s, out, [&](RegistryTree& tree, std::vector<RegistryChange>&) -> ChangeResult {
      const long r = CreateIn(s, tree, parent, subKey, &id, &made);
      return ChangeResult{r, r == kSuccess && made};
    });
    if (done == kSuccess) {
      *result = NewHandle(s, std::move(id));
      if (created) *created = made;
    }
    return done;
  });
}

long CloseKey(Key key) {
  return Locked([&](State& s, Outcome&) -> long {
    for (const auto& root : g_roots)
      if (key == &root) return kSuccess;
    if (!s.handles.erase(key)) return kInvalidHandle;
    delete key;
    return kSuccess;
  });
}

long DeleteKey(Key parent, std::u16string_view subKey) {
  return Locked([&](State& s, Outcome& out) -> long {
    return Change(s, out, [&](RegistryTree& tree, std::vector<RegistryChange>& changes) -> ChangeResult {
      std::vector<std::u16string> names;
      SplitPath(subKey, &names);
      if (names.empty()) return ChangeResult{IdOf(s, parent) ? kInvalidParameter : kInvalidHandle, false};
      std::u16string id;
      const long found = Resolve(s, parent, subKey, &id);
      if (found != kSuccess) return ChangeResult{found, false};
      tree.Delete(id, &changes);
      return ChangeResult{kSuccess, true};
    });
  });
}

long QueryValue(Key key, std::u16string_view name, uint32_t* type, void* data, uint32_t* size) {
  if (data && !size) return kInvalidParameter;
  return Locked([&](State& s, Outcome&) -> long {
    const RegistryValue* value;
    const long found = FindValue(s, key, {}, name, &value);
    if (found != kSuccess) return found;
    const auto needed = static_cast<uint32_t>(value->data.size());
    if (type) *type = value->type;
    if (!data) {
      if (size) *size = needed;
      return kSuccess;
    }
    const bool fits = *size >= needed;
    if (fits && needed) std::memcpy(data, value->data.data(), needed);
    *size = needed;
    return fits ? kSuccess : kMoreData;
  });
}

long SetValue(Key key, std::u16string_view name, uint32_t type, const void* data, uint32_t size) {
  if ((size && !data) || !ValidValue(name, size)) return kInvalidParameter;
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> copy(bytes, bytes + size);
  return Locked([&](State& s, Outcome& out) -> long {
    return Change(s, out, [&](RegistryTree& tree, std::vector<RegistryChange>& changes) -> ChangeResult {
      std::u16string id;
      const long found = Resolve(s, key, {}, &id);
      if (found != kSuccess) return ChangeResult{found, false};
      return SetIn(s, tree, changes, id, name, type, std::move(copy));
    });
  });
}

long DeleteValue(Key key, std::u16string_view name) {
  return Locked([&](State& s, Outcome& out) -> long {
    return Change(s, out, [&](RegistryTree& tree, std::vector<RegistryChange>& changes) -> ChangeResult {
      std::u16string id;
      const long found = Resolve(s, key, {}, &id);
      if (found != kSuccess) return ChangeResult{found, false};
      if (!tree.DeleteValue(*tree.Find(id), name)) return ChangeResult{kFileNotFound, false};
      changes.push_back({id, ToLower(name)});
      return ChangeResult{kSuccess, true};
    });
  });
}

long EnumKey(Key key, uint32_t index, std::u16string* name) {
  if (!name) return kInvalidParameter;
  return Locked([&](State& s, Outcome&) -> long {
    std::u16string id;
    const long found = Resolve(s, key, {}, &id);
    if (found != kSuccess) return found;
    const auto& subkeys = s.tree.Find(id)->subkeys;
    if (index >= subkeys.size()) return kNoMoreItems;
    *name = std::next(subkeys.begin(), index)->first;
    return kSuccess;
  });
}

long EnumValue(Key key, uint32_t index, std::u16string* name, uint32_t* type) {
  if (!name) return kInvalidParameter;
  return Locked([&](State& s, Outcome&) -> long {
    std::u16string id;
    const long found = Resolve(s, key, {}, &id);
    if (found != kSuccess) return found;
    const auto& values = s.tree.Find(id)->values;
    if (index >= values.size()) return kNoMoreItems;
    const auto& [valueName, value] = *std::next(values.begin(), index);
    *name = valueName;
    if (type) *type = value.type;
    return kSuccess;
  });
}

std::optional<uint32_t> ReadDword(Key root, std::u16string_view path, std::u16string_view name) {
  return Locked([&](State& s, Outcome&) -> std::optional<uint32_t> {
    const RegistryValue* value;
    FindValue(s, root, path, name, &value);
    if (!value || value->type != kDword || value->data.size() != sizeof(uint32_t)) return std::nullopt;
    uint32_t number;
    std::memcpy(&number, value->data.data(), sizeof number);
    return number;
  });
}

std::optional<std::u16string> ReadString(Key root, std::u16string_view path, std::u16string_view name) {
  return Locked([&](State& s, Outcome&) -> std::optional<std::u16string> {
    const RegistryValue* value;
    FindValue(s, root, path, name, &value);
    if (!value || value->type != kString) return std::nullopt;
    std::u16string text(value->data.size() / sizeof(char16_t), u'\0');
    if (!text.empty()) std::memcpy(text.data(), value->data.data(), text.size() * sizeof(char16_t));
    return text.substr(0, text.find(u'\0'));
  });
}

long WriteDword(Key root, std::u16string_view path, std::u16string_view name, uint32_t value) {
  std::vector<uint8_t> data(sizeof value);
  std::memcpy(data.data(), &value, sizeof value);
  return Write(root, path, name, kDword, std::move(data));
}

long WriteString(Key root, std::u16string_view path, std::u16string_view name, std::u16string_view value) {
  std::vector<uint8_t> data((value.size() + 1) * sizeof(char16_t), 0);
  if (!value.empty()) std::memcpy(data.data(), value.data(), value.size() * sizeof(char16_t));
  return Write(root, path, name, kString, std::move(data));
}

uint32_t Watch(Key root, std::u16string_view path, std::optional<std::u16string> valueName, WatchCallback callback) {
  if (!callback) return 0;
  return Locked([&](State& s, Outcome& out) -> uint32_t {
    const std::u16string* parent = IdOf(s, root);
    std::vector<std::u16string> names;
    if (!parent || !SplitPath(path, &names)) return 0;
    std::u16string id = IdBelow(*parent, names);
    if (!s.watcher || !s.watcher->RunsInThisProcess()) {
      s.watcher = std::make_unique<FileChangeWatcher>(RegistryFile::kFileName, [&s] {
        Outcome found;
        std::vector<RegistryChange> changes;
        {
          std::lock_guard<std::mutex> guard(s.lock);
          if (s.file) Refresh(s, found, true);
          changes.swap(s.foreign);
        }
        found.changes = std::move(changes);
        Finish(s, found);
      });
      if (!s.watcher->Start(s.file->Folder())) Report(out, "cannot watch for other processes' changes");
    }
    if (valueName) valueName = ToLower(*valueName);
    return s.watches.Add(std::move(id), std::move(valueName), std::move(callback));
  });
}

void Unwatch(uint32_t id) { TheState().watches.Remove(id); }

UnwrittenReport SetUnwrittenReport(UnwrittenReport report) { return g_unwrittenReport.exchange(report); }

uint64_t Generation() {
  return Locked([](State& s, Outcome&) { return s.generation; });
}

void Reload() {
  State& s = TheState();
  Outcome out;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    Load(s, out);
  }
  Finish(s, out);
}

}  // namespace platform::registry
