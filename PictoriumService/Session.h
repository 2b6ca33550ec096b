// Session.h - one picture opened by the imaging kit, with its size, for the album's decoding.
// Turns the kit's result codes into booleans and logs every failure as "elog" records of
// ".\caps\Session" with their lines. Every Open first closes what was open; a failed Open leaves
// the session closed. Used by one thread at a time.
#pragma once

#include <memory>
#include <string_view>

#include "Buffer.h"
#include "KitTask.h"
#include "caps/KitBuffer.h"
#include "caps/KitSession.h"

class Session {
 public:
  Session() = default;
  ~Session() { Close(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The kit's file format of the file (1 for JPEG); 0 and false when it is not a picture the kit
  // takes.
  bool GetFileFormat(std::u16string_view path, int* format);
  bool OpenFile(std::u16string_view path, int format);
  bool OpenBuffer(const Buffer& buffer, int format);
  // Opens the picture together with its quick-view data; fails when the file has none.
  bool OpenQuickViewFile(std::u16string_view path, int format);
  bool OpenQuickViewBuffer(const Buffer& buffer, int format);
  // Opens the thumbnail of the file's Exif data in place of the picture.
  bool OpenExifThumbnail(std::u16string_view path);
  // Opens uncompressed pixels; the size is the description's.
  bool OpenRaw(const caps::KitPicture& picture);
  bool EnableRotation();
  // Turns the rendered picture clockwise by 90, 180 or 270 degrees; other values do nothing.
  bool SetRotation(int degrees);
  // Renders into the target: at once without a task, else starts a stepwise render into it.
  bool Render(const caps::KitPicture& target, KitTask* task);
  void Close();

  // The kit's opened picture (null when closed), for the settings the wrapper does not cover.
  caps::KitSession* Kit() const { return m_pKitSession.get(); }

  std::unique_ptr<caps::KitSession> m_pKitSession;
  caps::KitBuffer* m_pQuickView = nullptr;
  caps::KitBuffer* m_pExifThumbnail = nullptr;
  int m_Width = 0;
  int m_Height = 0;

 private:
  // Reads the opened picture's size; on failure logs the two lines and closes.
  bool ReadSize(const std::u16string& path, int pathLine);
  // After a kit open of a path: the size when it worked, else the open's two lines and Close.
  bool Opened(caps::KitResult result, const std::u16string& path, int openLine, int sizeLine);
  // Opens a file held in memory (with the quick-view data when some is held): the same for memory.
  bool OpenedInMemory(const Buffer& buffer, int format, int openLine, int sizeLine);
  // Reads a block the kit finds in a file's bytes (the quick-view data, the Exif thumbnail); when
  // there is none, logs `missing` with the kit's code and closes.
  using BlockReader = caps::KitResult (*)(const uint8_t* data, size_t size, caps::KitBuffer** out);
  bool ReadFromFile(std::u16string_view path, BlockReader read, caps::KitBuffer** block, const char16_t* missing);
};
