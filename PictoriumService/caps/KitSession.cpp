// KitSession.cpp - opening pictures (their size from the header, within the kit's pixel bound), the
// render settings, and renders and JPEG encodes through KitRenderTask.
#include "caps/KitSession.h"

#include <cstring>

#include "caps/JpegCodec.h"
#include "caps/KitMemory.h"
#include "caps/KitPictureFile.h"
#include "caps/KitProblem.h"

namespace caps {
namespace {

constexpr int kJpegQuality = 85;

// The bytes a pixel of raw pixels takes: 2 for 5-6-5; for kColourBgr 4 when the stride has room for
// four, else 3; 0 for another format.
int RawBytesPerPixel(const KitPicture& picture) {
  if (picture.format == kColourRgb565) return 2;
  if (picture.format != kColourBgr) return 0;
  // At a width of 100, a stride of 400 gives 4 and one of 399 gives 3. A stride too short even for
  // 3 also gives 3, and OpenRaw refuses it. The product is taken in 64 bits so that a huge width
  // can't overflow it.
  return int64_t{picture.stride} >= int64_t{picture.width} * 4 ? 4 : 3;
}

}  // namespace

KitSession::KitSession(std::shared_ptr<const KitSource> source) : m_source(std::move(source)) {}

// OpenFile and OpenMemory both end here once the source holds its bytes. The out pointer is
// emptied first, so after a failure the caller holds no session.
KitResult KitSession::OpenBytes(std::shared_ptr<KitSource> source, int format, const KitBuffer* quickView,
                                std::unique_ptr<KitSession>* out) {
  out->reset();
  source->format = DetectFormat(source->bytes.data(), source->bytes.size());
  // The caller's format must agree with the file's signature; a PNG opened as a JPEG is refused
  // here, before its header is read for a size.
  if (source->format == kFormatUnknown || source->format != format) {
    SayKitProblem(source->format == kFormatUnknown
                      ? std::string("its content is not a picture format the album reads")
                      : std::string("a ") + KitFormatName(source->format) + " opened as a " + KitFormatName(format));
    return CERR_UNSUPPORTED_FORMAT;
  }
  // The quick-view block is only checked, and only a JPEG may come with one; the session keeps
  // nothing of it.
  if (quickView && (format != kFormatJpeg || !IsQuickView(quickView))) return CERR_INVALID_PARAMETER;
  const KitResult sized =
      ReadPictureSize(source->bytes.data(), source->bytes.size(), format, &source->width, &source->height);
  if (sized != CERR_OK) return sized;
  out->reset(new KitSession(std::move(source)));
  return CERR_OK;
}

KitResult KitSession::OpenFile(std::u16string_view path, int format, const KitBuffer* quickView,
                               std::unique_ptr<KitSession>* out) {
  out->reset();
  auto source = std::make_shared<KitSource>();
  const KitResult read = ReadKitFile(path, &source->bytes);
  if (read != CERR_OK) return read;
  return OpenBytes(std::move(source), format, quickView, out);
}

KitResult KitSession::OpenMemory(const uint8_t* data, size_t size, int format, const KitBuffer* quickView,
                                 std::unique_ptr<KitSession>* out) {
  out->reset();
  if (!data || size == 0) return CERR_INVALID_PARAMETER;
  if (size > kMaxKitBytes) {
    SayKitProblem("a file of " + std::to_string(size >> 20) + " MB (the album reads files of at most " +
                  std::to_string(kMaxKitBytes >> 20) + " MB)");
    return CERR_MEMORY;
  }
  auto source = std::make_shared<KitSource>();
  // The session works on its own copy, so the caller's memory may go once this returns.
  source->bytes.assign(data, data + size);
  return OpenBytes(std::move(source), format, quickView, out);
}

KitResult KitSession::OpenRaw(const KitPicture& picture, std::unique_ptr<KitSession>* out) {
  out->reset();
  const int bytesPerPixel = RawBytesPerPixel(picture);
  if (bytesPerPixel == 0 || !picture.buffer.data || picture.width <= 0 || picture.height <= 0 ||
      picture.stride < picture.width * bytesPerPixel) {
    return CERR_INVALID_PARAMETER;
  }
  // The last row needs its pixels but not its padding: 10 x 4 pixels of 3 bytes at a stride of 32
  // need 3 * 32 + 30 = 126 bytes, not 128.
  const uint64_t needed = uint64_t(picture.stride) * uint64_t(picture.height - 1) +
                          uint64_t(picture.width) * bytesPerPixel;
  if (needed > picture.buffer.size) return CERR_INVALID_PARAMETER;
  if (needed > kMaxKitBytes) return CERR_MEMORY;
  auto source = std::make_shared<KitSource>();
  source->bytes.assign(picture.buffer.data, picture.buffer.data + needed);
  // The format stays kFormatUnknown, which is how KitRenderTask knows raw pixels from a file.
  source->width = picture.width;
  source->height = picture.height;
  source->stride = picture.stride;
  source->colour = picture.format;
  source->bytesPerPixel = bytesPerPixel;
  out->reset(new KitSession(std::move(source)));
  return CERR_OK;
}

KitResult KitSession::GetSize(int* width, int* height) const {
  *width = m_source->width;
  *height = m_source->height;
  return CERR_OK;
}

// Only the rectangle's own bounds are checked here. The render's first step holds it against the
// turned picture: on one 640 wide, x 600 with width 100 is cut to 40 columns, and a crop that
// starts past the edge fails with CERR_INVALID_PARAMETER.
KitResult KitSession::SetCrop(int x, int y, int width, int height) {
  if (x < 0 || y < 0 || width < kMinCropSide || width > kMaxCropSide || height < kMinCropSide ||
      height > kMaxCropSide) {
    return CERR_INVALID_PARAMETER;
  }
  m_plan.cropped = true;
  m_plan.cropX = x;
  m_plan.cropY = y;
  m_plan.cropWidth = width;
  m_plan.cropHeight = height;
  return CERR_OK;
}

KitResult KitSession::EnableRotation() {
  m_rotationEnabled = true;
  return CERR_OK;
}

KitResult KitSession::SetRotation(int value) {
  // The kit's values are indexes, not degrees: 0 turns by 270 clockwise, 1 by 90, 2 by 180. No
  // value means unturned.
  static constexpr int kDegrees[] = {270, 90, 180};
  // EnableRotation must have been called first, or every value is refused.
  if (!m_rotationEnabled || value < 0 || value > 2) return CERR_INVALID_PARAMETER;
  m_plan.degrees = kDegrees[value];
  return CERR_OK;
}

// Accepted whatever the value, and without effect on a render.
KitResult KitSession::SetRenderOption(int) { return CERR_OK; }

KitResult KitSession::SetSecondOption(int) { return CERR_OK; }

// The task copies the plan, so later settings don't reach it, and shares the source, so it may
// outlive the session. The target's pixels are not copied: they must stay until the task has
// finished.
KitResult KitSession::StartRender(const KitPicture& target, std::unique_ptr<KitRenderTask>* task) {
  task->reset();
  // ValidTarget would also pass kColourRgbRows, which is for EncodeJpeg alone.
  if (target.format != kColourRgb565Target || !ValidTarget(target)) return CERR_INVALID_PARAMETER;
  *task = std::make_unique<KitRenderTask>(m_source, m_plan, target);
  return CERR_OK;
}

KitResult KitSession::Render(const KitPicture& target) {
  std::unique_ptr<KitRenderTask> task;
  // If the start fails there is no task; the loop is then skipped and the failure returned.
  KitResult result = StartRender(target, &task);
  while (result == CERR_OK) result = task->Step();
  return result == CRES_TASK_COMPLETE ? CERR_OK : result;
}

KitResult KitSession::EncodeJpeg(KitBuffer* buffer, int width, int height) {
  // This bounds the uncompressed rows, not the JPEG: 5000 x 4000 takes 60,000,000 bytes and
  // passes, 6000 x 4000 takes 72,000,000 and is refused. It also keeps the size within the 32-bit
  // field below.
  if (!buffer || width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) * 3 > kMaxKitBytes) {
    return CERR_INVALID_PARAMETER;
  }
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  KitPicture target;
  target.buffer = {static_cast<uint32_t>(rgb.size()), rgb.data()};
  target.width = width;
  target.height = height;
  target.stride = width * 3;
  target.format = kColourRgbRows;
  // Made directly, since StartRender refuses this target format.
  KitRenderTask task(m_source, m_plan, target);
  KitResult result;
  do result = task.Step();
  while (result == CERR_OK);
  if (result != CRES_TASK_COMPLETE) return result;
  std::vector<uint8_t> jpeg;
  if (!caps::EncodeJpeg(rgb.data(), width, height, kJpegQuality, &jpeg)) return CERR_GENERAL_FAILURE;
  auto* bytes = static_cast<uint8_t*>(KitMalloc(jpeg.size()));
  if (!bytes) return CERR_MEMORY;
  std::memcpy(bytes, jpeg.data(), jpeg.size());
  // The old block is freed only once the new one is filled, so a failure leaves the caller's
  // buffer as it was. What it held must be a block KitFree can take.
  KitFree(buffer->data);
  buffer->data = bytes;
  buffer->size = static_cast<uint32_t>(jpeg.size());
  return CERR_OK;
}

}  // namespace caps
