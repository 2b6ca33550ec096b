// TextureAtlas.h - the resource cache's atlas: small pictures and text bitmaps made into cells of
// shared pages (AtlasPage) instead of textures of their own, so that the quads of many pictures and
// texts are drawn with one texture, and in few draws. A cell's texels are those its own texture would
// have (texture size, 16 bits, packed and dithered the same way), with a border of one texel all
// round holding what its own texture's wrapping reads beyond each edge: a picture's opposite edge (its
// texture repeats), a text's next row and column of its bitmap, or its edge where the bitmap ends
// (it clamps), so that the pixels drawn are those of its own texture. Opaque texels (5-6-5, pictures
// and texts) and texels with alpha (4-4-4-4) have pages of their own. A page starts small and grows
// as cells come; a new one is made only when the others of its kind are full at their largest. UI
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "AtlasPage.h"
#include "tessel7/foundation/BString.h"
#include "tessel7/render/Image.h"
#include "tessel7/render/TextureResource.h"

namespace tessel7 {

class TextureAtlas {
 public:
  // The largest side of a picture placed in the atlas (larger ones keep a texture of their own). A
  // text (the part of its bitmap its drawing reads) is placed when it has no more texels than such a
  // picture and no side over kLongestText: texts are long and low. A page is at most kPageSide texels
  // a side (less when GL's textures can't be that large), and at least kSmallestPage.
  static constexpr int kLargestPicture = 256;
  static constexpr int kLongestText = 512;
  static constexpr int kPageSide = 1024;
  static constexpr int kSmallestPage = 64;

  // What the atlas holds: its pages, their texels' bytes and the pictures and texts in them.
  struct Figures {
    size_t pages = 0;
    size_t bytes = 0;
    size_t pictures = 0;
  };

  // The picture's cell, from its texels at texture size; null when they don't suit the atlas (a
  // side over kLargestPicture, another kind of texel) or GL can't take them. `key` names the
  // picture in the resource cache.
  boost::shared_ptr<TextureResource> Place(const Image::Texels& texels, const Bstrlib::BString& key);
  // A text's cell: of a 5-6-5 bitmap of textureWidth x textureHeight (powers of two; rows `pitch`
  // texels apart), the top-left width x height texels its drawing reads; null when these are larger
  // than the atlas takes a text (kLongestText), when they do not fit in a page, or when GL can't take
  // them.
  boost::shared_ptr<TextureResource> PlaceBitmap(const uint16_t* bitmap, int pitch, int textureWidth,
                                                 int textureHeight, int width, int height);
  Figures GetFigures() const;

 private:
  // The cell's texels (rows of its width rounded up to an even number) into a page of their kind.
  boost::shared_ptr<TextureResource> PlaceCell(const std::vector<uint16_t>& texels, int width, int height,
                                              int textureWidth, int textureHeight, unsigned format, unsigned type,
                                              const Bstrlib::BString& key);
  // A page of the kind with room for a cell of width x height, grown or made as needed; null, with
  // no page grown, for a cell larger than a page can be.
  std::shared_ptr<AtlasPage> PageFor(unsigned format, unsigned type, int width, int height, int* x, int* y);

  std::vector<std::weak_ptr<AtlasPage>> m_pages;
  int m_side = 0;  // the pages' largest side, once GL has been asked
};

}  // namespace tessel7
