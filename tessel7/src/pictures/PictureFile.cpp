// PictureFile.cpp - a picture file's head read before its body.
#include "tessel7/pictures/PictureFile.h"

#include "platform/files.h"
#include "tessel7/pictures/PictureHeader.h"

namespace tessel7 {

namespace {

// Whether the head of a longer file of `fileBytes` already tells how its load ends, whatever
// follows (the whole file, read, counts in what its decode holds).
bool DecidedByItsHead(const uint8_t* head, size_t length, uint64_t fileBytes, bool textureOnly) {
  PictureHeader header;
  const PictureHeader::Status status = header.Read(head, length, textureOnly, fileBytes);
  return status == PictureHeader::Status::Unknown || status == PictureHeader::Status::Refused ||
         header.format == PictureHeader::Format::Qtc;
}

}  // namespace

std::optional<std::vector<uint8_t>> PictureFile::Read(std::u16string_view devicePath, bool textureOnly,
                                                      uint64_t* fileBytes) {
  namespace files = platform::files;
  const auto file = files::File::OpenToRead(devicePath, files::kPictureLimit);
  if (!file) return std::nullopt;
  *fileBytes = file->Size();
  std::vector<uint8_t> bytes(kHeaderBytes);
  uint32_t done = 0;
  if (!file->Read(bytes.data(), kHeaderBytes, &done)) return std::nullopt;
  bytes.resize(done);
  if (done < kHeaderBytes || DecidedByItsHead(bytes.data(), bytes.size(), *fileBytes, textureOnly)) return bytes;
  if (!file->ReadToEnd(bytes, files::kPictureLimit - done)) return std::nullopt;
  return bytes;
}

}  // namespace tessel7
