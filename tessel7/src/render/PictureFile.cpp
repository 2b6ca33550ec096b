// PictureFile.cpp - a picture file's header read before its body.
#include "PictureFile.h"

#include "PictureHeader.h"
#include "platform/files.h"

namespace tessel7 {

std::optional<std::vector<uint8_t>> PictureFile::Read(std::u16string_view devicePath, int qtcFormat) {
  namespace files = platform::files;
  const auto file = files::File::OpenToRead(devicePath, files::kPictureLimit);
  if (!file) return std::nullopt;
  std::vector<uint8_t> bytes(kHeaderBytes);
  uint32_t done = 0;
  if (!file->Read(bytes.data(), kHeaderBytes, &done)) return std::nullopt;
  bytes.resize(done);
  if (done < kHeaderBytes || RefusedByItsHeader(bytes.data(), bytes.size(), qtcFormat)) return bytes;
  if (!file->ReadToEnd(bytes, files::kPictureLimit - done)) return std::nullopt;
  return bytes;
}

bool PictureFile::RefusedByItsHeader(const uint8_t* head, size_t length, int qtcFormat) {
  PictureHeader header;
  const PictureHeader::Status status = header.Read(head, length, qtcFormat);
  if (status == PictureHeader::Status::BadSize || status == PictureHeader::Status::Unsized) return true;
  // Sides read before the pixels that the head does not hold (a bitmap's), over the bound already.
  return status == PictureHeader::Status::Truncated &&
         uint64_t{header.width} * header.height > PictureHeader::kMaxPixels;
}

}  // namespace tessel7
