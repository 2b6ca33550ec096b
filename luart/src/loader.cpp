// loader.cpp - recognising and compiling script text, and the loaders of a state: the file loaders
// (loadfile, dofile, require's Lua-file searcher) over the platform's file layer, and loadstring
// and load, which take text only.
#include "luart/loader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "StateData.h"
#include "luart/guard.h"
#include "platform/files.h"
#include "platform/text.h"

namespace luart {
namespace {

constexpr unsigned char kPrecompiledSignature[8] = {0x1B, 0x00, 'L', 0x00, 'u', 0x00, 'a', 0x00};
constexpr unsigned char kUtf16Mark[2] = {0xFF, 0xFE};
constexpr unsigned char kUtf16BigEndianMark[2] = {0xFE, 0xFF};
constexpr unsigned char kUtf8Mark[3] = {0xEF, 0xBB, 0xBF};

bool StartsWith(const unsigned char* data, size_t size, const unsigned char* prefix, size_t length) {
  return size >= length && std::memcmp(data, prefix, length) == 0;
}

// The chunk name as Lua shows it in messages: a file's path without its "@", a name given with "="
// as it is, and any other (the text of a string, as loadstring names it) as [string "its first
// line"], cut at 40 characters, control characters shown as "?".
std::string Label(const char* chunkName) {
  if (!chunkName) return "?";
  if (chunkName[0] == '@' || chunkName[0] == '=') return chunkName + 1;
  std::string line;
  for (const char* c = chunkName; *c && *c != '\n' && *c != '\r'; ++c) {
    if (line.size() == 40) return "[string \"" + line + "...\"]";
    line += static_cast<unsigned char>(*c) < 0x20 ? '?' : *c;
  }
  return "[string \"" + line + "\"]";
}

int Refuse(lua_State* L, const char* chunkName, const char* why) {
  lua_pushfstring(L, "%s: %s", Label(chunkName).c_str(), why);
  return LUA_ERRSYNTAX;
}

// Why the last read of a file that is there was refused (not a regular file, too large); empty when
// it was not (the file is missing).
std::string Refusal() {
  const long error = platform::files::LastError();
  if (error != platform::files::kBadFileType && error != platform::files::kFileTooLarge) return {};
  return platform::Utf16ToUtf8(platform::files::ErrorText(error));
}

constexpr char kNoBytecode[] = "precompiled chunks are not loaded (scripts load as text only)";

// How much text the compiler is given at a time, and between two slices the clock of the call it
// runs in is looked at (StateData.h), so that compiling is stopped with its call. A slice is a look
// of its own, not a count of its bytes: the compiler's work on a slice grows with the text before
// it (Lua 5.1 patches a long chain of jumps in quadratic time: `a or a or ...`).
constexpr size_t kTextSliceBytes = size_t(1) << 10;

// Text given to the compiler slice by slice.
struct TextSlices {
  std::string_view rest;
  detail::StateData* data;

