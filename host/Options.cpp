// Options.cpp - reading the player's command line.
#include "Options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace player {

const char kUsage[] =
    "usage: tessel7-player [--root DIR] [--size WxH] [--headless | --window] [--frames N] [--seconds S]\n"
    "                      [--screenshot FRAME:FILE.png]... [--replay FILE] [--profile] [--quiet] [--help]\n"
    "                      [scene]\n";

namespace {

// A whole decimal number in [minimum, maximum].
bool ParseLong(std::string_view text, long minimum, long maximum, long* value) {
  const std::string copy(text);
  if (copy.empty() || copy[0] == '+' || copy[0] == '-' || copy[0] == ' ') return false;
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(copy.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum) return false;
  *value = parsed;
  return true;
}

bool ParseSize(std::string_view text, int* width, int* height) {
  const size_t x = text.find('x');
  long w = 0;
  long h = 0;
  if (x == std::string_view::npos || !ParseLong(text.substr(0, x), 1, 8192, &w) ||
      !ParseLong(text.substr(x + 1), 1, 8192, &h))
    return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

bool ParseSeconds(const std::string& text, double* seconds) {
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(text.c_str(), &end);
  if (text.empty() || errno != 0 || *end != '\0' || !(parsed > 0) || parsed > 86400) return false;
  *seconds = parsed;
  return true;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, bool displaySet, Options* options, std::string* error) {
  options->windowed = displaySet;
  bool framesGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takesValue = arg == "--root" || arg == "--size" || arg == "--frames" || arg == "--seconds" ||
                            arg == "--screenshot" || arg == "--replay";
    if (takesValue && i + 1 >= argc) {
      *error = arg + " needs a value";
      return false;
    }
    const std::string value = takesValue ? argv[++i] : std::string();
    if (arg == "--root") {
      options->root = value;
    } else if (arg == "--size") {
      if (!ParseSize(value, &options->width, &options->height)) {
        *error = "--size takes WIDTHxHEIGHT (1 to 8192 each), not \"" + value + "\"";
        return false;
      }
    } else if (arg == "--headless" || arg == "--window") {
      options->windowed = arg == "--window";
    } else if (arg == "--frames") {
      if (!ParseLong(value, 0, 100000000, &options->frames)) {
        *error = "--frames takes a whole number of frames, not \"" + value + "\"";
        return false;
      }
      framesGiven = true;
    } else if (arg == "--seconds") {
      if (!ParseSeconds(value, &options->seconds)) {
        *error = "--seconds takes a positive number of seconds, not \"" + value + "\"";
        return false;
      }
    } else if (arg == "--screenshot") {
      const size_t colon = value.find(':');
      long frame = 0;
      if (colon == std::string::npos || !ParseLong(std::string_view(value).substr(0, colon), 1, 100000000, &frame) ||
          colon + 1 == value.size()) {
        *error = "--screenshot takes FRAME:FILE.png with a frame from 1, not \"" + value + "\"";
        return false;
      }
      options->screenshots[frame] = value.substr(colon + 1);
    } else if (arg == "--replay") {
      options->replay = value;
    } else if (arg == "--profile") {
      options->profiling = true;
    } else if (arg == "--quiet") {
      options->quiet = true;
    } else if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (!arg.empty() && arg[0] != '-' && options->scene.empty()) {
      options->scene = arg;
    } else {
      *error = arg[0] == '-' ? "unknown option " + arg : "more than one scene: " + arg;
      return false;
    }
  }
  if (!framesGiven && options->seconds > 0) options->frames = 0;
  return true;
}

}  // namespace player
