// ThreadStack.cpp - the thread's attributes through pthreads.
#include "support/ThreadStack.h"

#include <pthread.h>

namespace t7test {

size_t CurrentThreadStackSize() {
  pthread_attr_t attributes;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

}  // namespace t7test
