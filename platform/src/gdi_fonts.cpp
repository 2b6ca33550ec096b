// gdi_fonts.cpp - fonts of the graphics service over FreeType and fontconfig: finding a face by
// family name among the device's "\windows\" font files or through fontconfig, the font-link chain
// from the registry, whole-pixel metrics and advances, simulated styles, and glyph coverage. Font
// files are read through FreeType's stream calls (FontFile), never mapped: a file cut short or
// replaced while the shell runs gives errors, not a signal.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_LCD_FILTER_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "FontFace.h"
#include "FontFile.h"
#include "UniqueFd.h"
#include "gdi_internal.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace platform::gdi::detail {
namespace {

// The face that stands in for the system face (an empty face name), and the face whose links the
// system face falls back on.
constexpr char16_t kSystemSubstitute[] = u"DejaVu Sans";
constexpr char16_t kSystemFace[] = u"Tahoma";
constexpr char16_t kFontLinkKey[] = u"Software\\Microsoft\\FontLink\\SystemLink";
constexpr char16_t kFontFolder[] = u"\\windows\\";
constexpr int32_t kMaxPixelSize = 2048;

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) return static_cast<FT_Library>(nullptr);
    FT_Library_SetLcdFilter(made, FT_LCD_FILTER_DEFAULT);  // refused by builds without it: fine
    return made;
  }();
  return library;
}

FcConfig* Fontconfig() {
  static FcConfig* config = FcInitLoadConfigAndFonts();
  return config;
}

int32_t Round26(FT_Pos value) { return static_cast<int32_t>((value + 32) >> 6); }

