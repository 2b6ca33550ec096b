// KitTask.h - holds one stepwise render of the imaging kit and destroys it when asked or when it
// goes (the decode tasks keep theirs in one).
#pragma once

#include <memory>

#include "caps/KitRenderTask.h"

class KitTask {
 public:
  KitTask() = default;
  ~KitTask() { Destroy(); }
  KitTask(const KitTask&) = delete;
  KitTask& operator=(const KitTask&) = delete;

  // Destroys the render when one is held; nothing otherwise.
  void Destroy() { m_task.reset(); }
  caps::KitRenderTask* Get() const { return m_task.get(); }
  // Where a render is started into.
  std::unique_ptr<caps::KitRenderTask>* Slot() { return &m_task; }

 private:
  std::unique_ptr<caps::KitRenderTask> m_task;
};
