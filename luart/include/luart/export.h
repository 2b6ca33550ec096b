// export.h - the visibility macro of the script runtime library.
// Everything is built with hidden visibility; the runtime's entry points are marked LUART_API.
#pragma once

#define LUART_API __attribute__((visibility("default")))
