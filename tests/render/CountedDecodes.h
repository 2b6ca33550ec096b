// CountedDecodes.h - the texture cache's decode budget in force for a test (the test programs run
// without one, so that every other test's frame shows the pictures it names), set to a number of
// loads of a given picture a frame, and the files read counted meanwhile. The budget counts the
// work of each load (ResourceCache::kLoadCost and the bytes it went through), never time, so the
// loads a frame takes are known from the pictures alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "tessel7/render/Image.h"
#include "tessel7/render/ResourceCache.h"

namespace t7test {

class CountedDecodes {
 public:
  // A budget that `loads` loads of the picture at `path` (a device path) take whole.
  CountedDecodes(const std::u16string& path, int loads) {
    tessel7::ResourceCache::SetDecodeBudget(static_cast<uint64_t>(loads) * LoadCost(path));
    platform::files::SetReadRedirect([this](std::u16string_view) -> std::optional<std::u16string> {
      ++m_reads;
      return std::nullopt;
    });
  }
  ~CountedDecodes() {
    platform::files::SetReadRedirect(nullptr);
    tessel7::ResourceCache::SetDecodeBudget(0);
  }
  CountedDecodes(const CountedDecodes&) = delete;
  CountedDecodes& operator=(const CountedDecodes&) = delete;

  int Reads() const { return m_reads; }

  // What a load of the picture at `path` counts in a frame's budget, loaded as the cache loads it.
  static uint64_t LoadCost(const std::u16string& path) {
    tessel7::Image image;
    image.TextureOnly(true);
    image.LoadFile(path.c_str());
    return tessel7::ResourceCache::kLoadCost + image.LoadBytes();
  }

 private:
  int m_reads = 0;
};

}  // namespace t7test
