// thumbnails.cpp - the in-process object creation and the video thumbnail service over
// libffmpegthumbnailer: a frame of the video (a tenth of the way in) scaled to the size asked for,
// handed back as a 32-bit top-down bitmap. The thumbnailing library, and the media libraries it
// brings, are loaded when the first thumbnail is asked for, and stay for the life of the process;
// a process that never asks does not load them.
#include "platform/thumbnails.h"

#include <libffmpegthumbnailer/videothumbnailerc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>

#include "platform/files.h"
#include "platform/library.h"

namespace platform::thumbnails {

namespace {

bool Before(const Guid& a, const Guid& b) {
  return std::tie(a.data1, a.data2, a.data3) < std::tie(b.data1, b.data2, b.data3) ||
         (std::tie(a.data1, a.data2, a.data3) == std::tie(b.data1, b.data2, b.data3) &&
          std::memcmp(a.data4, b.data4, sizeof a.data4) < 0);
}

struct GuidOrder {
  bool operator()(const Guid& a, const Guid& b) const { return Before(a, b); }
};

// The entry points of the thumbnailing library, loaded on first use; all null when it can't be
// loaded (the reason is on the debug output).
struct Thumbnailer {
  decltype(&video_thumbnailer_create) create = nullptr;
  decltype(&video_thumbnailer_destroy) destroy = nullptr;
  decltype(&video_thumbnailer_create_image_data) createImageData = nullptr;
  decltype(&video_thumbnailer_destroy_image_data) destroyImageData = nullptr;
  decltype(&video_thumbnailer_set_size) setSize = nullptr;
  decltype(&video_thumbnailer_generate_thumbnail_to_buffer) generateToBuffer = nullptr;
  library::Handle handle = nullptr;  // kept: the library stays loaded for the process

  bool Loaded() const { return create && destroy && createImageData && destroyImageData && setSize && generateToBuffer; }

  static const Thumbnailer& Get() {
    static const Thumbnailer thumbnailer = [] {
      Thumbnailer entries;
      const library::Handle handle = entries.handle = library::Load(u"libffmpegthumbnailer.so.4");
      if (!handle) return entries;
      const auto find = [handle](auto& entry, const char* name) {
        entry = library::SymbolAs<std::remove_reference_t<decltype(entry)>>(handle, name);
      };
      find(entries.create, "video_thumbnailer_create");
      find(entries.destroy, "video_thumbnailer_destroy");
      find(entries.createImageData, "video_thumbnailer_create_image_data");
      find(entries.destroyImageData, "video_thumbnailer_destroy_image_data");
      find(entries.setSize, "video_thumbnailer_set_size");
      find(entries.generateToBuffer, "video_thumbnailer_generate_thumbnail_to_buffer");
      return entries;
    }();
    return thumbnailer;
  }
};

// A counted object that answers for IGetThumbnail.
class VideoThumbnailService : public IGetThumbnail {
 public:
  uint32_t AddRef() override { return ++m_references; }
  uint32_t Release() override {
    const uint32_t left = --m_references;
    if (left == 0) delete this;
    return left;
  }

  int32_t get_Thumbnail(Bstr path, gdi::Object* bitmap, int32_t* width, int32_t* height) override {
    if (!bitmap || !width || !height) return kInvalidArgument;
    *bitmap = nullptr;
    if (!path || SysStringLen(path) == 0) return kInvalidArgument;
    const int32_t side = std::max({*width, *height, int32_t{1}});
    const Thumbnailer& library = Thumbnailer::Get();
    if (!library.Loaded()) return kFail;
    const std::optional<std::string> host = files::ConfinedHostPath(path);
    if (!host) return kFail;
    std::unique_ptr<video_thumbnailer, decltype(library.destroy)> thumbnailer(library.create(), library.destroy);
    std::unique_ptr<image_data, decltype(library.destroyImageData)> image(library.createImageData(),
                                                                          library.destroyImageData);
    if (!thumbnailer || !image) return kOutOfMemory;
    thumbnailer->thumbnail_image_type = Rgb;
    thumbnailer->maintain_aspect_ratio = 1;
    library.setSize(thumbnailer.get(), side, side);
    if (library.generateToBuffer(thumbnailer.get(), host->c_str(), image.get()) != 0) return kFail;
    const int w = image->image_data_width, h = image->image_data_height;
    if (w <= 0 || h <= 0 || !image->image_data_ptr || image->image_data_size < w * h * 3) return kFail;
    gdi::BitmapInfo info;
    info.width = w;
    info.height = -h;  // top-down
    info.bitCount = 32;
    info.compression = gdi::kRgb;
    void* bits = nullptr;
    gdi::Object made = gdi::CreateDibSection(nullptr, info, &bits);
    if (!made) return kOutOfMemory;
    for (int y = 0; y < h; ++y) {
      const uint8_t* in = image->image_data_ptr + size_t(y) * size_t(w) * 3;
      uint8_t* out = static_cast<uint8_t*>(bits) + size_t(y) * size_t(w) * 4;
      for (int x = 0; x < w; ++x, in += 3, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 0;
      }
    }
    *bitmap = made;
    *width = w;
    *height = h;
    return kOk;
  }

 private:
  std::atomic<uint32_t> m_references{1};
};

int32_t MakeVideoThumbnailService(const Guid& iid, void** object) {
  if (!(iid == kIidGetThumbnail)) return kNoInterface;
  *object = static_cast<IGetThumbnail*>(new VideoThumbnailService);
  return kOk;
}

std::mutex g_classesLock;

std::map<Guid, ClassFactory, GuidOrder>& Classes() {
  static std::map<Guid, ClassFactory, GuidOrder> classes{{kClsidGetThumbnail, MakeVideoThumbnailService}};
  return classes;
}

}  // namespace

bool operator==(const Guid& a, const Guid& b) { return !Before(a, b) && !Before(b, a); }

int32_t CreateInstance(const Guid& clsid, uint32_t context, const Guid& iid, void** object) {
  if (!object) return kInvalidArgument;
  *object = nullptr;
  ClassFactory factory;
  {
    std::lock_guard<std::mutex> hold(g_classesLock);
    const auto found = Classes().find(clsid);
    if (found != Classes().end()) factory = found->second;
  }
  if (!factory || (context & kInProcServer) == 0) return kClassNotRegistered;
  return factory(iid, object);
}

ClassFactory RegisterClassFactory(const Guid& clsid, ClassFactory factory) {
  std::lock_guard<std::mutex> hold(g_classesLock);
  auto& classes = Classes();
  ClassFactory previous;
  const auto found = classes.find(clsid);
  if (found != classes.end()) {
    previous = std::move(found->second);
    classes.erase(found);
  }
  if (factory) classes.emplace(clsid, std::move(factory));
  return previous;
}

}  // namespace platform::thumbnails