// A font file open for reading, when it can be read: a device font through the file layer (inside
// the device root, a regular file, under the font cap), a host font that fontconfig named as it
// stands, but only a regular file under the same cap. Never empty.
class OpenFontFile {
 public:
  explicit OpenFontFile(const FaceFile& face) {
    int fd = -1;
    if (!face.device.empty()) {
      // As the system reads its fonts: not through the engine's redirect of read opens.
      m_deviceFile = files::File::OpenToReadIn(files::DeviceRoot(), face.device, files::kFontLimit);
      if (m_deviceFile) fd = m_deviceFile->Descriptor();
    } else {
      m_hostFile = host::UniqueFd(open(face.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      fd = m_hostFile.Get();
    }
    if (fd >= 0 && fstat(fd, &m_info) == 0 && S_ISREG(m_info.st_mode) && m_info.st_size > 0 &&
        static_cast<uint64_t>(m_info.st_size) <= files::kFontLimit)
      m_fd = fd;
  }
  int Fd() const { return m_fd; }  // -1 when it can't be read
  const struct stat& Info() const { return m_info; }

 private:
  std::unique_ptr<files::File> m_deviceFile;
  host::UniqueFd m_hostFile;
  int m_fd = -1;
  struct stat m_info {};
};

// The file as it is now, opened, shared with the fonts open on the same version of it (so that the
// faces of one file hold one descriptor); null when it can't be read.
std::shared_ptr<FontFile> Open(const FaceFile& face, const OpenFontFile& opened) {
  static std::map<std::string, std::weak_ptr<FontFile>> open;
  std::shared_ptr<FontFile> file;
  if (opened.Fd() >= 0) {
    file = open[face.path].lock();
    if (!file || !FontFile::SameVersion(file->Info(), opened.Info())) {
      host::UniqueFd own(fcntl(opened.Fd(), F_DUPFD_CLOEXEC, 0));
      file = own ? std::make_shared<FontFile>(std::move(own), opened.Info()) : nullptr;
    }
  }
  for (auto entry = open.begin(); entry != open.end();)
    entry = entry->second.expired() ? open.erase(entry) : std::next(entry);
  if (file) open[face.path] = file;
  return file;
}

// The faces of one font file, read once per version of the file.
struct FileFaces {
  std::optional<struct stat> version;  // the file's status when its faces were read
  std::vector<FontFace> faces;
};
std::map<std::string, FileFaces> g_fileFaces;

const std::vector<FontFace>& FacesOf(const FaceFile& face) {
  static const std::vector<FontFace> kNone;
  const OpenFontFile opened(face);
  if (opened.Fd() < 0) return kNone;
  FileFaces& entry = g_fileFaces[face.path];
  if (!entry.version || !FontFile::SameVersion(*entry.version, opened.Info())) {
    const std::shared_ptr<FontFile> file = Open(face, opened);
    if (!file) return kNone;
    entry.version = file->Info();
    entry.faces = FontFace::Of(Library(), *file);
  }
  return entry.faces;
}

bool IsFontFile(std::u16string_view name) {
  if (name.size() < 4) return false;
  std::u16string extension = ToLower(name.substr(name.size() - 4));
  return extension == u".ttf" || extension == u".ttc" || extension == u".otf" || extension == u".otc";
}

// The face of a family among the device's font files, the one of the asked style first.
std::optional<FaceFile> FindOnDevice(std::u16string_view family, bool bold, bool italic) {
  std::optional<FaceFile> best;
  int bestScore = -1;
  for (const std::u16string& name : files::ListDirectory(kFontFolder)) {
    if (!IsFontFile(name)) continue;
    const std::u16string device = std::u16string(kFontFolder) + name;
    const FaceFile file{files::HostPath(device), 0, device};
    const auto& faces = FacesOf(file);
    for (size_t i = 0; i < faces.size(); ++i) {
      if (!EqualsNoCase(faces[i].family, family)) continue;
      int score = (faces[i].bold == bold) * 2 + (faces[i].italic == italic);
      if (score > bestScore) best = FaceFile{file.path, static_cast<long>(i), device}, bestScore = score;
    }
  }
  return best;
}

std::optional<FaceFile> FileOf(FcPattern* pattern) {
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
  return FaceFile{reinterpret_cast<const char*>(file), index, {}};
}

FcPattern* Pattern(std::u16string_view family, bool bold, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  std::string name = Utf16ToUtf8(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(Fontconfig(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

// What fontconfig offers for a family the device lacks.
std::optional<FaceFile> Substitute(std::u16string_view family, bool bold, bool italic) {
  FcPattern* pattern = Pattern(family, bold, italic);
  FcResult result;
  FcPattern* match = FcFontMatch(Fontconfig(), pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  auto file = FileOf(match);
  FcPatternDestroy(match);
  return file;
}

std::optional<FaceFile> Resolve(std::u16string_view family, bool bold, bool italic) {
  if (family.empty()) return Substitute(kSystemSubstitute, bold, italic);
  if (auto found = FindOnDevice(family, bold, italic)) return found;
  return Substitute(family, bold, italic);
}

// The first face fontconfig knows that has the character (remembered per character).
std::optional<FaceFile> Covering(char32_t c) {
  static std::unordered_map<char32_t, std::optional<FaceFile>> known;
  auto found = known.find(c);
  if (found != known.end()) return found->second;
  std::optional<FaceFile> face;
  FcPattern* pattern = Pattern(kSystemSubstitute, false, false);
  FcResult result;
  if (FcFontSet* set = FcFontSort(Fontconfig(), pattern, FcTrue, nullptr, &result)) {
    for (int i = 0; i < set->nfont && !face; ++i) {
      FcCharSet* charset = nullptr;
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch &&
          FcCharSetHasChar(charset, c))
        face = FileOf(set->fonts[i]);
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(pattern);
  return known[c] = face;
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

// The font-link value of a face: "path,face" entries separated by ';' or nulls. A path without a
// folder is in "\windows\"; a file the device lacks gives way to its face name.
std::vector<FaceFile> Links(std::u16string_view family, bool bold, bool italic) {
  registry::Key key = nullptr;
  if (registry::OpenKey(registry::kLocalMachine, kFontLinkKey, &key) != registry::kSuccess) return {};
  std::u16string name(family.empty() ? kSystemFace : family);
  uint32_t type = 0, size = 0;
  std::u16string value;
  if (registry::QueryValue(key, name, &type, nullptr, &size) == registry::kSuccess &&
      (type == registry::kString || type == registry::kMultiString)) {
    value.resize(size / 2);
    if (registry::QueryValue(key, name, &type, value.data(), &size) != registry::kSuccess) value.clear();
    value.resize(std::min<size_t>(value.size(), size / 2));
  }
  registry::CloseKey(key);

  std::vector<FaceFile> links;
  for (size_t start = 0; start < value.size();) {
    size_t end = value.find_first_of(std::u16string_view(u";\0", 2), start);
    if (end == std::u16string::npos) end = value.size();
    std::u16string_view entry(value.data() + start, end - start);
    start = end + 1;
    size_t comma = entry.find(u',');
    std::u16string_view path = Trim(entry.substr(0, comma));
    std::u16string_view face =
        comma == std::u16string_view::npos ? std::u16string_view() : Trim(entry.substr(comma + 1));
    face = Trim(face.substr(0, face.find(u',')));
    std::optional<FaceFile> link;
    if (!path.empty()) {
      std::u16string devicePath(path);
      if (path.find_first_of(u"\\/") == std::u16string_view::npos) devicePath = kFontFolder + devicePath;
      if (files::GetAttributes(devicePath) != files::kInvalidAttributes &&
          !(files::GetAttributes(devicePath) & files::kAttributeDirectory)) {
        link = FaceFile{files::HostPath(devicePath), 0, devicePath};
        const auto& faces = FacesOf(*link);
        for (size_t i = 0; i < faces.size(); ++i)
          if (EqualsNoCase(faces[i].family, face)) {
            link->index = static_cast<long>(i);
            break;
          }
      }
    }
    if (!link && !face.empty()) link = Resolve(face, bold, italic);
    if (link && std::find(links.begin(), links.end(), *link) == links.end()) links.push_back(*link);
  }
  return links;
}

}  // namespace

struct Font::Face {
  std::shared_ptr<FontFile> source;  // what `face` reads, through `stream`; both go after it
  FT_StreamRec stream;
  FT_Face face = nullptr;
  FaceFile file;
  bool simulateBold = false;
  bool simulateItalic = false;
  int32_t boldExtra = 0;  // pixels that simulated bold adds to each advance
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

Font::Font(const FontRecord& record) : m_record(record) {}
Font::~Font() = default;

// A face of a host font file opened by FreeType, or null.
std::unique_ptr<Font::Face> Font::OpenFace(const FaceFile& file) {
  auto face = std::make_unique<Face>();
  face->file = file;
  face->source = Open(file, OpenFontFile(file));
  if (!face->source || !Library() || face->source->OpenFace(Library(), file.index, face->stream, &face->face) != 0)
    return nullptr;
  return face;
}

Font::Face* Font::AddFace(const FaceFile& file) {
  for (auto& face : m_faces)
    if (face->file == file) return face.get();
  return AddFace(OpenFace(file));
}

Font::Face* Font::AddFace(std::unique_ptr<Face> face) {
  if (!face || FT_Set_Pixel_Sizes(face->face, 0, m_pixelSize) != 0) return nullptr;
  bool bold = m_record.weight >= 600, italic = m_record.italic != 0;
  face->simulateBold = bold && !(face->face->style_flags & FT_STYLE_FLAG_BOLD);
  face->simulateItalic = italic && !(face->face->style_flags & FT_STYLE_FLAG_ITALIC);
  if (face->simulateBold) {
    FT_Pos strength = FT_MulFix(face->face->units_per_EM, face->face->size->metrics.y_scale) / 24;
    face->boldExtra = std::max(1, Round26(strength));
  }
  m_faces.push_back(std::move(face));
  return m_faces.back().get();
}

std::shared_ptr<Font> Font::Create(const FontRecord& record) {
  const char16_t* end = std::find(record.faceName, record.faceName + kMaxFaceName, u'\0');
  if (end == record.faceName + kMaxFaceName) return nullptr;
  std::u16string_view family(record.faceName, end - record.faceName);
  bool bold = record.weight >= 600, italic = record.italic != 0;
  auto file = Resolve(family, bold, italic);
  if (!file) return nullptr;

  std::shared_ptr<Font> font(new Font(record));
  switch (record.quality) {
    case kNonAntialiased:
      font->m_loadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO;
      font->m_renderMode = FT_RENDER_MODE_MONO;
      break;
    case kClearType:
      font->m_loadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LCD;
      font->m_renderMode = FT_RENDER_MODE_LCD;
      break;
    default:
      font->m_loadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL;
      font->m_renderMode = FT_RENDER_MODE_NORMAL;
  }

  // The pixel size: minus a negative height; a positive height is the whole cell. The face is
  // opened once, read for its cell, then sized.
  std::unique_ptr<Face> opened = OpenFace(*file);
  if (!opened) return nullptr;
  FT_Face probe = opened->face;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(probe, FT_SFNT_OS2));
  int32_t cell = os2 && os2->usWinAscent + os2->usWinDescent > 0 ? os2->usWinAscent + os2->usWinDescent
                                                                  : probe->ascender - probe->descender;
  int32_t units = probe->units_per_EM ? probe->units_per_EM : cell;
  int64_t size = record.height < 0 ? -int64_t{record.height}
                 : record.height > 0 ? (int64_t{record.height} * units + cell / 2) / std::max(cell, 1)
                                     : 16;
  font->m_pixelSize = static_cast<int32_t>(std::clamp<int64_t>(size, 1, kMaxPixelSize));

  Face* primary = font->AddFace(std::move(opened));
  if (!primary) return nullptr;
  for (const FaceFile& link : Links(family, bold, italic)) font->AddFace(link);

  // Metrics of the face: the cell from the Windows ascent and descent, as the phone measures them.
  FT_Face face = primary->face;
  const FT_Size_Metrics& metrics = face->size->metrics;
  os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  TextMetrics& m = font->m_metrics;
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    m.ascent = Round26(FT_MulFix(os2->usWinAscent, metrics.y_scale));
    m.descent = Round26(FT_MulFix(os2->usWinDescent, metrics.y_scale));
    m.averageCharWidth = Round26(FT_MulFix(os2->xAvgCharWidth, metrics.x_scale));
    font->m_strikeOutPosition = Round26(FT_MulFix(os2->yStrikeoutPosition, metrics.y_scale));
    font->m_strikeOutThickness = std::max(1, Round26(FT_MulFix(os2->yStrikeoutSize, metrics.y_scale)));
  } else {
    m.ascent = Round26(metrics.ascender);
    m.descent = Round26(-metrics.descender);
    m.averageCharWidth = Round26(metrics.max_advance) / 2;
    font->m_strikeOutPosition = m.ascent / 3;
  }
  m.height = m.ascent + m.descent;
  m.maxCharWidth = Round26(metrics.max_advance) + primary->boldExtra;
  font->m_underlinePosition = -Round26(FT_MulFix(face->underline_position, metrics.y_scale));
  font->m_underlineThickness = std::max(1, Round26(FT_MulFix(face->underline_thickness, metrics.y_scale)));
  return font;
}

Font::GlyphSource Font::Find(char32_t c) {
  auto found = m_sources.find(c);
  if (found != m_sources.end()) return found->second;
  GlyphSource source{m_faces.front().get(), 0};
  auto tryFace = [&](Face* face) {
    FT_UInt index = face ? FT_Get_Char_Index(face->face, c) : 0;
    if (index) source = {face, index};
    return index != 0;
  };
  bool found_ = false;
  for (auto& face : m_faces)
    if ((found_ = tryFace(face.get()))) break;
  if (!found_ && c >= 0x20)
    if (auto file = Covering(c)) tryFace(AddFace(*file));
  return m_sources[c] = source;
}

int32_t Font::Advance(char32_t c) {
  auto found = m_advances.find(c);
  if (found != m_advances.end()) return found->second;
  GlyphSource source = Find(c);
  int32_t advance = 0;
  if (FT_Load_Glyph(source.face->face, source.index, m_loadFlags) == 0)
    advance = Round26(source.face->face->glyph->advance.x) + source.face->boldExtra;
  return m_advances[c] = advance;
}

const Glyph& Font::Render(char32_t c) {
  auto found = m_glyphs.find(c);
  if (found != m_glyphs.end()) return found->second;
  Glyph& glyph = m_glyphs[c];
  GlyphSource source = Find(c);
  FT_GlyphSlot slot = source.face->face->glyph;
  if (FT_Load_Glyph(source.face->face, source.index, m_loadFlags) != 0) return glyph;
  if (source.face->simulateItalic) FT_GlyphSlot_Oblique(slot);
  if (source.face->simulateBold) FT_GlyphSlot_Embolden(slot);
  if (FT_Render_Glyph(slot, static_cast<FT_Render_Mode>(m_renderMode)) != 0) return glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.rows = static_cast<int32_t>(bitmap.rows);
  glyph.channels = bitmap.pixel_mode == FT_PIXEL_MODE_LCD ? 3 : 1;
  glyph.width = static_cast<int32_t>(bitmap.width) / glyph.channels;
  glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.channels * glyph.rows);
  uint8_t* out = glyph.coverage.data();
  for (int32_t y = 0; y < glyph.rows; ++y) {
    const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    for (int32_t x = 0; x < glyph.width * glyph.channels; ++x)
      *out++ = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] & (0x80 >> (x & 7)) ? 255 : 0) : row[x];
  }
  return glyph;
}

namespace {

// Walks the text by character: calls `each(index, character, units)` with a surrogate pair as one
// character of two units.
template <typename Each>
void ForEachCharacter(std::u16string_view text, Each each) {
  for (size_t i = 0; i < text.size();) {
    char32_t c = text[i];
    size_t units = 1;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    }
    each(i, c, units);
    i += units;
  }
}

}  // namespace

void Font::Advances(std::u16string_view text, int32_t* advances) {
  ForEachCharacter(text, [&](size_t i, char32_t c, size_t units) {
    advances[i] = Advance(c);
    if (units == 2) advances[i + 1] = 0;
  });
}

void Font::Draw(Surface& surface, int32_t x, int32_t y, const Rect& clipRect, std::u16string_view text,
                const int32_t* advances, Colour colour) {
  Rect clip = Intersect(clipRect, surface.Bounds());
  int32_t baseline = y + m_metrics.ascent;
  int64_t pen = x;
  ForEachCharacter(text, [&](size_t i, char32_t c, size_t units) {
    const Glyph& glyph = Render(c);
    int64_t left = pen + glyph.left, top = int64_t{baseline} - glyph.top;
    for (int32_t row = 0; row < glyph.rows; ++row) {
      int64_t py = top + row;
      if (py < clip.top || py >= clip.bottom) continue;
      const uint8_t* cover = glyph.coverage.data() + static_cast<size_t>(row) * glyph.width * glyph.channels;
      for (int32_t column = 0; column < glyph.width; ++column, cover += glyph.channels) {
        int64_t px = left + column;
        if (px < clip.left || px >= clip.right) continue;
        uint8_t green = cover[glyph.channels == 3 ? 1 : 0];
        if (cover[0] | green | cover[glyph.channels - 1])
          surface.Blend(static_cast<int32_t>(px), static_cast<int32_t>(py), colour, cover[0], green,
                        cover[glyph.channels - 1]);
      }
    }
    for (size_t u = 0; u < units; ++u) pen += advances[i + u];
  });

  // Underline and strike-out run under the whole text.
  auto line = [&](int32_t top, int32_t thickness) {
    Rect r = Intersect({x, top, static_cast<int32_t>(std::clamp<int64_t>(pen, INT32_MIN, INT32_MAX)), top + thickness},
                       clip);
    for (int32_t py = r.top; py < r.bottom; ++py)
      for (int32_t px = r.left; px < r.right; ++px) surface.Blend(px, py, colour, 255, 255, 255);
  };
  if (m_record.underline) line(baseline + m_underlinePosition - m_underlineThickness / 2, m_underlineThickness);
  if (m_record.strikeOut) line(baseline - m_strikeOutPosition, m_strikeOutThickness);
}

}  // namespace platform::gdi::detail
