// thumbnails.h - the system's video thumbnail service and the in-process object creation it is
// reached through. An object is created by its class id and the interface id asked for, from the
// factory registered for the class; the thumbnail class is registered from the start with the
// service over FFmpeg's libraries, and a test may register a stand-in in its place. Results are
// the system's 32-bit result codes: negative ones are failures.
//
// The service reads only the file named, opened through the device's file layer (inside the root,
// a regular file), and only the containers and codecs a phone records (MP4, 3GP, MOV and AVI; H.263,
// MPEG-4, H.264, HEVC and Motion JPEG): a playlist or any other reference to another file is refused,
// as is every other format, whatever the file's name. A thumbnail that takes longer than
// kThumbnailDeadlineMs, or that its owner stops, is given up at its next read or packet.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/bstr.h"
#include "platform/export.h"
#include "platform/gdi.h"

namespace platform::thumbnails {

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
PLATFORM_API bool operator==(const Guid& a, const Guid& b);

// The video thumbnail class and its interface.
constexpr Guid kClsidGetThumbnail{0x46E80774, 0xC70A, 0x4C94, {0x99, 0xDA, 0x8F, 0x1F, 0x46, 0x89, 0x14, 0xDB}};
constexpr Guid kIidGetThumbnail{0x9D2CCE58, 0xFF8B, 0x4765, {0x99, 0xB0, 0x75, 0x29, 0x7B, 0xF3, 0x35, 0x1C}};

// Creation contexts: only in-process servers exist here.
constexpr uint32_t kInProcServer = 1;

constexpr int32_t kOk = 0;
constexpr int32_t kFail = static_cast<int32_t>(0x80004005);
constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002);
constexpr int32_t kInvalidArgument = static_cast<int32_t>(0x80070057);
constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000E);
constexpr int32_t kClassNotRegistered = static_cast<int32_t>(0x80040154);

inline bool Failed(int32_t result) { return result < 0; }

// Counted like every object of the system: the creator's reference is given back with Release.
class IUnknownObject {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  virtual ~IUnknownObject() = default;
};

class IGetThumbnail : public IUnknownObject {
 public:
  // A bitmap of a frame of the video at `path` (a device path): 16 or 32 bits per pixel, rows
  // top-down. *width and *height ask for a size (the longer side is kept to the larger of them,
  // the video's proportions kept) and give back the bitmap's. The bitmap belongs to the caller,
  // who deletes it. A file that can't be read fails.
  virtual int32_t get_Thumbnail(Bstr path, gdi::Object* bitmap, int32_t* width, int32_t* height) = 0;
  // While stopped, a thumbnail being made on another thread gives up at its next read or packet, and
  // every request fails at once: an owner that shuts down stops the service before it waits for the
  // thread that asks, so that it never waits on a read that stalls.
  virtual int32_t SetStopped(bool stopped) = 0;
};

constexpr uint32_t kThumbnailDeadlineMs = 10000;

// Makes an object of a class for the interface asked for: kOk with a counted reference in
// *object, kClassNotRegistered, kNoInterface, or the factory's failure.
using ClassFactory = std::function<int32_t(const Guid& iid, void** object)>;
PLATFORM_API int32_t CreateInstance(const Guid& clsid, uint32_t context, const Guid& iid, void** object);
// Puts a factory in place for a class (an empty one removes the class) and returns the one that
// was there, so that a test can put it back.
PLATFORM_API ClassFactory RegisterClassFactory(const Guid& clsid, ClassFactory factory);

}  // namespace platform::thumbnails
