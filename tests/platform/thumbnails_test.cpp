// Tests of the in-process object creation and the video thumbnail service: classes found by their
// ids, a factory put in place and taken back, and the real service refusing what is not a video
// (a FIFO among them).
// (The real service on a video the tests write is tested with the album's video thumbnails.)
#include "platform/thumbnails.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/bstr.h"
#include "support/TempDeviceRoot.h"

namespace {

namespace thumbnails = platform::thumbnails;

constexpr thumbnails::Guid kOtherId{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(Thumbnails, ObjectsAreMadeByClassAndInterface) {
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(thumbnails::CreateInstance(kOtherId, thumbnails::kInProcServer, thumbnails::kIidGetThumbnail, &object),
            thumbnails::kClassNotRegistered);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(thumbnails::CreateInstance(thumbnails::kClsidGetThumbnail, thumbnails::kInProcServer, kOtherId, &object),
            thumbnails::kNoInterface);
  EXPECT_EQ(thumbnails::CreateInstance(thumbnails::kClsidGetThumbnail, 4, thumbnails::kIidGetThumbnail, &object),
            thumbnails::kClassNotRegistered)
      << "only in-process servers";

  int made = 0;
  thumbnails::ClassFactory previous = thumbnails::RegisterClassFactory(
      thumbnails::kClsidGetThumbnail, [&made](const thumbnails::Guid&, void** out) {
        ++made;
        *out = nullptr;
        return thumbnails::kFail;
      });
  EXPECT_TRUE(previous);
  EXPECT_EQ(thumbnails::CreateInstance(thumbnails::kClsidGetThumbnail, thumbnails::kInProcServer,
                                       thumbnails::kIidGetThumbnail, &object),
            thumbnails::kFail);
  EXPECT_EQ(made, 1);
  thumbnails::RegisterClassFactory(thumbnails::kClsidGetThumbnail, previous);
  ASSERT_EQ(thumbnails::CreateInstance(thumbnails::kClsidGetThumbnail, thumbnails::kInProcServer,
                                       thumbnails::kIidGetThumbnail, &object),
            thumbnails::kOk);
  EXPECT_EQ(made, 1);
  static_cast<thumbnails::IGetThumbnail*>(object)->Release();
}

TEST(Thumbnails, TheServiceFailsOnWhatIsNotAVideo) {
  void* object = nullptr;
  ASSERT_EQ(thumbnails::CreateInstance(thumbnails::kClsidGetThumbnail, thumbnails::kInProcServer,
                                       thumbnails::kIidGetThumbnail, &object),
            thumbnails::kOk);
  auto* service = static_cast<thumbnails::IGetThumbnail*>(object);
  // Nor on a FIFO of the device (not waited on).
  t7test::TempDeviceRoot root;
  ASSERT_EQ(::mkfifo((root.HostFolder() + "/waiting.avi").c_str(), 0600), 0);
  for (const char16_t* path : {u"\\no such video.avi", u"", u"\\waiting.avi"}) {
    platform::Bstr text = platform::SysAllocString(path);
    platform::gdi::Object bitmap = reinterpret_cast<platform::gdi::Object>(1);
    int32_t width = 256, height = 256;
    EXPECT_TRUE(thumbnails::Failed(service->get_Thumbnail(text, &bitmap, &width, &height)));
    EXPECT_EQ(bitmap, nullptr);
    platform::SysFreeString(text);
  }
  EXPECT_EQ(service->Release(), 0u);
}

}  // namespace
