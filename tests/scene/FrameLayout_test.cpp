// Tests of the memory layout that the scene classes' comments describe for every frame's walks: an
// asset's flags share the object's first line with what finds its class's functions (all the drawing
// reads of an asset); a node's frame block begins a cache line and is two lines long; a sprite's
// drawing block begins a line and is four lines long; each as laid out in an object of a scene's
// arena, which begins a line. Nothing breaks when one stops holding, but every frame reads more
// memory: a member added in the wrong place fails here, saying where the block now lies.
#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/scene/SceneArena.h"

namespace tessel7 {

// Where the blocks lie, in bytes from the start of the object.
struct FrameLayoutCheck {
  using Block = std::pair<size_t, size_t>;  // its first byte, and the byte after it

  static Block AssetFlags(const Asset& asset) {
    return {Offset(asset, asset.m_bLoaded), Offset(asset, asset.m_VisibleValue) + sizeof asset.m_VisibleValue};
  }
  static Block NodeFrame(const Node& node) {
    return {Offset(node, node.m_pInput), Offset(node, node.m_WorldTransform) + sizeof node.m_WorldTransform};
  }
  static Block SpriteDrawing(const GLESSprite2D& sprite) {
    return {Offset(sprite, sprite.m_pTexture), Offset(sprite, sprite.m_Colors) + sizeof sprite.m_Colors};
  }

 private:
  template <class T, class M>
  static size_t Offset(const T& object, const M& member) {
    return static_cast<size_t>(reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&object));
  }
};

}  // namespace tessel7

namespace t7test {
namespace {

using tessel7::FrameLayoutCheck;

constexpr size_t kLine = 64;

::testing::AssertionResult BeginsALineAndSpans(FrameLayoutCheck::Block block, size_t lines) {
  const auto [first, end] = block;
  if (first % kLine == 0 && end - first <= lines * kLine) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the block lies at bytes " << first << " to " << end << ", not at the start of a "
                                       << kLine << "-byte line within " << lines << " lines";
}

TEST(FrameLayout, TheFrameBlocksOfAssetsNodesAndSpritesLieOnTheLinesTheirCommentsName) {
  ASSERT_EQ(tessel7::SceneArena::kAlignment % kLine, 0u) << "an arena's objects begin a line";
  tessel7::GLESSprite2D sprite;
  const tessel7::Node& node = sprite;
  const tessel7::Asset& asset = sprite;

  const auto [flags, flagsEnd] = FrameLayoutCheck::AssetFlags(asset);
  EXPECT_LE(flagsEnd, kLine) << "an asset's flags lie at bytes " << flags << " to " << flagsEnd
                             << ", past the object's first line";
  EXPECT_TRUE(BeginsALineAndSpans(FrameLayoutCheck::NodeFrame(node), 2)) << "the node's frame block";
  EXPECT_TRUE(BeginsALineAndSpans(FrameLayoutCheck::SpriteDrawing(sprite), 4)) << "the sprite's drawing block";
  tessel7::Node plain;
  EXPECT_EQ(FrameLayoutCheck::NodeFrame(plain), FrameLayoutCheck::NodeFrame(node)) << "a plain node's too";
}

}  // namespace
}  // namespace t7test
