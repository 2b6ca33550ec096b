// thumbnails.cpp - the in-process object creation and the video thumbnail service: the file opened
// through the file layer, a frame of it (a tenth of the way in) taken by the video frame reader,
// scaled to the size asked for, handed back as a 32-bit top-down bitmap. The reader's library, and
// the media libraries it brings, are loaded when the first thumbnail is asked for, and stay for the
// life of the process; a process that never asks does not load them.
#include "platform/thumbnails.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "VideoFrameReader.h"
#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/text.h"

namespace platform::thumbnails {

namespace {

namespace frames = platform::videoframes;

bool Before(const Guid& a, const Guid& b) {
  return std::tie(a.data1, a.data2, a.data3) < std::tie(b.data1, b.data2, b.data3) ||
         (std::tie(a.data1, a.data2, a.data3) == std::tie(b.data1, b.data2, b.data3) &&
          std::memcmp(a.data4, b.data4, sizeof a.data4) < 0);
}

struct GuidOrder {
  bool operator()(const Guid& a, const Guid& b) const { return Before(a, b); }
};

// The reader's entry, from its library beside this one, loaded on first use and kept; null when it
// can't be loaded (the reason is on the debug output).
frames::TakeFrameFunction TakeFrame() {
  static const struct Reader {
    library::Handle handle;  // kept: the library stays loaded for the process
    frames::TakeFrameFunction take;
  } reader = [] {
    const library::Handle handle = library::Load(Utf8ToUtf16(library::ProjectFile(u"videoframes.dll")));
    return Reader{handle, handle ? library::SymbolAs<frames::TakeFrameFunction>(handle, frames::kTakeFrameSymbol) : nullptr};
  }();
  return reader.take;
}

// The open file, as the reader reads it.
class FileSource : public frames::VideoSource {
 public:
  explicit FileSource(files::File& file) : m_file(file) {}
  int Read(uint8_t* buffer, int size) override {
    uint32_t done = 0;
    return size >= 0 && m_file.Read(buffer, static_cast<uint32_t>(size), &done) ? static_cast<int>(done) : -1;
  }
  bool SeekTo(int64_t offset) override { return m_file.Seek(offset, files::SeekOrigin::Begin) == offset; }
  int64_t Size() override { return static_cast<int64_t>(m_file.Size()); }

 private:
  files::File& m_file;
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
    if (m_stopped) return kFail;
    const frames::TakeFrameFunction take = TakeFrame();
    if (!take) return kFail;
    const std::u16string name(path, SysStringLen(path));
    const auto file = files::File::Open(name, files::kRead, files::kOpenExisting);
    if (!file) return kFail;
    FileSource source(*file);
    const int64_t deadline = PerformanceCounter() + int64_t{kThumbnailDeadlineMs} * PerformanceFrequency() / 1000;
    const std::function<bool()> interrupted = [this, deadline] {
      return m_stopped.load() || PerformanceCounter() > deadline;
    };
    const int side = std::clamp(std::max(*width, *height), 1, frames::VideoFrameReader::kMaxSide);
    frames::VideoFrame frame;
    std::string reason;
    const frames::FrameResult result = take(source, interrupted, side, &frame, &reason);
    if (result != frames::FrameResult::kTaken) {
      if (result == frames::FrameResult::kStopped && !m_stopped) {
        reason = "took longer than " + std::to_string(kThumbnailDeadlineMs / 1000) + " seconds";
      }
      DebugOutput(FormatString(u"VideoThumbnail: no thumbnail of %s: %hs\n", name.c_str(), reason.c_str()));
      return kFail;
    }
    gdi::BitmapInfo info;
    info.width = frame.width;
    info.height = -frame.height;  // top-down
    info.bitCount = 32;
    info.compression = gdi::kRgb;
    void* bits = nullptr;
    gdi::Object made = gdi::CreateDibSection(nullptr, info, &bits);
    if (!made) return kOutOfMemory;
    std::memcpy(bits, frame.pixels.data(), frame.pixels.size());  // rows of 32-bit pixels need no padding
    *bitmap = made;
    *width = frame.width;
    *height = frame.height;
    return kOk;
  }

  int32_t SetStopped(bool stopped) override {
    m_stopped = stopped;
    return kOk;
  }

 private:
  std::atomic<uint32_t> m_references{1};
  std::atomic<bool> m_stopped{false};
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
