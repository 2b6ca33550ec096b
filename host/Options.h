// Options.h - the player's command line.
//   tessel7-player [options] [scene]
//   --root DIR                 the device root (else $TESSEL7_ROOT, else ./device)
//   --size WxH                 the screen upright, which the window fills (480x800)
//   --headless | --window      draw off-screen, or into a window (X11 when DISPLAY is set); the
//                              default is a window when DISPLAY is set
//   --frames N                 stop after N drawn frames, or after the last screenshot's frame when
//                              that is later (60 unless --seconds is given; 0: no limit)
//   --seconds S                stop after S seconds
//   --screenshot FRAME:FILE    write the FRAME-th drawn frame (from 1) to FILE as PNG; repeatable
//   --replay FILE              give the window the timed taps, moves and keys of FILE (Replay.h);
//                              the run lasts at least until a frame is drawn after the last one
//   --profile                  draw the profiling overlay, and sum up the frames' draws and times
//   --service LIBRARY          load the service plug-in LIBRARY (a device name such as
//                              PictoriumService.dll, or a host path); repeatable
//   --setting NAME=VALUE       a string setting the plug-ins read from the player; repeatable
//   --script-memory MB         the most memory the scene may hold, its scripts and what the engine
//                              holds for it (512, lowered to what the machine has room for)
//   --script-time S            the longest one script call may run, in seconds (5; 0: no limit)
//   --frame-script-time S      the longest all the script calls of one frame may run together, in
//                              seconds (twice --script-time unless given; 0: no limit)
//   --quiet                    leave every engine and platform line out of standard error, the
//                              scripts' trace lines too
//   --verbose                  add the engine's trace and the platform's debug output to standard
//                              error (else only the scripts' trace lines and the player's own go there)
//   --help                     print the help (Help()) and stop
//   scene                      the device path of the scene file to play, such as
//                              /Samples/Hello/hello.t7 (slashes or backslashes); none: an empty movie
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace player {

struct Options {
  std::string root;
  std::string scene;
  int width = 480;
  int height = 800;
  bool windowed = false;
  long frames = 60;     // 0: no limit
  double seconds = 0;   // 0: no limit
  std::multimap<long, std::string> screenshots;  // drawn frame number -> PNG file (several for one frame)
  std::string replay;                       // a replay file, or none
  std::vector<std::string> services;         // service plug-ins, in the order given
  std::map<std::string, std::string> settings;  // the plug-ins' string settings by name
  size_t scriptMemoryBytes = size_t(512) << 20;  // the scene's memory ceiling
  uint32_t scriptTimeMs = 5000;                   // one call into a script; 0: no limit
  std::optional<uint32_t> frameScriptTimeMs;      // all the calls of a frame; none: twice scriptTimeMs
  bool profiling = false;
  bool quiet = false;    // no engine or platform line, not even a script's trace
  bool verbose = false;  // every engine and platform line (the default: a script's trace lines alone)
  bool help = false;
};

// The time all the script calls of one frame may run together: as given, else twice a call's.
uint32_t FrameScriptTimeMs(const Options& options);

// The usage line, printed with a command-line error.
extern const char kUsage[];
// The usage line, a line on each option, the exit codes and the registry values that shape a run.
std::string Help();

// Reads the arguments into `options` (which holds the defaults, apart from the windowed switch,
// which this sets from `displaySet` unless an argument decides). False, with the reason in `error`,
// for an unknown option, a missing or malformed value, a second scene, or --quiet with --verbose.
bool ParseOptions(int argc, const char* const* argv, bool displaySet, Options* options, std::string* error);

}  // namespace player
