// export.h - the visibility macro of the platform library.
// Everything is built with hidden visibility; each service's entry points are marked PLATFORM_API.
#pragma once

#define PLATFORM_API __attribute__((visibility("default")))
