// Tests of the row decoders' complaints, which their C libraries (libjpeg, libpng) make through the
// kit's callbacks before they jump back to the kit: said without any request of the heap, so that a
// process that has no memory left gets the broken picture's result and reason, and no C++
// exception crosses the library's frames.
#include "caps/KitRowDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

#include "StreamedPictures.h"
#include "caps/KitProblem.h"
#include "caps/PictureReducer.h"
#include "luart/faults.h"
#include "support/HostilePictures.h"

namespace {

using albumtest::Bytes;

// The stages of a decode as the kit drives them.
enum class Stage { kHeader, kStart, kRows };

// Drives the decoder through its stages; from `failing` on, the thread's next request of the heap
// fails, as when the process has no memory left. The result of the last stage run.
caps::KitResult Decode(caps::KitRowDecoder& decoder, Stage failing) {
  int width = 0, height = 0;
  caps::KitResult result = caps::CERR_OK;
  if (failing == Stage::kHeader) luart::FailCountedRequest(1);
  if ((result = decoder.ReadHeader(&width, &height)) != caps::CERR_OK) return result;
  caps::PictureReducer reducer;
  if (failing == Stage::kStart) luart::FailCountedRequest(1);
  if ((result = decoder.Start(1, &width, &height)) != caps::CERR_OK) return result;
  if ((result = reducer.Start(width, height, 1, 1)) != caps::CERR_OK) return result;
  if (failing == Stage::kRows) luart::FailCountedRequest(1);
  while ((result = decoder.Decode(&reducer, 1 << 16)) == caps::CERR_OK) {
  }
  return result;
}

TEST(KitRowDecoder, ALibrarysComplaintIsSaidWithoutAskingTheHeap) {
  const struct {
    const char* name;
    caps::KitFormat format;
    Bytes file;
    Stage complains;  // the stage in which the library complains, before the kit asks for anything
    const char* reason;
  } cases[] = {
      {"a JPEG of its start and end markers alone", caps::kFormatJpeg, Bytes{0xFF, 0xD8, 0xFF, 0xD9}, Stage::kHeader,
       "a JPEG that libjpeg can't decode ("},
      {"a JPEG of 64 x 64 in 1,001 empty scans", caps::kFormatJpeg, t7test::JpegOfEmptyScans(64, 64, 1001),
       Stage::kStart, "a JPEG of more than 1000 scans"},
      {"a PNG whose data is broken", caps::kFormatPng, t7test::PngOfBrokenData(), Stage::kRows,
       "a PNG that libpng can't decode ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<caps::KitRowDecoder> decoder = caps::KitRowDecoder::For(c.format, c.file.data(), c.file.size());
    ASSERT_NE(decoder, nullptr);
    caps::TakeKitProblem();
    caps::KitResult result = caps::CERR_OK;
    EXPECT_NO_THROW(result = Decode(*decoder, c.complains));
    EXPECT_TRUE(luart::CountedFailurePending()) << "the complaint asked the heap for memory";
    luart::FailCountedRequest(0);
    EXPECT_EQ(result, caps::CERR_CORRUPT_DATA);
    const std::string why = caps::TakeKitProblem();
    EXPECT_EQ(why.rfind(c.reason, 0), 0u) << why;
  }
}

}  // namespace
