// debug.cpp - the system debug output: UTF-16 messages to stderr as UTF-8, or to a test's sink.
#include "platform/debug.h"

#include <cstdio>
#include <mutex>

#include "platform/text.h"

namespace platform {
namespace {

std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}

DebugSink& Sink() {
  static DebugSink sink;
  return sink;
}

}  // namespace

void DebugOutput(std::u16string_view text) {
  std::lock_guard<std::mutex> guard(SinkLock());
  if (Sink()) {
    Sink()(text);
    return;
  }
  const std::string utf8 = Utf16ToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

void DebugOutput(const char16_t* text) {
  DebugOutput(text ? std::u16string_view(text) : std::u16string_view(u"(null)"));
}

DebugSink SetDebugSink(DebugSink sink) {
  std::lock_guard<std::mutex> guard(SinkLock());
  DebugSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

}  // namespace platform
