// TextureAtlas.h - the resource cache's atlas: small pictures made into cells of shared pages
// (AtlasPage) instead of textures of their own, so that the quads of many pictures are drawn with one
// texture, and in one draw. A cell's texels are those its own texture would have (texture size, 16
// bits, packed and dithered the same way), with a border of one texel all round holding what its own
// texture's wrapping reads beyond each edge: the picture's opposite edge (its texture repeats), so
// that the pixels drawn are those of its own texture. Opaque pictures (5-6-5) and pictures with alpha
// (4-4-4-4) have pages of their own. A page starts small and grows as cells come; a new one is made
// only when the others of its kind are full at their largest. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "AtlasPage.h"
#include "tessel7/BString.h"
#include "tessel7/Image.h"
#include "tessel7/TextureResource.h"

namespace tessel7 {

class TextureAtlas {
 public:
  // The largest picture side placed in the atlas; a page is at most kPageSide texels a side (less
  // when GL's textures can't be that large), and at least kSmallestPage.
  static constexpr int kLargestPicture = 256;
  static constexpr int kPageSide = 1024;
  static constexpr int kSmallestPage = 64;

  // What the atlas holds: its pages, their texels' bytes and the pictures in them.
  struct Figures {
    size_t pages = 0;
    size_t bytes = 0;
    size_t pictures = 0;
  };

  // The picture's cell, from its texels at texture size; null when they don't suit the atlas (a
  // side over kLargestPicture, another kind of texel) or GL can't take them. `key` names the
  // picture in the resource cache.
  boost::shared_ptr<TextureResource> Place(const Image::Texels& texels, const Bstrlib::BString& key);
  Figures GetFigures() const;

 private:
  // The cell's texels (rows of its width rounded up to an even number) into a page of their kind.
  boost::shared_ptr<TextureResource> PlaceCell(const std::vector<uint16_t>& texels, int width, int height,
                                              int textureWidth, int textureHeight, unsigned format, unsigned type,
                                              const Bstrlib::BString& key);
  // A page of the kind with room for a cell of width x height, grown or made as needed.
  std::shared_ptr<AtlasPage> PageFor(unsigned format, unsigned type, int width, int height, int* x, int* y);

  std::vector<std::weak_ptr<AtlasPage>> m_pages;
  int m_side = 0;  // the pages' largest side, once GL has been asked
};

}  // namespace tessel7
