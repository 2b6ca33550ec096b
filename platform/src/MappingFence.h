// MappingFence.h - shared mappings of files that another process can cut short (internal to the
// platform library). A page of such a mapping past the file's new end faults with SIGBUS when it is
// touched; a fenced mapping instead loses its file: the first fault inside it replaces the whole
// range with private zero pages of the same protection, the access that faulted runs again on them,
// and the fence reads as damaged from then on. What the mapping's users read after that is zeros,
// and what they write goes nowhere: they check Damaged() and treat the mapping as a damaged file.
// A fault outside every fenced range goes on to the handler that was there before (or the default
// action). The table of fenced ranges has a fixed room, read without locks by the signal handler.
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

class MappingFence {
 public:
  // Fences `size` bytes at `begin` (a mapping made with `protection`); null when the table is full,
  // and the range must then not be mapped from a file another process can change.
  static std::unique_ptr<MappingFence> Guard(void* begin, size_t size, int protection);
  // Stops fencing the range: before it is unmapped.
  ~MappingFence();
  MappingFence(const MappingFence&) = delete;
  MappingFence& operator=(const MappingFence&) = delete;

  // The file was cut short under the mapping, which now holds private zero pages.
  bool Damaged() const;

  static constexpr size_t kRoom = 1024;  // ranges fenced at once in a process

 private:
  explicit MappingFence(size_t slot) : m_slot(slot) {}
  size_t m_slot;
};

}  // namespace platform
