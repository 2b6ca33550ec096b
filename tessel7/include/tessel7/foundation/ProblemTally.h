// ProblemTally.h - what went wrong while a run's scenes loaded and played, counted by kind with the
// first few names of each, for the host's summary line at the end of a run: script errors, objects
// and properties of scene files that the engine does not make or know (skipped, as loading goes
// on), boolean values written neither "True" nor "False" (read as False), pictures and fonts that
// were not found, character references that found nothing, pictures that are there but could not
// be decoded (each named with why), language files that are there but could not be read (each
// named with why), and what was refused on the way:
// components nested too deep, files refused by the file layer (not regular, or too large for their
// kind) and links out of the device root (the file layer reports those two here while the engine is
// loaded); and what a scene does that its author hardly means: objects that vanish while their
// timeline plays on (their "In Frame" + "Duration" ran out, "Duration" being 40 frames when a scene
// file leaves it out), and edit boxes that can't take typed text; and what the platform could not
// keep: files refused for writing in place because they have other links (a hard link to them from
// elsewhere), and registry changes its file did not take (the file could not be read and is left as
// it is, could not be written, or the registry is full), each reason once; what the engine did not
// make for want of memory (a scene's load, a texture, a frame step the process had no memory for);
// pictures a service's album could not show (each named with why); and lists that reached a bound
// on what they make (too many items for a pass, no memory left, a pass put off); and the attributes and
// elements of XML scene files that the reader does not know (a lower-case "name"), each with its
// file and line, once. Counting goes on
// whether or not anyone receives the trace lines. Any thread may note (pictures also load off the
// UI thread).
#pragma once

#include <string>
#include <string_view>

#include "tessel7/foundation/Export.h"

class TESSEL7_API ProblemTally {
 public:
  enum Kind {
    kScriptError,
    kObjectSkipped,
    kPropertySkipped,
    kPictureNotFound,
    kFontNotFound,
    kCharacterNotFound,
    kBooleanMisread,
    kComponentTooDeep,
    kFileRefused,
    kLinkOutOfRoot,
    kObjectEndedEarly,
    kEditBoxWithoutText,
    kPictureNotDecoded,
    kLinkedFileRefused,
    kRegistryChangeNotKept,
    kRefusedForMemory,
    kAlbumPictureNotShown,
    kLanguageFileNotLoaded,
    kListBoundReached,
    kSceneLineSkipped,
  };

  // One more problem of the kind. Pictures, fonts, characters and what was refused count once per
  // name (a missing picture is asked for again at every frame), as long as the tally remembers the
  // names (65,536 of a kind; past them a new name counts each time); the others count every time,
  // and a name noted again is shown once with its number of times.
  static void Note(Kind kind, std::u16string_view name);
  static int Count(Kind kind);
  // "31 script errors: x.lua:3: boom (30 times), y.lua:8: bang; 1 property skipped (...): "Colour"
  // in GLESText "Title"" with the first ten names of a kind, then how many more were noted ("and 4
  // more"); each name on one line, whole up to 400 characters, a longer one cut at its end (at a
  // blank, with "..."), where its cause and its place come first; empty when nothing was noted.
  static std::string Summary();
  // Forgets everything noted (the host's start of a run).
  static void Reset();
  // How a note names an object of a scene: `GLESText "Title"` by its type and instance name, or `a
  // GLESText` without one, so that it can be found in the scene file.
  static std::u16string ObjectName(std::u16string_view type, std::u16string_view instance);
};
