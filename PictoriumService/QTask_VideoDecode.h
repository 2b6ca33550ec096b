// QTask_VideoDecode.h - decodes one video's thumbnail into a 256 x 256 16-bit picture, in small
// steps: the thumbnail bitmap from the video thumbnail grabber (or the picture stored in the shared
// cache), then the imaging kit's render a band a step, even when run to its end. No crop, no turn,
// no border. A new thumbnail is stored in the shared cache.
#pragma once

#include "QDecodeTask.h"
#include "caps/KitBuffer.h"
#include "platform/gdi.h"

class CQuenroVideoThumnail;

class QTask_VideoDecode : public QDecodeTask {
 public:
  QTask_VideoDecode() : QDecodeTask(u".\\QTask_VideoDecode") {}
  ~QTask_VideoDecode() override { Reset(); }

  void Reset() override;

  CQuenroVideoThumnail* m_pVideoThumbnailer = nullptr;
  platform::gdi::Object m_hBitmap = nullptr;
  platform::gdi::Bitmap m_Bitmap;
  caps::KitPicture m_SourceImage;  // the bitmap's pixels as the kit takes them

 private:
  bool StepOnce() override;
  bool GrabThumbnail();
};
