// QDecodeTask.h - what the picture and the video decode tasks share: the item, the shared
// thumbnail cache with the record exchanged with it, the output buffer (a pool buffer the task
// manager hands in) and the result. The steps both tasks take (the cache lookup, the output
// buffer, the render, the store) are here, with the step the task is at, the imaging kit's
// session and its stepwise render; each task logs under its own source name, and keeps why it
// failed (the imaging kit's reason, or the step's own).
#pragma once

#include <cstdint>
#include <string>

#include "CacheRequest.h"
#include "KitTask.h"
#include "QTask.h"
#include "Session.h"

class ShareImageCacher;

class QDecodeTask : public QTask {
 public:
  enum Result : unsigned { kNotEnded = 0, kFailed = 1, kSucceeded = 2 };

  // The largest output the task writes: a pool buffer's bytes (512 x 256 or 256 x 512 pixels).
  static constexpr uint32_t kMaxOutputBytes = 0x40000;

  // Nothing once the task has ended; else the step it is at.
  bool Step() final;
  // Clears everything back to a fresh task; the output buffer is freed unless outside-owned.
  virtual void Reset() = 0;

  std::u16string m_Path;
  ShareImageCacher* m_pImageCacher = nullptr;
  std::u16string m_ThumbnailPath;
  uint32_t m_FileTime[2] = {};  // low, high
  CacheRequest m_CacheRequest;
  bool m_UsedCache = false;
  bool m_SaveToCache = false;
  unsigned m_Result = kNotEnded;
  // Why the task failed, in a few words ("a JPEG of ... whose scans go over ...").
  std::string m_Problem;
  int m_Step = 0;
  Session m_Session;
  KitTask m_pKitTask;

 protected:
  explicit QDecodeTask(const char16_t* source) : m_Source(source) {}

  // The last steps of both decodes, numbered above each task's own steps: the render started, stepped
  // and ended, and the output stored; the task then goes on at kAfterStore.
  enum RenderSteps : int { kRenderStart = 64, kRender, kRenderEnd, kStore, kAfterStore };

  // The task's own step machine: does the step m_Step names; false once the task has ended.
  virtual bool StepOnce() = 0;
  // Called once the task has failed, after the step that failed it.
  virtual void Failed() {}

  void ResetDecode();
  // The task failed, `why`, or else what the imaging kit said in this step of why it failed; false,
  // for Step to return.
  bool FailWith(std::string why);
  // The same after "elog <source> <line>".
  bool Fail(int line, std::string why = std::string());
  // The task succeeded; false, for Step to return.
  bool Succeed();
  // A file that would not open: "elog <path> <source> <pathLine>", then the system's error as
  // "elog <error> <source> <errorLine>", the task failed; false, for Step to return.
  bool FailOpen(int pathLine, int errorLine);
  // Keeps the file's last-write time; false when it can't be read.
  bool ReadFileTime(std::u16string_view path);
  // Looks the item up in the shared cache. A miss, or an entry whose output would not fit a pool
  // buffer, sets m_SaveToCache.
  bool FetchCached();
  // Opens the session on the cached JPEG; a failure sets m_SaveToCache.
  bool OpenCached();
  // The output buffer for the output size in the record: an outside-owned one takes its stride and
  // size (it must hold them), another is allocated.
  bool PrepareOutput();
  // The render target over the output buffer.
  caps::KitPicture Target() const;
  // Stores the output in the shared cache when the lookup asked for it.
  void StoreIfAsked();
  // One step of the kit's stepwise render: on to step `next` once the render is done; false after a
  // failure, logged as "elog <result> <source> <line>".
  bool RenderStep(int line, int next);
  // The render is over: its task destroyed, the session closed.
  void EndRender();
  // Does the step m_Step names, one of kRenderStart .. kStore; false once the task has failed. The
  // render is made in one go when `whole`, else stepwise; a render that would not start is logged
  // with `startLine`, a step that failed with `stepLine`.
  bool StepRender(bool whole, int startLine, int stepLine);

  const char16_t* m_Source;
};
