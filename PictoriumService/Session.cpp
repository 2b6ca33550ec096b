// Session.cpp - the album's wrapper of the imaging kit's sessions.
#include "Session.h"

#include <string>
#include <vector>

#include "PhotoLog.h"
#include "caps/KitPictureFile.h"

namespace {

// Opens a picture from a file, memory, an Exif thumbnail or raw pixels and keeps the kit session
// with its size. Each open starts with Close, reads a side block if one is wanted, then opens the
// kit session; ReadSize completes it, except for raw pixels. The numbers passed along, such as 107
// and 118, go into the log records and do not follow the position of the code here.
constexpr const char16_t* kSource = u".\\caps\\Session";

// A path-and-code failure: "elog <path> <source> <line>", then "elog <code> <source> <line + 1>".
// A null path logs the code line alone.
void LogFailure(const std::u16string* path, int line, int code) {
  if (path) PhotoLog(u"elog %s %s %d", path->c_str(), kSource, line);
  PhotoLog(u"elog %d %s %d", code, kSource, path ? line + 1 : line);
}

}  // namespace

bool Session::GetFileFormat(std::u16string_view path, int* format) {
  const caps::KitResult result = caps::ReadFileFormat(path, format);
  if (result == caps::CERR_OK) return true;
  // The view need not end in a null character, which the %s of the record relies on, so the
  // failure path makes a string.
  const std::u16string name(path);
  LogFailure(&name, 708, result);
  *format = 0;
  return false;
}

// The caller's kit call runs as an argument, so m_pKitSession is already filled when the body
// starts and ReadSize can use it.
bool Session::Opened(caps::KitResult result, const std::u16string& path, int openLine, int sizeLine) {
  if (result == caps::CERR_OK) return ReadSize(path, sizeLine);
  LogFailure(&path, openLine, result);
  Close();
  return false;
}

bool Session::ReadSize(const std::u16string& path, int pathLine) {
  const caps::KitResult result = m_pKitSession->GetSize(&m_Width, &m_Height);
  if (result == caps::CERR_OK) return true;
  // Opens from memory pass an empty path and log the code alone, under 399 or 433; OpenFile logs
  // the path under 118 and the code under 119.
  LogFailure(path.empty() ? nullptr : &path, pathLine, result);
  Close();
  return false;
}

bool Session::OpenFile(std::u16string_view path, int format) {
  Close();
  return Opened(caps::KitSession::OpenFile(path, format, nullptr, &m_pKitSession), std::u16string(path), 107, 118);
}

bool Session::OpenedInMemory(const Buffer& buffer, int format, int openLine, int sizeLine) {
  const caps::KitResult result =
      caps::KitSession::OpenMemory(buffer.m_pData, buffer.m_Size, format, m_pQuickView, &m_pKitSession);
  if (result != caps::CERR_OK) {
    LogFailure(nullptr, openLine, result);
    Close();
    return false;
  }
  return ReadSize(std::u16string(), sizeLine);
}

bool Session::ReadFromFile(std::u16string_view path, BlockReader read, caps::KitBuffer** block,
                           const char16_t* missing) {
  std::vector<uint8_t> bytes;
  caps::KitResult result = caps::ReadKitFile(path, &bytes);
  if (result == caps::CERR_OK) result = read(bytes.data(), bytes.size(), block);
  if (result == caps::CERR_OK) return true;
  // A failed read and a block not found both end here; `missing` is the format string and needs
  // one %d for the code.
  PhotoLog(missing, static_cast<int>(result));
  Close();
  return false;
}

bool Session::OpenBuffer(const Buffer& buffer, int format) {
  Close();
  return OpenedInMemory(buffer, format, 389, 399);
}

bool Session::OpenQuickViewFile(std::u16string_view path, int format) {
  Close();
  // Has to come after Close, which would destroy the block, and before the kit open, which takes
  // it.
  if (!ReadFromFile(path, caps::ReadQuickView, &m_pQuickView, u"No Spmo. %d")) return false;
  return Opened(caps::KitSession::OpenFile(path, format, m_pQuickView, &m_pKitSession), std::u16string(path), 142, 154);
}

bool Session::OpenQuickViewBuffer(const Buffer& buffer, int format) {
  Close();
  if (!buffer.m_pData || caps::ReadQuickView(buffer.m_pData, buffer.m_Size, &m_pQuickView) != caps::CERR_OK) {
    Close();
    return false;
  }
  return OpenedInMemory(buffer, format, 422, 433);
}

bool Session::OpenExifThumbnail(std::u16string_view path) {
  Close();
  if (!ReadFromFile(path, caps::ReadExifThumbnail, &m_pExifThumbnail, u"No Exif thumbnail. %d")) return false;
  return Opened(caps::KitSession::OpenMemory(m_pExifThumbnail->data, m_pExifThumbnail->size, caps::kFormatJpeg,
                                             nullptr, &m_pKitSession),
                std::u16string(path), 179, 190);
}

bool Session::OpenRaw(const caps::KitPicture& picture) {
  Close();
  const caps::KitResult result = caps::KitSession::OpenRaw(picture, &m_pKitSession);
  if (result != caps::CERR_OK) {
    LogFailure(nullptr, 480, result);
    Close();
    return false;
  }
  m_Width = picture.width;
  m_Height = picture.height;
  return true;
}

bool Session::EnableRotation() {
  const caps::KitResult result = m_pKitSession ? m_pKitSession->EnableRotation() : caps::CERR_INVALID_PARAMETER;
  if (result == caps::CERR_OK) return true;
  LogFailure(nullptr, 594, result);
  return false;
}

bool Session::SetRotation(int degrees) {
  int value;
  // The kit's value 0 stands for 270 degrees, not for no turn, so an angle of 0 must return before
  // the kit is called.
  switch (degrees) {
    case 90: value = 1; break;
    case 180: value = 2; break;
    case 270: value = 0; break;
    default: return true;
  }
  const caps::KitResult result = m_pKitSession ? m_pKitSession->SetRotation(value) : caps::CERR_INVALID_PARAMETER;
  if (result == caps::CERR_OK) return true;
  LogFailure(nullptr, 626, degrees);
  LogFailure(nullptr, 627, result);
  return false;
}

bool Session::Render(const caps::KitPicture& target, KitTask* task) {
  caps::KitResult result = caps::CERR_INVALID_PARAMETER;
  // Without an open picture the task stays untouched. With a task, true means that the render was
  // started, not that it is finished.
  if (m_pKitSession) {
    if (task) {
      task->Destroy();
      result = m_pKitSession->StartRender(target, task->Slot());
    } else {
      result = m_pKitSession->Render(target);
    }
  }
  if (result == caps::CERR_OK) return true;
  LogFailure(nullptr, 661, result);
  return false;
}

void Session::Close() {
  m_Width = 0;
  m_Height = 0;
  // The kit session goes before the blocks it may have been opened with. Nulling the pointers lets
  // Close run again, as each open and the destructor do, without destroying a block twice.
  m_pKitSession.reset();
  caps::KitBufferDestroy(m_pQuickView);
  m_pQuickView = nullptr;
  caps::KitBufferDestroy(m_pExifThumbnail);
  m_pExifThumbnail = nullptr;
}
