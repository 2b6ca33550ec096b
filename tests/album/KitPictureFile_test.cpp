// Tests of what the imaging kit reads from a picture's bytes: the format by signature, the Exif
// orientation and thumbnail, and the quick-view block, including files whose lengths lie.
#include "caps/KitPictureFile.h"

#include <gtest/gtest.h>

#include "TestPictures.h"

namespace {

using albumtest::Bytes;

TEST(KitPictureFile, FormatsAreKnownByTheirBytes) {
  for (caps::KitFormat format : {caps::kFormatJpeg, caps::kFormatPng, caps::kFormatGif, caps::kFormatBmp,
                                 caps::kFormatWbmp, caps::kFormatTiff}) {
    const Bytes bytes = albumtest::QuartersPicture(format, 24, 16);
    EXPECT_EQ(caps::DetectFormat(bytes.data(), bytes.size()), format);
  }
  // A WBMP header whose rows do not fill the file, and bytes of nothing.
  const Bytes notWbmp = {0, 0, 8, 2, 0xFF};
  EXPECT_EQ(caps::DetectFormat(notWbmp.data(), notWbmp.size()), caps::kFormatUnknown);
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(caps::DetectFormat(text.data(), text.size()), caps::kFormatUnknown);
  EXPECT_EQ(caps::DetectFormat(text.data(), 0), caps::kFormatUnknown);
}

TEST(KitPictureFile, TheExifOrientationIsReadAndIsOneWhenAbsent) {
  const Bytes jpeg = albumtest::QuartersPicture(caps::kFormatJpeg, 32, 24);
  for (int orientation : {1, 3, 6, 8}) {
    const Bytes file = albumtest::SpliceAfterStart(jpeg, albumtest::ExifSegment(orientation, {}));
    int read = 0;
    EXPECT_EQ(caps::ReadExifOrientation(file.data(), file.size(), &read), caps::CERR_OK);
    EXPECT_EQ(read, orientation);
  }
  const Bytes noTag = albumtest::SpliceAfterStart(jpeg, albumtest::ExifSegment(0, {}));
  for (const Bytes* file : {&jpeg, &noTag}) {
    int read = 0;
    EXPECT_EQ(caps::ReadExifOrientation(file->data(), file->size(), &read), caps::CERR_OK);
    EXPECT_EQ(read, 1);
  }
}

TEST(KitPictureFile, TheExifThumbnailIsCopiedOutOfTheSegment) {
  const Bytes thumbnail = albumtest::PlainJpeg(16, 12, albumtest::kBlue);
  const Bytes file = albumtest::SpliceAfterStart(albumtest::QuartersPicture(caps::kFormatJpeg, 32, 24),
                                                 albumtest::ExifSegment(1, thumbnail));
  caps::KitBuffer* out = nullptr;
  ASSERT_EQ(caps::ReadExifThumbnail(file.data(), file.size(), &out), caps::CERR_OK);
  EXPECT_EQ(Bytes(out->data, out->data + out->size), thumbnail);
  caps::KitBufferDestroy(out);
}

// Files whose segments claim more than they hold: every reader stays within the bytes and finds
// nothing.
TEST(KitPictureFile, LyingLengthsFindNothing) {
  const Bytes jpeg = albumtest::QuartersPicture(caps::kFormatJpeg, 32, 24);
  const Bytes thumbnail = albumtest::PlainJpeg(16, 12, albumtest::kBlue);

  // The file ends half-way through the thumbnail; the segment's length still claims all of it.
  const Bytes exif = albumtest::ExifSegment(6, thumbnail);
  Bytes cut = albumtest::SpliceAfterStart(jpeg, exif);
  cut.resize(2 + exif.size() - thumbnail.size() / 2);
  // A thumbnail length far beyond the segment, the segment itself well formed.
  Bytes longThumbnail = albumtest::ExifSegment(6, thumbnail);
  const size_t lengthAt = 4 + 6 + 8 + 2 + 12 + 4 + 2 + 12 + 8;  // IFD1's second entry's value
  longThumbnail[lengthAt] = 0xFF;
  longThumbnail[lengthAt + 1] = 0xFF;
  longThumbnail[lengthAt + 2] = 0xFF;
  const Bytes longFile = albumtest::SpliceAfterStart(jpeg, longThumbnail);

  for (const Bytes* file : {static_cast<const Bytes*>(&cut), &longFile}) {
    caps::KitBuffer* out = nullptr;
    EXPECT_EQ(caps::ReadExifThumbnail(file->data(), file->size(), &out), caps::CERR_ITEM_NOT_FOUND);
    EXPECT_EQ(out, nullptr);
  }
  int orientation = 0;
  EXPECT_EQ(caps::ReadExifOrientation(cut.data(), cut.size(), &orientation), caps::CERR_OK);
  EXPECT_EQ(orientation, 1);

  Bytes quickCut = albumtest::SpliceAfterStart(jpeg, albumtest::QuickViewSegment());
  quickCut.resize(2 + 10);
  caps::KitBuffer* block = nullptr;
  EXPECT_EQ(caps::ReadQuickView(quickCut.data(), quickCut.size(), &block), caps::CERR_ITEM_NOT_FOUND);
}

TEST(KitPictureFile, TheQuickViewBlockIsFoundOnlyBeforeTheScanAndWithItsTags) {
  const Bytes jpeg = albumtest::QuartersPicture(caps::kFormatJpeg, 32, 24);
  const Bytes found = albumtest::SpliceAfterStart(
      albumtest::SpliceAfterStart(jpeg, albumtest::ExifSegment(1, {})), albumtest::QuickViewSegment());
  caps::KitBuffer* block = nullptr;
  ASSERT_EQ(caps::ReadQuickView(found.data(), found.size(), &block), caps::CERR_OK);
  EXPECT_EQ(std::string(block->data, block->data + block->size), "SPMO quick view");
  caps::KitBufferDestroy(block);

  // After the start of scan: the segment is image data, not a header.
  Bytes late = jpeg;
  const Bytes segment = albumtest::QuickViewSegment();
  late.insert(late.end() - 2, segment.begin(), segment.end());
  // "SCALADO" without the block's tag.
  Bytes untagged = segment;
  untagged[4 + 11] = 'X';
  const Bytes noTag = albumtest::SpliceAfterStart(jpeg, untagged);
  for (const Bytes* file : {static_cast<const Bytes*>(&late), &noTag}) {
    EXPECT_EQ(caps::ReadQuickView(file->data(), file->size(), &block), caps::CERR_ITEM_NOT_FOUND);
  }
}

}  // namespace
