// Tests of TextureResource and the deletion queue: a texture released on any thread is deleted on
// the UI thread, a bounded number of names per frame step.
#include "tessel7/render/TextureResource.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "RenderTest.h"
#include "luart/faults.h"
#include "tessel7/scene/Movie.h"

namespace {

class TextureResourceTest : public t7test::RenderTest {
 protected:
  static GLuint NewTextureName() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);  // a name becomes a texture when first bound
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
  }
};

TEST_F(TextureResourceTest, ATextureReleasedOnAnotherThreadIsDeletedOnTheUiThread) {
  const GLuint name = NewTextureName();
  boost::shared_ptr<TextureResource> texture(new TextureResource(name));
  std::thread([held = std::move(texture)]() mutable { held.reset(); }).join();

  ASSERT_EQ(std::vector<uint32_t>{name}, tessel7::Movie::g_FreeTexture);
  EXPECT_EQ(GL_TRUE, glIsTexture(name));  // only queued so far
  EXPECT_EQ(1u, tessel7::Movie::DeleteQueuedTextures());
  EXPECT_EQ(GL_FALSE, glIsTexture(name));
  EXPECT_TRUE(tessel7::Movie::g_FreeTexture.empty());
}

TEST_F(TextureResourceTest, AFrameStepDeletesAtMostAHundredNamesNewestFirst) {
  std::vector<GLuint> names;
  for (int i = 0; i < 150; ++i) names.push_back(NewTextureName());
  for (GLuint name : names) boost::shared_ptr<TextureResource> released(new TextureResource(name));
  boost::shared_ptr<TextureResource> none(new TextureResource(0));
  none.reset();  // a texture without a name queues nothing

  EXPECT_EQ(100u, tessel7::Movie::DeleteQueuedTextures());
  EXPECT_EQ(GL_TRUE, glIsTexture(names[49]));
  EXPECT_EQ(GL_FALSE, glIsTexture(names[50]));
  EXPECT_EQ(50u, tessel7::Movie::DeleteQueuedTextures(200));
  EXPECT_EQ(GL_FALSE, glIsTexture(names[0]));
  EXPECT_EQ(0u, tessel7::Movie::DeleteQueuedTextures());
}

// The release queues the name into room made when the texture took it: a release when the process
// has no memory left (its next request of the heap fails) asks for none, and the name is queued.
TEST_F(TextureResourceTest, AReleaseAsksTheHeapForNothing) {
  std::vector<boost::shared_ptr<TextureResource>> textures;
  for (int i = 0; i < 40; ++i) textures.emplace_back(new TextureResource(NewTextureName()));
  for (size_t i = 0; i < textures.size(); ++i) {
    luart::FailCountedRequest(1);
    textures[i].reset();
    EXPECT_TRUE(luart::CountedFailurePending()) << "release " << i;
    luart::FailCountedRequest(0);
  }
  EXPECT_EQ(40u, tessel7::Movie::g_FreeTexture.size());
  EXPECT_EQ(40u, tessel7::Movie::DeleteQueuedTextures(200));
}

}  // namespace
