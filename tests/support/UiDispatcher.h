// UiDispatcher.h - the UI thread's dispatcher for the life of a test: registered for ThreadID_UI
// when made, unregistered when it goes. The test runs what was posted to it (RunOperations).
#pragma once

#include "tessel7/foundation/ThreadDispatcher.h"

namespace t7test {

class UiDispatcher : public CThreadDispatcher {
 public:
  UiDispatcher() { RegisterDispatcher(ThreadID_UI, this); }
  ~UiDispatcher() override { UnregisterDispatcher(ThreadID_UI, this); }
  UiDispatcher(const UiDispatcher&) = delete;
  UiDispatcher& operator=(const UiDispatcher&) = delete;
};

}  // namespace t7test
