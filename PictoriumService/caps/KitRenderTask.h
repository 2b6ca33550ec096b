// KitRenderTask.h - a render of an opened picture into a 5-6-5 target, in steps.
// The first step reads the header again and checks the size against the kit's pixel bound; then
// each step decodes a band of rows (a JPEG at the smallest DCT scale that still covers what the
// target needs) into a picture reduced by whole blocks as far as the target allows, so a large
// picture never takes memory of its own size. The last step turns, crops and scales the decoded
// picture to exactly the target's size and packs it. Step answers CERR_OK while work
// remains, CRES_TASK_COMPLETE when the target is written, and a failure code otherwise (the task is
// then finished).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "caps/KitBuffer.h"
#include "caps/KitResult.h"

namespace caps {

// The encoder's own target format: RGB, 3 bytes a pixel.
constexpr uint32_t kColourRgbRows = 0x100;

// What an opened picture is: a file's bytes (kept until every task on them is gone) or raw pixels.
struct KitSource {
  KitFormat format = kFormatUnknown;  // unknown for raw pixels
  std::vector<uint8_t> bytes;
  int width = 0;
  int height = 0;
  int stride = 0;            // raw pixels only
  uint32_t colour = 0;       // raw pixels only
  int bytesPerPixel = 0;     // raw pixels only
};

// How to render: the turn (clockwise degrees) and the crop, in the turned picture's coordinates.
struct KitRenderPlan {
  int degrees = 0;
  bool cropped = false;
  int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
};

class KitRenderTask {
 public:
  // The target must be a valid kColourRgb565Target picture, or a kColourRgbRows one.
  KitRenderTask(std::shared_ptr<const KitSource> source, const KitRenderPlan& plan, const KitPicture& target);
  ~KitRenderTask();
  KitRenderTask(const KitRenderTask&) = delete;
  KitRenderTask& operator=(const KitRenderTask&) = delete;

  KitResult Step();

 private:
  KitResult Begin();
  KitResult Finish();

  struct Decoding;
  std::shared_ptr<const KitSource> m_source;
  KitRenderPlan m_plan;
  KitPicture m_target;
  std::unique_ptr<Decoding> m_decoding;
  KitResult m_ended = CERR_OK;  // CERR_OK while it runs
};

// Whether a target description can be written: the format, the sizes, the stride and the memory.
bool ValidTarget(const KitPicture& target);

}  // namespace caps
