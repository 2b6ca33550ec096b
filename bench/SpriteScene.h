// SpriteScene.h - the scene file of the sprite-load benchmarks (bench/sprite_load_bench.cpp, and
// sprite-load-once, which loads it once in a process of its own), and their floor's work on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace spritescene {

constexpr int kSprites = 10000;

// The file's bytes: little-endian UTF-16 behind its signature. A movie whose scene holds the
// sprites, each with a name, a duration, a place, a size, a colour and a texture path, as a scene
// editor writes them.
const std::string& FileBytes();

// What a sprite of the file holds.
struct PlainSprite {
  std::u16string name;
  int32_t duration = 0;
  int32_t position[3] = {};
  int32_t size[2] = {};
  uint8_t color[4] = {};
  std::u16string texturePath;
};

// The floor's work: the file's UTF-16 text (without its signature) turned into UTF-8 and parsed
// with rapidxml, then one plain struct made per sprite holding the same property values (the name
// and the texture path as UTF-16 text, the numbers parsed).
std::vector<PlainSprite> PlainSprites(std::u16string_view text);

}  // namespace spritescene
