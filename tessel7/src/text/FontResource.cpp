// FontResource.cpp - loading fonts through the process-wide cache, and sharing them between copies.
#include "tessel7/text/FontResource.h"

#include "FontResourceCache.h"

using Bstrlib::BString;

namespace tessel7 {

// Gives each object a share in a font made by one cache for the whole process. Load drops the old
// font, stores the style flags and lets the cache find or create the font, so a failed load leaves
// the object without one.
FontResourceCache FontResource::m_FontCache;

FontResource::FontResource() = default;

FontResource::~FontResource() { Clear(); }

std::u16string FontResource::FileRead(const BString& fontPath) {
  // Only the file's name and extension are kept, so the font is looked for in the windows
  // directory whatever directory the path names.
  return u"\\windows\\" + FontResourceCache::FileName(fontPath);
}

bool FontResource::Load(BString fontPath, BString fontName, int size, bool bold, bool italic, bool underline,
                        bool strikeout, bool clearType) {
  Clear();
  // Set before the cache is called, which reads the flags from this object.
  m_bold = bold, m_italic = italic, m_underline = underline, m_strikeout = strikeout;
  // The cache key contains the path, so spellings that differ only in case share one font.
  fontPath.tolower();
  return m_FontCache.Load(*this, &fontPath, fontName, size, clearType);
}

bool FontResource::Load(BString fontPath, BString fontName, int size, bool bold, bool italic, bool underline,
                        bool strikeout) {
  return Load(fontPath, fontName, size, bold, italic, underline, strikeout, false);
}

bool FontResource::Load(int size, bool bold, bool italic, bool underline, bool strikeout, bool clearType) {
  Clear();
  m_bold = bold, m_italic = italic, m_underline = underline, m_strikeout = strikeout;
  // A null path skips the file lookup and leaves the face name empty.
  return m_FontCache.Load(*this, nullptr, BString(), size, clearType);
}

bool FontResource::Load(int size, bool bold, bool italic, bool underline, bool strikeout) {
  return Load(size, bold, italic, underline, strikeout, false);
}

void FontResource::Clear() { m_font.reset(); }

BString FontResource::GetFontName() const { return m_name; }

// The handle stays owned by the shared cell: callers must not delete it, nor use it after the last
// share is gone.
FontResource::operator platform::gdi::Object() const { return m_font ? *m_font : nullptr; }

}  // namespace tessel7
