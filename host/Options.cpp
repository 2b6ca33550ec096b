// Options.cpp - reading the player's command line.
#include "Options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/text.h"
#include "tessel7/text/LocaleID.h"

namespace player {

// The extern declaration in Options.h is what gives this array external linkage; a const array at
// namespace scope would otherwise be private to this file. Help() puts the same text at its start,
// so a new option needs its place here as well as in the long help.
const char kUsage[] =
    "usage: tessel7-player [--root DIR] [--size WxH] [--headless | --window] [--frames N] [--seconds S]\n"
    "                      [--screenshot FRAME:FILE.png]... [--replay FILE] [--profile] [--quiet | --verbose]\n"
    "                      [--service LIBRARY]... [--setting NAME=VALUE]... [--script-memory MB]\n"
    "                      [--script-time S] [--frame-script-time S] [--help] [scene]\n";

namespace {

// Follows kUsage directly, hence the blank line at the start, and ends at "The table:" because
// Help() appends the locale rows right there. The ranges and defaults quoted here are plain text:
// they have to be changed together with the checks in ParseOptions and the initial values in
// Options.
constexpr char kHelpBeforeLocales[] =
    "\n"
    "Plays a scene file: draws its frames into a window or off-screen, gives it the input of a replay\n"
    "file, writes screenshots, and stops after the frames or seconds asked for. Standard error shows\n"
    "what the scene's scripts trace and the player's own lines (among them why a scene did not load);\n"
    "--verbose adds the engine's trace and the platform's debug output, which are for debugging the\n"
    "engine.\n"
    "\n"
    "  scene                    the device path of the scene file under the root, with slashes or\n"
    "                           backslashes, such as /Samples/Hello/hello.t7; the name picks the reader:\n"
    "                           \".tessel7\" binary, else \".t7\" XML (case-sensitive); none: an empty movie\n"
    "  --root DIR               the device root, the host folder that \"\\\" maps to (else $TESSEL7_ROOT,\n"
    "                           else ./device); the registry is its file registry.reg\n"
    "  --size WxH               the screen upright, which the window fills, 1 to 8192 each (480x800);\n"
    "                           width and height swap while the display is turned on its side\n"
    "  --headless               draw off-screen (the default when DISPLAY is not set)\n"
    "  --window                 draw into a window, an X11 window when DISPLAY is set (the default then;\n"
    "                           without a display the frames are drawn off-screen, and the player says so)\n"
    "  --frames N               stop after N drawn frames, or after the last screenshot's frame when that\n"
    "                           is later (60 unless --seconds is given; 0: no limit)\n"
    "  --seconds S              stop after S seconds (more than 0, up to 86400)\n"
    "  --screenshot FRAME:FILE  write the FRAME-th drawn frame (from 1) to FILE as PNG; repeatable, also for\n"
    "                           one frame; a FILE that can't be written is refused before the run\n"
    "  --replay FILE            give the window the timed taps, moves and keys of FILE (see the README);\n"
    "                           the run lasts at least until a frame is drawn after the last one\n"
    "  --service LIBRARY        load the service plug-in LIBRARY (a device name such as\n"
    "                           PictoriumService.dll, found as libPictoriumService.so, or a host path)\n"
    "                           and give it the player as its host; repeatable\n"
    "  --setting NAME=VALUE     a string setting that plug-ins read from the player's store (else\n"
    "                           the string values of HKCU Software\\Quenro\\Orvanta\\Store); repeatable\n"
    "  --script-memory MB       the most memory, in megabytes, that the scene holds: its scripts and\n"
    "                           everything the engine holds for it (512, or less where the machine has\n"
    "                           less room; 1 to 1048576): past it a script gets \"not enough memory\"\n"
    "  --script-time S          the longest one call into a script may run, in seconds (5; 0: no limit;\n"
    "                           up to 86400): a handler that runs longer is stopped with a script error\n"
    "                           naming it, and the frames go on\n"
    "  --frame-script-time S    the longest all the calls into scripts of one frame may run together, in\n"
    "                           seconds (twice --script-time unless given; 0: no limit; up to 86400):\n"
    "                           once it is spent, each further handler of the frame is stopped at its\n"
    "                           first look at the clock, and the next frame has the whole time again\n"
    "  --profile                draw the profiling overlay (frame rate, memory, and the frame before's\n"
    "                           draws and time), and end with a line of the frames' draws and times\n"
    "  --quiet                  leave the scripts' trace lines out of standard error too: only the\n"
    "                           player's own lines stay\n"
    "  --verbose                add every line of the engine's trace (script errors with their stacks,\n"
    "                           assertions) and the platform's debug output to standard error\n"
    "  -h, --help               print this help and stop\n"
    "\n"
    "A run in which anything went wrong in its scene (script errors, skipped objects and properties,\n"
    "pictures, fonts or library characters not found, objects gone while their timeline plays on,\n"
    "edit boxes that can't take typed text) ends with a line that counts and names them, with the\n"
    "name meant for a misspelt property or member, also with --quiet.\n"
    "\n"
    "Exit codes:\n"
    "  0    the run ended as asked and every screenshot was written\n"
    "  1    the player did not start (the line before says what did not: the replay file, the engine,\n"
    "       the window, the scene, EGL), or a screenshot could not be written or its frame never came\n"
    "  2    the command line was not understood\n"
    "  57   a scene's script called quit (exit code 1337, which Linux reports as 57)\n"
    "\n"
    "Registry values that shape a run (in <root>/registry.reg, read at start):\n"
    "  HKEY_LOCAL_MACHINE\\nls \"SystemLCID\" (DWORD)\n"
    "       the system language: the scene's strings come from the language file of its locale code.\n"
    "       Missing: 1033. An LCID the table lacks takes the first code of its primary language, else\n"
    "       en-us. The table:\n";

// Picks up after the last locale row, which Help() has already ended with a newline. The dword
// values of the example are hexadecimal: 0000003c is the 60 frames a second that its heading
// promises.
constexpr char kHelpAfterLocales[] =
    "  HKEY_CURRENT_USER\\Software\\Quenro\\Orvanta \"tessel7RenderingUpperLimit\" (DWORD)\n"
    "       the most frames a second the movie draws (missing or 0: 30; over 1000: no limit)\n"
    "  HKEY_LOCAL_MACHINE\\System\\GDI\\Rotation \"Orientation\" (DWORD)\n"
    "       the display's orientation, which Pivotly toggles: 0 upright, 1, 2, 4 turned by 90, 180\n"
    "       or 270 degrees (missing: 0). Read all along: a change resizes the running player.\n"
    "\n"
    "Example registry.reg (German strings, at most 60 frames a second):\n"
    "  REGEDIT4\n"
    "\n"
    "  [HKEY_LOCAL_MACHINE\\nls]\n"
    "  \"SystemLCID\"=dword:00000407\n"
    "\n"
    "  [HKEY_CURRENT_USER\\Software\\Quenro\\Orvanta]\n"
    "  \"tessel7RenderingUpperLimit\"=dword:0000003c\n";

// A whole decimal number in [minimum, maximum].
bool ParseLong(std::string_view text, long minimum, long maximum, long* value) {
  // strtol needs a terminated string, which a view into a longer text is not: for the "480" of
  // "480x800" it would read on and stop at the "x".
  const std::string copy(text);
  // strtol would skip a leading space, accept a sign and turn empty text into 0, which a minimum
  // of 0 would let through.
  if (copy.empty() || copy[0] == '+' || copy[0] == '-' || copy[0] == ' ') return false;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an error left by an earlier call would
  // make a good number fail.
  errno = 0;
  const long parsed = std::strtol(copy.c_str(), &end, 10);
  // A character left over after the digits, as in "60fps", refuses the whole text. The result is
  // written only past this line, so a refused value leaves the caller's variable as it was.
  if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum) return false;
  *value = parsed;
  return true;
}

// Splits at the first "x", so "480x800x2" fails on its second half, "800x2". Both halves are read
// into locals first, and the outputs change together or not at all.
bool ParseSize(std::string_view text, int* width, int* height) {
  const size_t x = text.find('x');
  long w = 0;
  long h = 0;
  // The test for npos has to come first: without an "x" both substrings would be the whole text,
  // since npos + 1 wraps to 0, and "480" would pass as 480x480.
  if (x == std::string_view::npos || !ParseLong(text.substr(0, x), 1, 8192, &w) ||
      !ParseLong(text.substr(x + 1), 1, 8192, &h))
    return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// A number of seconds up to 86400: more than 0, or 0 too when `zero` allows it.
bool ParseSeconds(const std::string& text, double* seconds, bool zero = false) {
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(text.c_str(), &end);
  // The lower bound is written as a negated comparison so that "nan", for which every comparison
  // is false, is refused; "inf" fails the upper bound. Empty text needs its own test because
  // strtod gives 0 for it, which `zero` would allow.
  if (text.empty() || errno != 0 || *end != '\0' || !(zero ? parsed >= 0 : parsed > 0) || parsed > 86400) return false;
  *seconds = parsed;
  return true;
}

}  // namespace

// Builds the text anew at each call, taking the locale table from the engine's own list, so the
// help can't drift from the locales the engine knows.
std::string Help() {
  std::string help = std::string(kUsage) + kHelpBeforeLocales;
  constexpr int kPerLine = 5;
  for (int i = 0; i < tessel7::LocaleID::GetLocaleIDCount(); ++i) {
    const tessel7::LocaleID& locale = tessel7::LocaleID::GetLocaleIDByIndex(i);
    char entry[32];
    // The code is padded to 12 characters to line up the columns, and snprintf cuts an entry that
    // would not fit instead of writing past the buffer. The converted string lives until the end
    // of this statement, long enough for its c_str().
    std::snprintf(entry, sizeof entry, "%5d %-12s", locale.lcid, platform::Utf16ToUtf8(locale.code).c_str());
    help += (i % kPerLine == 0 ? "      " : "") + std::string(entry);
    // A row ends at its fifth entry or at the last locale: with 7 locales, at i = 4 and i = 6. One
    // test covers both, so a full last row gets a single newline. The padding of the row's last
    // entry is then trimmed.
    if (i % kPerLine == kPerLine - 1 || i + 1 == tessel7::LocaleID::GetLocaleIDCount()) {
      while (help.back() == ' ') help.pop_back();
      help += '\n';
    }
  }
  return help + kHelpAfterLocales;
}

// Worked out when asked for, not while parsing, so the two time options may come in either order.
// With --script-time 5 alone this is 10000; with --script-time 0 it is 0, no limit here either. A
// given 0 counts as given and is not replaced by the double.
uint32_t FrameScriptTimeMs(const Options& options) {
  return options.frameScriptTimeMs.value_or(2 * options.scriptTimeMs);
}

// Goes through the arguments once, left to right, a later single-valued option replacing an
// earlier one. It returns at the first error, so after false `options` may hold the arguments read
// up to then.
bool ParseOptions(int argc, const char* const* argv, bool displaySet, Options* options, std::string* error) {
  options->windowed = displaySet;
  bool framesGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that takes a value must be named here as well as have its branch below; otherwise
    // its branch would see an empty value and the value itself would be read as the next argument.
    const bool takesValue = arg == "--root" || arg == "--size" || arg == "--frames" || arg == "--seconds" ||
                            arg == "--screenshot" || arg == "--replay" || arg == "--service" || arg == "--setting" ||
                            arg == "--script-memory" || arg == "--script-time" || arg == "--frame-script-time";
    if (takesValue && i + 1 >= argc) {
      *error = arg + " needs a value";
      return false;
    }
    // Stepping i here keeps the loop from reading the value as an argument of its own. The value
    // is taken whatever it starts with.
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
      // Remembered apart because a given 60 looks the same as the default 60 in options->frames.
      framesGiven = true;
    } else if (arg == "--seconds") {
      if (!ParseSeconds(value, &options->seconds)) {
        *error = "--seconds takes a positive number of seconds, not \"" + value + "\"";
        return false;
      }
    } else if (arg == "--screenshot") {
      const size_t colon = value.find(':');
      long frame = 0;
      // Only the first colon splits, so "12:a:b.png" is frame 12 and the file "a:b.png". The last
      // test refuses an empty file name, as in "12:".
      if (colon == std::string::npos || !ParseLong(std::string_view(value).substr(0, colon), 1, 100000000, &frame) ||
          colon + 1 == value.size()) {
        *error = "--screenshot takes FRAME:FILE.png with a frame from 1, not \"" + value + "\"";
        return false;
      }
      options->screenshots.emplace(frame, value.substr(colon + 1));
    } else if (arg == "--replay") {
      options->replay = value;
    } else if (arg == "--service") {
      options->services.push_back(value);
    } else if (arg == "--setting") {
      const size_t equals = value.find('=');
      // The name may not be empty but the value may: "A=" stores an empty string, and "A=b=c"
      // stores "b=c" under A.
      if (equals == std::string::npos || equals == 0) {
        *error = "--setting takes NAME=VALUE, not \"" + value + "\"";
        return false;
      }
      // Giving a name again replaces its earlier value.
      options->settings[value.substr(0, equals)] = value.substr(equals + 1);
    } else if (arg == "--script-memory") {
      long megabytes = 0;
      if (!ParseLong(value, 1, 1048576, &megabytes)) {
        *error = "--script-memory takes a whole number of megabytes (1 to 1048576), not \"" + value + "\"";
        return false;
      }
      // Converted before the shift, so the multiplication by 1048576 is done in size_t and not in
      // long: 512 becomes 536870912 bytes. Player::Start may lower the result.
      options->scriptMemoryBytes = size_t(megabytes) << 20;
    } else if (arg == "--script-time") {
      double seconds = 0;
      if (!ParseSeconds(value, &seconds, true)) {
        *error = "--script-time takes a number of seconds (0 to 86400), not \"" + value + "\"";
        return false;
      }
      // Adding 0.5 rounds to the nearest millisecond where the cast alone would cut off. The
      // largest value, 86400 seconds, is 86400000 ms and fits in 32 bits, as does its double in
      // FrameScriptTimeMs.
      options->scriptTimeMs = static_cast<uint32_t>(seconds * 1000 + 0.5);
    } else if (arg == "--frame-script-time") {
      double seconds = 0;
      if (!ParseSeconds(value, &seconds, true)) {
        *error = "--frame-script-time takes a number of seconds (0 to 86400), not \"" + value + "\"";
        return false;
      }
      options->frameScriptTimeMs = static_cast<uint32_t>(seconds * 1000 + 0.5);
    } else if (arg == "--profile") {
      options->profiling = true;
    } else if (arg == "--quiet") {
      options->quiet = true;
    } else if (arg == "--verbose") {
      options->verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      // Only noted: the remaining arguments are still read, and an error among them still makes
      // the result false.
      options->help = true;
    } else if (!arg.empty() && arg[0] != '-' && options->scene.empty()) {
      // Kept as typed; Player::Start turns the slashes into backslashes.
      options->scene = arg;
    } else {
      *error = arg[0] == '-' ? "unknown option " + arg : "more than one scene: " + arg;
      return false;
    }
  }
  // Checked after the loop, so the order of the two doesn't matter. Together they would contradict
  // each other: with quiet the player never connects its trace handler, the place where verbose is
  // looked at.
  if (options->quiet && options->verbose) {
    *error = "--quiet and --verbose can't both be given";
    return false;
  }
  // Without this, --seconds 10 alone would still stop at the default 60 frames. When both options
  // are given, both limits stay and the run ends at whichever is reached first, the frame limit
  // stretched by later screenshots or replayed input.
  if (!framesGiven && options->seconds > 0) options->frames = 0;
  return true;
}

}  // namespace player
