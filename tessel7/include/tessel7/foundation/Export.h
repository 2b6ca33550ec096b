// Export.h - the visibility macro of the engine library.
// The engine builds with hidden visibility; every class and function other modules use (the host,
// the album service, the tools) is marked TESSEL7_API.
#pragma once

#define TESSEL7_API __attribute__((visibility("default")))
