// Tests of the texture memory account: what a texture name counts is taken whole or not at all, so
// a refusal anywhere in Hold leaves the sum as it was, and a deletion gives back what was taken.
#include "tessel7/render/TextureMemory.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <new>

#include "luart/ceiling.h"
#include "luart/faults.h"
#include "luart/limits.h"
#include "RenderTest.h"

namespace {

using tessel7::TextureMemory;

class TextureMemoryTest : public t7test::RenderTest {
 protected:
  ~TextureMemoryTest() override { luart::SetMemoryLimit(m_limit); }
  const size_t m_limit = luart::MemoryLimit();
};

// A refusal, for the ceiling (too little room for the level) or for want of memory (the name's
// record can't be made), leaves the sum as it was and nothing kept under the name.
TEST_F(TextureMemoryTest, ARefusedHoldTakesNothing) {
  constexpr size_t kLevel = size_t(1) << 20;
  {
    // The account's table lives for the process: made before anything is measured.
    GLuint name = 0;
    glGenTextures(1, &name);
    ASSERT_TRUE(TextureMemory::Hold(name, 1));
    TextureMemory::Delete(name);
  }
  struct Case {
    size_t room;
    bool recordFails;
  };
  for (const Case c : {Case{kLevel - 1, false}, Case{0, false}, Case{size_t(4) << 20, true}}) {
    SCOPED_TRACE(testing::Message() << c.room << (c.recordFails ? " record fails" : ""));
    GLuint name = 0;
    glGenTextures(1, &name);
    const size_t before = luart::MemoryInUse();
    bool held = false;
    {
      const luart::EngineCall call(true);
      luart::SetMemoryLimit(before + c.room);
      if (c.recordFails) luart::FailCountedRequest(1);
      try {
        held = TextureMemory::Hold(name, kLevel);
      } catch (const std::bad_alloc&) {
        held = false;
      }
      luart::FailCountedRequest(0);
      luart::SetMemoryLimit(m_limit);
    }
    EXPECT_FALSE(held);
    EXPECT_EQ(before, luart::MemoryInUse());
    TextureMemory::Delete(name);
    EXPECT_EQ(before, luart::MemoryInUse());
  }
}

TEST_F(TextureMemoryTest, WhatANameHoldsIsGivenBackAtItsDeletion) {
  GLuint name = 0;
  glGenTextures(1, &name);
  const size_t before = luart::MemoryInUse();
  ASSERT_TRUE(TextureMemory::Hold(name, 4096));
  ASSERT_TRUE(TextureMemory::Hold(name, 1024));
  EXPECT_GE(luart::MemoryInUse(), before + 5120);
  TextureMemory::Delete(name);
  EXPECT_EQ(before, luart::MemoryInUse());
}

}  // namespace
