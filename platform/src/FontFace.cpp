// FontFace.cpp - the faces of a font file and their family names.
#include "FontFace.h"

#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include "platform/text.h"

namespace platform::gdi::detail {
namespace {

// The Microsoft family name of a face (UTF-16 big-endian), else FreeType's own reading of it.
std::u16string FamilyName(FT_Face face) {
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.platform_id != TT_PLATFORM_MICROSOFT ||
        name.name_id != TT_NAME_ID_FONT_FAMILY)
      continue;
    std::u16string family;
    for (FT_UInt b = 0; b + 1 < name.string_len; b += 2)
      family.push_back(static_cast<char16_t>(name.string[b] << 8 | name.string[b + 1]));
    return family;
  }
  return face->family_name ? Utf8ToUtf16(face->family_name) : std::u16string();
}

}  // namespace

std::vector<FontFace> FontFace::Of(FT_Library library, const FontFile& file) {
  std::vector<FontFace> faces;
  for (long index = 0, count = 1; index < count; ++index) {
    FT_StreamRec stream;
    FT_Face face = nullptr;
    if (file.OpenFace(library, index, stream, &face) != 0) break;
    count = face->num_faces;
    faces.push_back({FamilyName(face), (face->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                     (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0});
    FT_Done_Face(face);
  }
  return faces;
}

}  // namespace platform::gdi::detail
