// PhotoJpeg.h - what the JPEG benchmarks share: one photo-like picture and the choice of the DCT
// scale that the engine's paths and their floors decode it at.
#pragma once

#include <cstdint>
#include <cstdio>
#include <jpeglib.h>

#include <vector>

// A 2048 x 1536 JPEG of smooth gradients with fine detail, quality 90, made once.
const std::vector<uint8_t>& PhotoJpeg();
constexpr int kPhotoWidth = 2048;
constexpr int kPhotoHeight = 1536;

// Sets the decoder (its header read) to the smallest of the scales 1/1 to 1/8 that still decodes to
// at least width x height.
void ScaleToCover(jpeg_decompress_struct* decoder, unsigned width, unsigned height);
