// KitSession.h - one picture opened by the imaging kit, with what to do to it when rendered.
// Opening reads only the picture's header (its size, refused above kMaxKitPixels); the pixels are
// decoded by a render. A session holds the settings of its renders: an optional rotation step
// (enabled, then given a value: 1 turns 90 degrees clockwise, 2 turns 180, 0 turns 270), a crop in
// the turned picture's coordinates, and two options the album sets to 0 (accepted; they change
// nothing here). A render task works on its own reference to the picture, so it may outlive the
// session.
#pragma once

#include <memory>
#include <string_view>

#include "caps/KitBuffer.h"
#include "caps/KitRenderTask.h"
#include "caps/KitResult.h"

namespace caps {

class KitSession {
 public:
  // Opens a file's picture, or one held in memory (the bytes are copied), of the given format;
  // CERR_UNSUPPORTED_FORMAT when the bytes are of another. With quick-view data (a block read by
  // ReadQuickView) the picture is a JPEG opened together with it.
  static KitResult OpenFile(std::u16string_view path, int format, const KitBuffer* quickView,
                            std::unique_ptr<KitSession>* out);
  static KitResult OpenMemory(const uint8_t* data, size_t size, int format, const KitBuffer* quickView,
                              std::unique_ptr<KitSession>* out);
  // Opens uncompressed pixels (kColourRgb565 or kColourBgr, copied).
  static KitResult OpenRaw(const KitPicture& picture, std::unique_ptr<KitSession>* out);

  KitResult GetSize(int* width, int* height) const;
  KitResult SetCrop(int x, int y, int width, int height);
  KitResult EnableRotation();
  KitResult SetRotation(int value);  // needs EnableRotation first
  KitResult SetRenderOption(int option);
  KitResult SetSecondOption(int option);

  // Renders into the target at once, or makes a task that renders it step by step.
  KitResult Render(const KitPicture& target);
  KitResult StartRender(const KitPicture& target, std::unique_ptr<KitRenderTask>* task);
  // Encodes the picture, rendered at width x height, as a JPEG into `buffer` (its bytes replaced).
  KitResult EncodeJpeg(KitBuffer* buffer, int width, int height);

 private:
  explicit KitSession(std::shared_ptr<const KitSource> source);
  static KitResult OpenBytes(std::shared_ptr<KitSource> source, int format, const KitBuffer* quickView,
                             std::unique_ptr<KitSession>* out);

  std::shared_ptr<const KitSource> m_source;
  KitRenderPlan m_plan;
  bool m_rotationEnabled = false;
};

}  // namespace caps
