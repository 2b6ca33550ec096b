// Tests of the scene arena: what a scope's thread makes goes into the arena and nothing else does,
// each object in it begins a cache line, objects are destroyed alone in any order across several blocks,
// and an object that outlives the arena's maker keeps its memory until it goes (the address
// sanitizer's runs see any early free), and the blocks kept for later arenas are bounded by what
// the arena that went last held.
#include "tessel7/scene/SceneArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "luart/faults.h"
#include "tessel7/scene/Asset.h"

namespace {

using tessel7::Asset;
using tessel7::SceneArena;

TEST(SceneArena, WhatAScopesThreadMakesLivesInTheArenaUntilItGoesWhateverTheOrder) {
  const size_t before = SceneArena::BytesInUse();
  SceneArena* arena = SceneArena::Make();
  std::vector<Asset*> inside;
  Asset* outside = nullptr;
  Asset* otherThread = nullptr;
  {
    const SceneArena::Scope scope(arena);
    for (int i = 0; i < 2000; ++i) inside.push_back(new Asset());  // past the first blocks
    std::thread([&] { otherThread = new Asset(); }).join();
    {
      const SceneArena::Scope none(nullptr);
      outside = new Asset();
    }
  }
  const size_t held = SceneArena::BytesInUse() - before;
  EXPECT_GE(held, inside.size() * sizeof(Asset));
  // A header and the rest of its last line each, nothing else.
  EXPECT_LE(held, inside.size() * (sizeof(Asset) + SceneArena::kAlignment));
  for (Asset* asset : inside) EXPECT_EQ(reinterpret_cast<uintptr_t>(asset) % SceneArena::kAlignment, 0u);
  delete outside;
  delete otherThread;
  EXPECT_EQ(SceneArena::BytesInUse() - before, held);

  // The maker lets go first; the objects stay usable and go one by one, in no particular order.
  arena->Release();
  std::shuffle(inside.begin(), inside.end(), std::mt19937(7));
  for (Asset* asset : inside) {
    asset->SetInstanceName(u"still here");
    EXPECT_EQ(asset->GetInstanceName(), Bstrlib::BString(u"still here"));
    delete asset;
  }
  EXPECT_EQ(SceneArena::BytesInUse(), before);
}

TEST(SceneArena, AnArenaMadeAfterAnotherWentFillsTheBlocksItLeft) {
  // The second arena's objects land where the first's were: the blocks were kept, not given back.
  std::vector<const void*> first;
  for (int round = 0; round < 2; ++round) {
    SceneArena* arena = SceneArena::Make();
    std::vector<Asset*> made;
    {
      const SceneArena::Scope scope(arena);
      for (int i = 0; i < 100; ++i) made.push_back(new Asset());
    }
    arena->Release();
    if (round == 0) {
      first.assign(made.begin(), made.end());
    } else {
      EXPECT_NE(std::find(first.begin(), first.end(), static_cast<const void*>(made.front())), first.end());
    }
    for (Asset* asset : made) delete asset;
  }
}

// Objects of 40 MB each (blocks of their own, mapped and never touched past their headers) stand in
// for a large scene.
TEST(SceneArena, TheBlocksOfALargeArenaAreKeptForTheNextUntilASmallerOneGoes) {
  constexpr size_t kObject = size_t{40} << 20;
  std::vector<void*> first;
  for (int round = 0; round < 2; ++round) {
    SceneArena* arena = SceneArena::Make();
    std::vector<void*> made;
    {
      const SceneArena::Scope scope(arena);
      for (int i = 0; i < 3; ++i) made.push_back(SceneArena::Allocate(kObject));
    }
    arena->Release();
    for (void* object : made) SceneArena::Free(object);
    EXPECT_GE(SceneArena::KeptBytes(), 3 * kObject) << "all of its blocks wait for the next arena";
    if (round == 0)
      first = made;
    else
      EXPECT_TRUE(std::is_permutation(made.begin(), made.end(), first.begin())) << "loaded again, nothing fresh";
  }

  SceneArena* small = SceneArena::Make();
  {
    const SceneArena::Scope scope(small);
    SceneArena::Free(SceneArena::Allocate(64));
  }
  small->Release();
  EXPECT_LE(SceneArena::KeptBytes(), SceneArena::kKeptBytes) << "what only the large arena needed is given back";
}

// The arena records each block it takes, and gives them back or keeps them as it goes. Without
// memory for the record (every other object here is asked for with the next request of the heap
// failing) the object comes from the heap instead, and an arena that goes when the heap has nothing
// left gives back the blocks it can't keep: neither asks for what it can't be refused.
TEST(SceneArena, WithoutMemoryForItsRecordsTheArenaServesFromTheHeapAndStillGoes) {
  const size_t before = SceneArena::BytesInUse();
  SceneArena* arena = SceneArena::Make();
  std::vector<void*> objects;
  {
    const SceneArena::Scope scope(arena);
    for (int i = 0; i < 60; ++i) {
      luart::FailCountedRequest(i % 2);
      void* object = SceneArena::Allocate(size_t{64} << 10, std::nothrow);
      luart::FailCountedRequest(0);
      objects.push_back(object);
      ASSERT_NE(objects.back(), nullptr) << i;
      std::memset(objects.back(), i, size_t{64} << 10);
    }
  }
  EXPECT_GT(SceneArena::BytesInUse(), before) << "some objects are in the arena";
  arena->Release();
  for (size_t i = 0; i + 1 < objects.size(); ++i) SceneArena::Free(objects[i]);
  luart::FailCountedRequest(1);
  SceneArena::Free(objects.back());  // the last object: the arena goes
  luart::FailCountedRequest(0);
  EXPECT_EQ(SceneArena::BytesInUse(), before);
}

}  // namespace
