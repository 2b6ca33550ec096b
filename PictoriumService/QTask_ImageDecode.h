// QTask_ImageDecode.h - decodes one picture into a 16-bit thumbnail, in small steps: the file read
// 4 KiB a step, the imaging kit's render a band a step. The picture is turned by its Exif
// orientation and cropped to the nearest standard aspect ratio (by the panel: 5:3 or, on HVGA
// panels, 3:2), then scaled to a size the texture resolutions setting chooses. A thumbnail found in
// the shared cache is decoded from there, and a new one is stored there. For the full-image task
// nothing is cropped and no border is drawn; a prepared thumbnail file keeps its own size. A picture
// it can't show is named with why among the run's problems (the host's summary line).
#pragma once

#include <memory>

#include "Buffer.h"
#include "QDecodeTask.h"
#include "platform/files.h"

class QTask_ImageDecode : public QDecodeTask {
 public:
  // The standard aspect ratios shared by every panel: the wide one and its reciprocal, 4:3, 3:4.
  static const float kRatioA;
  static const float kRatioInverseA;

  QTask_ImageDecode() : QDecodeTask(u".\\QTask_ImageDecode") {}
  ~QTask_ImageDecode() override { Reset(); }

  void Reset() override;

  struct Crop {
    int x = 0, y = 0, width = 0, height = 0;
  };

  bool m_FullImage = false;
  int m_Format = 0;
  std::unique_ptr<platform::files::File> m_hFile;
  uint32_t m_FileSize = 0;
  Buffer m_FileData;
  uint32_t m_ReadOffset = 0;
  int m_Rotation = 0;
  float m_Ratio = 1.0f;
  float m_TargetRatio = 1.0f;
  Crop m_Crop;

 private:
  const std::u16string& FilePath() const { return m_ThumbnailPath.empty() ? m_Path : m_ThumbnailPath; }
  bool StepOnce() override;
  // Names the picture it could not show, with why, once in the run's problems and in the log.
  void Failed() override;
  void ReadMore();
  void ReadOrientation();
  bool OpenWhole();
  void CropToStandardRatio();
  void ChooseOutputSize();
};
