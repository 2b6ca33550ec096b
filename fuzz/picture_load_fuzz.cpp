// picture_load_fuzz.cpp - libFuzzer target: arbitrary bytes as a picture the engine loads, decoded
// all the way to the texels of its texture (everything but the GL upload): once for a texture
// alone, as the texture cache loads it (a PNG through libpng, a large JPEG at a reduced scale), and
// once as a script's image, into a bitmap of the image library. The format comes from the bytes,
// over every format the engine reads. No decode may hold more than the picture bound (the run's
// limit on one allocation catches one that does) nor run long (the run's time limit).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessel7/pictures/PictureHeader.h"
#include "tessel7/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const bool textureOnly : {true, false}) {
    std::vector<uint8_t> bytes(data, data + size);  // exactly the input, so over-reads are caught
    tessel7::PictureHeader header;
    const tessel7::PictureHeader::Status status = header.Read(bytes.data(), bytes.size(), textureOnly);
    if (status == tessel7::PictureHeader::Status::Ok &&
        (header.format != tessel7::PictureHeader::Format::Qtc && (header.width == 0 || header.height == 0))) {
      __builtin_trap();
    }
    if (status == tessel7::PictureHeader::Status::Ok && header.bytes > tessel7::PictureHeader::kMaxBytes)
      __builtin_trap();
    tessel7::Image image;  // off the UI thread: a QTC file waits for its upload, no GL call is made
    image.TextureOnly(textureOnly);
    if (!image.LoadMemory(bytes.data(), static_cast<unsigned long>(bytes.size()))) continue;
    if (status != tessel7::PictureHeader::Status::Ok) __builtin_trap();  // only what passed is decoded
    tessel7::Image::Texels texels;
    if (image.GetTexels(texels) && (texels.width > tessel7::Image::kMaxTextureSide ||
                                    texels.height > tessel7::Image::kMaxTextureSide)) {
      __builtin_trap();
    }
  }
  return 0;
}
