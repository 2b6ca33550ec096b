// Tests of the texture memory account: what a texture name counts is taken whole or not at all, so
// a refusal anywhere in Hold leaves the sum as it was, and a deletion gives back what was taken.
#include "TextureMemory.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <new>

#include "luart/ceiling.h"
#include "luart/limits.h"
#include "RenderTest.h"
#include "tessel7/bindings/luaopen_tessel7.h"

namespace {

using tessel7::TextureMemory;

class TextureMemoryTest : public t7test::RenderTest {
 protected:
  ~TextureMemoryTest() override { luart::SetMemoryLimit(m_limit); }
  const size_t m_limit = luart::MemoryLimit();
};

// Room for the level's bytes but not for the name's record as well: inside a refusing call the
// record's allocation is refused. Whichever is refused, nothing stays counted.
TEST_F(TextureMemoryTest, ARefusedHoldTakesNothing) {
  luart::TakesRefusals(reinterpret_cast<const void*>(&luaopen_tessel7));
  constexpr size_t kLevel = size_t(1) << 20;
  {
    // The account's table lives for the process: made before anything is measured.
    GLuint name = 0;
    glGenTextures(1, &name);
    ASSERT_TRUE(TextureMemory::Hold(name, 1));
    TextureMemory::Delete(name);
  }
  for (const size_t room : {kLevel, kLevel - 1, size_t(0)}) {
    SCOPED_TRACE(room);
    GLuint name = 0;
    glGenTextures(1, &name);
    const size_t before = luart::MemoryInUse();
    bool held = false;
    {
      const luart::EngineCall call(true);
      luart::SetMemoryLimit(before + room);
      try {
        held = TextureMemory::Hold(name, kLevel);
      } catch (const std::bad_alloc&) {
        held = false;
      }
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
