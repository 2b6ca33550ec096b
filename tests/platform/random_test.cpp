// Tests of the pseudo-random sequence: the phone's numbers from a seed, again after seeding again.
#include "platform/random.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Random, ASeedGivesTheSameSequenceEachTime) {
  std::vector<int> first, second;
  platform::SeedRandom(1);
  for (int i = 0; i < 5; ++i) first.push_back(platform::Random());
  EXPECT_EQ(first, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
  platform::SeedRandom(1);
  for (int i = 0; i < 5; ++i) second.push_back(platform::Random());
  EXPECT_EQ(first, second);
  platform::SeedRandom(7);
  EXPECT_NE(platform::Random(), 41);
}
