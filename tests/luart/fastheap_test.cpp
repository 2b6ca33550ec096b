// Tests of the fast heap: exact accounting through every kind of call, from several threads, and
// the report callbacks.
#include "luart/fastheap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Aligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t) == 0; }

TEST(FastHeap, AccountsForExactlyTheSizesAskedFor) {
  const size_t start = GetTotalMemoryAllocate();

  // A block of size 0 is still a real one: not null, distinct from the others, adding 0 to the
  // total and needing its own free.
  void* empty = fast_malloc(0);
  void* a = fast_malloc(17);
  void* b = fast_realloc(nullptr, 4096);  // a null block allocates
  ASSERT_TRUE(empty && a && b);
  EXPECT_NE(empty, a);
  EXPECT_TRUE(Aligned(empty) && Aligned(a) && Aligned(b));
  EXPECT_EQ(get_pointer_size(empty), 0u);
  EXPECT_EQ(get_pointer_size(a), 17u);
  EXPECT_EQ(GetTotalMemoryAllocate(), start + 17 + 4096);

  // 16 letters and the terminating zero fill the 17 bytes exactly, so the string comparison after
  // growing also checks that the last byte was copied.
  std::memcpy(a, "sixteen letters!", 17);
  a = fast_realloc(a, 100000);  // grows, keeping the content
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(static_cast<char*>(a), "sixteen letters!");
  EXPECT_EQ(get_pointer_size(a), 100000u);
  EXPECT_EQ(GetTotalMemoryAllocate(), start + 100000 + 4096);
  // Only 8 bytes remain, with no terminator among them, hence memcmp below.
  a = fast_realloc(a, 8);  // shrinks
  EXPECT_EQ(std::memcmp(a, "sixteen ", 8), 0);
  EXPECT_EQ(GetTotalMemoryAllocate(), start + 8 + 4096);

  // Sizes that can't be had fail without touching the accounts or the block.
  EXPECT_EQ(fast_malloc(SIZE_MAX), nullptr);
  // The result isn't stored in a: on failure the old block stays allocated, and a is still needed
  // to free it. Adding 5 or more to this size would wrap round.
  EXPECT_EQ(fast_realloc(a, SIZE_MAX - 4), nullptr);
  EXPECT_EQ(get_pointer_size(a), 8u);
  EXPECT_EQ(GetTotalMemoryAllocate(), start + 8 + 4096);

  EXPECT_EQ(fast_realloc(b, 0), nullptr);  // size 0 frees
  fast_free(a);
  fast_free(empty);
  fast_free(nullptr);
  EXPECT_EQ(get_pointer_size(nullptr), 0u);
  EXPECT_EQ(GetTotalMemoryAllocate(), start);
}

TEST(FastHeap, AccountsExactlyUnderThreads) {
  const size_t start = GetTotalMemoryAllocate();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      std::vector<void*> blocks;
      for (int i = 0; i < 5000; ++i) {
        blocks.push_back(fast_malloc(static_cast<size_t>(i % 97 + t)));
        // The + 1 keeps the size at 1 to 251: a size of 0 would free the block and leave null in
        // the list.
        if (i % 3 == 0) blocks.back() = fast_realloc(blocks.back(), static_cast<size_t>(i % 251 + 1));
        // Frees the oldest block at 1000 of the 5000 steps; the loop below frees the other 4000.
        if (i % 5 == 0) {
          fast_free(blocks.front());
          blocks.erase(blocks.begin());
        }
      }
      for (void* block : blocks) fast_free(block);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(GetTotalMemoryAllocate(), start);
}

std::string g_reports;
void ReportA() { g_reports += "A"; }
void ReportB() { g_reports += "B"; }

TEST(FastHeap, ReportsThroughEachRegisteredCallbackOnce) {
  g_reports.clear();
  register_fastheap(ReportA);
  register_fastheap(ReportB);
  register_fastheap(ReportA);
  register_fastheap(nullptr);
  report_fastheap();
  EXPECT_EQ(g_reports, "AB");

  // One call undoes both registrations of ReportA. The text isn't cleared, so this report adds a
  // single B to AB.
  unregister_fastheap(ReportA);
  report_fastheap();
  EXPECT_EQ(g_reports, "ABB");
  unregister_fastheap(ReportB);
  report_fastheap();
  EXPECT_EQ(g_reports, "ABB");
}

}  // namespace
