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
  if (done < kHeaderBytes) return bytes;  // the whole file
  PictureHeader header;
  const PictureHeader::Status status = header.Read(bytes.data(), bytes.size(), qtcFormat);
  if (status == PictureHeader::Status::BadSize || status == PictureHeader::Status::Unsized) return bytes;
  if (!file->ReadToEnd(bytes, files::kPictureLimit - done)) return std::nullopt;
  return bytes;
}

}  // namespace tessel7