  // The next slice of `rest`, looked at the clock for; null once `rest` is empty.
  const char* Next(lua_State* L, size_t* size) {
    const std::string_view slice = rest.substr(0, kTextSliceBytes);
    rest.remove_prefix(slice.size());
    *size = slice.size();
    if (slice.empty()) return nullptr;
    if (data) detail::LookAtClock(L, data);
    return slice.data();
  }
};

const char* ReadText(lua_State* L, void* state, size_t* size) {
  return static_cast<TextSlices*>(state)->Next(L, size);
}

// loadstring (text [, chunk name]): the compiled chunk, or nil and the message.
int LoadStringFunction(lua_State* L) {
  size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  const char* chunkName = luaL_optstring(L, 2, text);
  if (LoadText(L, std::string_view(text, length), chunkName) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

// The reader of load: calls the function at index 1 for each piece and keeps the piece in slot 3
// while Lua reads it, slice by slice. A first piece beginning with ESC is bytecode: refused.
struct Pieces {
  TextSlices piece;
  bool first = true;
};

const char* ReadPiece(lua_State* L, void* state, size_t* size) {
  auto& pieces = *static_cast<Pieces*>(state);
  if (pieces.piece.rest.empty()) {
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
      *size = 0;
      return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);
    size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    pieces.piece.rest = std::string_view(text, length);
    if (pieces.first && length > 0) {
      pieces.first = false;
      if (text[0] == LUA_SIGNATURE[0]) luaL_error(L, "%s", kNoBytecode);
    }
    // An empty piece is given as it is: Lua reads it as the end of the text, as it always has.
    if (length == 0) {
      *size = 0;
      return text;
    }
  }
  return pieces.piece.Next(L, size);
}

// load (function [, chunk name]): the compiled chunk, or nil and the message.
int LoadFunction(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  const char* chunkName = luaL_optstring(L, 2, "=(load)");
  lua_settop(L, 3);  // the function, the name, and the slot that keeps the current piece
  Pieces pieces{{std::string_view(), detail::DataOf(L)}};
  if (lua_load(L, ReadPiece, &pieces, chunkName) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

// loadfile (path): the compiled chunk, or nil and the message.
int LoadFileFunction(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  if (LoadFile(L, platform::Utf8ToUtf16(path)) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

// dofile (path): runs the file and returns what it returns; a failure to load is an error.
int DoFileFunction(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  const int base = lua_gettop(L);
  if (LoadFile(L, platform::Utf8ToUtf16(path)) != 0) lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - base;
}

// The lines of require's list of tried files: a file that is missing, and one that is there but
// refused (its refusal, one of Refusal's texts, follows).
constexpr std::string_view kMissingOpen = "\n\tno file '";
constexpr std::string_view kMissingClose = "'";
constexpr std::string_view kRefusedOpen = "\n\tfile '";
constexpr std::string_view kRefusedClose = "' refused: ";

// The most bytes a line of the list adds to its file's name.
size_t MostLineBytes() {
  static const size_t most = [] {
    size_t refusal = 0;
    for (const long error : {platform::files::kBadFileType, platform::files::kFileTooLarge})
      refusal = std::max(refusal, platform::Utf16ToUtf8(platform::files::ErrorText(error)).size());
    return std::max(kMissingOpen.size() + kMissingClose.size(), kRefusedOpen.size() + kRefusedClose.size() + refusal);
  }();
  return most;
}

// a + b, or SIZE_MAX when that does not fit.
size_t Sum(size_t a, size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }

// package.path's templates, each counted as it is walked (a step a byte).
class Templates {
 public:
  Templates(lua_State* L, detail::StateData* data, std::string_view path) : m_L(L), m_data(data), m_rest(path) {}

  // The next template, empty ones skipped; false at the end.
  bool Next(std::string_view* template_) {
    while (!m_rest.empty()) {
      const size_t end = m_rest.find(';');
      *template_ = m_rest.substr(0, end);
      m_rest = end == std::string_view::npos ? std::string_view() : m_rest.substr(end + 1);
      detail::CountSteps(m_L, m_data, detail::ByteSteps(template_->size()));
      if (!template_->empty()) return true;
    }
    return false;
  }

 private:
  lua_State* m_L;
  detail::StateData* m_data;
  std::string_view m_rest;
};

// The name of the file `template_` names for `module`: each '?' replaced by it, the module's bytes
// counted for each.
void Substitute(lua_State* L, detail::StateData* data, std::string_view template_, std::string_view module,
                std::string* file) {
  file->clear();
  for (size_t at = 0;;) {
    const size_t mark = template_.find('?', at);
    file->append(template_.substr(at, mark - at));
    if (mark == std::string_view::npos) return;
    detail::CountSteps(L, data, detail::ByteSteps(module.size()));
    file->append(module);
    at = mark + 1;
  }
}

// require's searcher for script files (upvalue: the package table). Returns the compiled module,
// or the list of the files it tried. The size the list can reach is known from package.path before
// the search: its room is asked of the state's allocator first, so a list the memory limit can't
// hold is refused ("not enough memory") before any file is looked up. Each look-up is a look at
// the clock (its cost is the file layer's, not the name's).
int SearchScriptFile(lua_State* L) {
  size_t nameLength = 0;
  const char* name = luaL_checklstring(L, 1, &nameLength);
  lua_getfield(L, lua_upvalueindex(1), "path");
  size_t pathLength = 0;
  const char* path = lua_tolstring(L, -1, &pathLength);
  if (!path) luaL_error(L, "'package.path' must be a string");
  detail::StateData* data = detail::DataOf(L);

  detail::CountSteps(L, data, detail::ByteSteps(nameLength));
  std::string module(name, nameLength);
  for (char& c : module)
    if (c == '.') c = '\\';

  size_t room = 0;
  std::string_view template_;
  for (Templates all(L, data, std::string_view(path, pathLength)); all.Next(&template_);) {
    const size_t marks = static_cast<size_t>(std::count(template_.begin(), template_.end(), '?'));
    const size_t names = marks > 0 && module.size() > SIZE_MAX / marks ? SIZE_MAX : marks * module.size();
    room = Sum(room, Sum(template_.size() - marks, Sum(names, MostLineBytes())));
  }
  // Asked of the allocator, which refuses it past the limit, as any script allocation (a room past
  // what a block can be is asked for as the largest one).
  char* const list = static_cast<char*>(lua_newuserdata(L, std::min(room, SIZE_MAX / 2)));
  size_t listed = 0;
  const auto add = [list, &listed](std::string_view text) {
    std::memcpy(list + listed, text.data(), text.size());
    listed += text.size();
  };

  std::string file;
  for (Templates all(L, data, std::string_view(path, pathLength)); all.Next(&template_);) {
    Substitute(L, data, template_, module, &file);
    if (data) detail::LookAtClock(L, data);
    detail::CountSteps(L, data, detail::ByteSteps(file.size()));  // its name in UTF-16
    const auto bytes = platform::files::ReadWholeFile(platform::Utf8ToUtf16(file), platform::files::kDocumentLimit);
    if (bytes) {
      if (LoadScript(L, bytes->data(), bytes->size(), ("@" + file).c_str()) != 0)
        luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file.c_str(), lua_tostring(L, -1));
      return 1;
    }
    const std::string refused = Refusal();
    add(refused.empty() ? kMissingOpen : kRefusedOpen);
    add(file);
    add(refused.empty() ? kMissingClose : kRefusedClose);
    add(refused);
    detail::CountSteps(L, data, detail::ByteSteps(file.size()));
  }
  lua_pushlstring(L, list, listed);
  return 1;
}

}  // namespace

ScriptForm DetectScriptForm(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (StartsWith(bytes, size, kPrecompiledSignature, sizeof kPrecompiledSignature))
    return ScriptForm::Precompiled;
  if (StartsWith(bytes, size, kUtf16Mark, sizeof kUtf16Mark)) return ScriptForm::Utf16Text;
  if (size == 0) return ScriptForm::Text;
  if (bytes[0] == LUA_SIGNATURE[0] || StartsWith(bytes, size, kUtf16BigEndianMark, sizeof kUtf16BigEndianMark) ||
      std::memchr(bytes, 0, size))
    return ScriptForm::Invalid;
  return ScriptForm::Text;
}

int LoadText(lua_State* L, std::string_view text, const char* chunkName) {
  // Lua takes text that begins with ESC for bytecode.
  if (!text.empty() && text[0] == LUA_SIGNATURE[0]) return Refuse(L, chunkName, kNoBytecode);
  TextSlices slices{text, detail::DataOf(L)};
  return lua_load(L, ReadText, &slices, chunkName);
}

int LoadUtf16Text(lua_State* L, std::u16string_view text, const char* chunkName) {
  return LoadText(L, platform::Utf16ToUtf8(text), chunkName);
}

int LoadScript(lua_State* L, const void* data, size_t size, const char* chunkName) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  switch (DetectScriptForm(data, size)) {
    case ScriptForm::Precompiled:
      return Refuse(L, chunkName, kNoBytecode);
    case ScriptForm::Utf16Text: {
      std::u16string text((size - sizeof kUtf16Mark) / 2, u'\0');
      if (!text.empty()) std::memcpy(text.data(), bytes + sizeof kUtf16Mark, text.size() * 2);
      return LoadUtf16Text(L, text, chunkName);
    }
    case ScriptForm::Text: {
      const size_t skip = StartsWith(bytes, size, kUtf8Mark, sizeof kUtf8Mark) ? sizeof kUtf8Mark : 0;
      return LoadText(L, std::string_view(reinterpret_cast<const char*>(bytes) + skip, size - skip), chunkName);
    }
    case ScriptForm::Invalid:
      break;
  }
  return Refuse(L, chunkName, "not a script file (UTF-16 or UTF-8 text)");
}

int LoadFile(lua_State* L, std::u16string_view devicePath) {
  const std::string path = platform::Utf16ToUtf8(devicePath);
  const auto bytes = platform::files::ReadWholeFile(devicePath, platform::files::kDocumentLimit);
  if (!bytes) {
    const std::string refused = Refusal();
    lua_pushfstring(L, "cannot open %s%s%s", path.c_str(), refused.empty() ? "" : ": ", refused.c_str());
    return LUA_ERRFILE;
  }
  return LoadScript(L, bytes->data(), bytes->size(), ("@" + path).c_str());
}

int OpenLoaders(lua_State* L) {
  lua_pushcfunction(L, Guarded<LoadFileFunction>);
  lua_setfield(L, LUA_GLOBALSINDEX, "loadfile");
  lua_pushcfunction(L, Guarded<DoFileFunction>);
  lua_setfield(L, LUA_GLOBALSINDEX, "dofile");
  lua_pushcfunction(L, Guarded<LoadStringFunction>);
  lua_setfield(L, LUA_GLOBALSINDEX, "loadstring");
  lua_pushcfunction(L, LoadFunction);  // its reader calls a script function: no exception crosses it
  lua_setfield(L, LUA_GLOBALSINDEX, "load");

  lua_getfield(L, LUA_GLOBALSINDEX, LUA_LOADLIBNAME);
  if (!lua_istable(L, -1)) return luaL_error(L, "the package library is not open");
  lua_getfield(L, -1, "loaders");
  if (!lua_istable(L, -1)) return luaL_error(L, "package.loaders is not a table");
  // Scripts stay inside the device: require finds preloaded modules and script files, never a C
  // library, and package.loadlib is gone.
  lua_createtable(L, 2, 0);
  lua_rawgeti(L, -2, 1);  // the preload searcher
  lua_rawseti(L, -2, 1);
  lua_pushvalue(L, -3);
  lua_pushcclosure(L, Guarded<SearchScriptFile>, 1);
  lua_rawseti(L, -2, 2);
  lua_setfield(L, -3, "loaders");
  lua_pop(L, 1);
  lua_pushnil(L);
  lua_setfield(L, -2, "loadlib");
  lua_pushnil(L);
  lua_setfield(L, -2, "cpath");
  lua_pushliteral(L, "\\?.lua");
  lua_setfield(L, -2, "path");
  lua_pop(L, 1);
  return 0;
}

}  // namespace luart
