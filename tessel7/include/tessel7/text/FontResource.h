// FontResource.h - a font of the platform's text service, made from a font file or as the system
// font, with a size and style flags.
// Loads go through one process-wide cache (FontResource::m_FontCache), which reads the face name
// from the font file in the device's "\windows\" folder, registers the face's font link so that
// missing characters fall back to Tahoma's faces, picks the quality, and shares the created fonts
// among all FontResources that ask for the same thing (at most 100 kept, least recently used
// dropped first; a dropped font lives on while a FontResource holds it). UI thread only.
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "platform/gdi.h"
#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"

namespace tessel7 {

class FontResourceCache;

class TESSEL7_API FontResource {
 public:
  FontResource();
  ~FontResource();
  // Copies share the font and copy name and flags.
  FontResource(const FontResource&) = default;
  FontResource& operator=(const FontResource&) = default;

  // From a font file: the face named inside the file "\windows\<name>.<ext>" of the path's file
  // name. The font name takes part in sharing only. False when the file gives no face name or the
  // font can't be made.
  bool Load(Bstrlib::BString fontPath, Bstrlib::BString fontName, int size, bool bold, bool italic,
            bool underline, bool strikeout, bool clearType);
  // The device file a load from the font path reads: "\windows\" and the path's file name.
  static std::u16string FileRead(const Bstrlib::BString& fontPath);
  bool Load(Bstrlib::BString fontPath, Bstrlib::BString fontName, int size, bool bold, bool italic,
            bool underline, bool strikeout);
  // The system font.
  bool Load(int size, bool bold, bool italic, bool underline, bool strikeout, bool clearType);
  bool Load(int size, bool bold, bool italic, bool underline, bool strikeout);

  // Drops this object's reference to its font.
  void Clear();
  // The face name; empty for the system font.
  Bstrlib::BString GetFontName() const;
  // The font, or null when nothing is loaded.
  operator platform::gdi::Object() const;

  static FontResourceCache m_FontCache;

 private:
  friend class FontResourceCache;
  boost::shared_ptr<platform::gdi::Object> m_font;
  Bstrlib::BString m_name;
  bool m_bold = false, m_italic = false, m_underline = false, m_strikeout = false;
};

}  // namespace tessel7
