// loader.cpp - recognising and compiling script text, and the loaders of a state: the file loaders
// (loadfile, dofile, require's Lua-file searcher) over the platform's file layer, and loadstring
// and load, which take text only.
#include "luart/loader.h"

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

// How much text the compiler is given at a time: between two pieces, the clock of the call it runs
// in is looked at (StateData.h), so a long text's compiling is stopped with its call.
constexpr size_t kTextPieceBytes = size_t(1) << 16;

// Text given to the compiler piece by piece.
struct TextPieces {
  std::string_view rest;
  detail::StateData* data;
};

const char* ReadText(lua_State* L, void* state, size_t* size) {
  auto& pieces = *static_cast<TextPieces*>(state);
  const std::string_view piece = pieces.rest.substr(0, kTextPieceBytes);
  pieces.rest.remove_prefix(piece.size());
  *size = piece.size();
  if (piece.empty()) return nullptr;
  detail::CountSteps(L, pieces.data, piece.size());  // a step for each byte compiled
  return piece.data();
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
// while Lua reads it. A first piece beginning with ESC is bytecode: refused.
const char* ReadPiece(lua_State* L, void* state, size_t* size) {
  bool& first = *static_cast<bool*>(state);
  luaL_checkstack(L, 2, "too many nested functions");
  lua_pushvalue(L, 1);
  lua_call(L, 0, 1);
  if (lua_isnil(L, -1)) {
    *size = 0;
    return nullptr;
  }
  if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
  lua_replace(L, 3);
  const char* piece = lua_tolstring(L, 3, size);
  detail::CountSteps(L, detail::DataOf(L), *size + 1);  // a step for each byte compiled
  if (first && *size > 0) {
    first = false;
    if (piece[0] == LUA_SIGNATURE[0]) luaL_error(L, "%s", kNoBytecode);
  }
  return piece;
}

// load (function [, chunk name]): the compiled chunk, or nil and the message.
int LoadFunction(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  const char* chunkName = luaL_optstring(L, 2, "=(load)");
  lua_settop(L, 3);  // the function, the name, and the slot that keeps the current piece
  bool first = true;
  if (lua_load(L, ReadPiece, &first, chunkName) == 0) return 1;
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

// require's searcher for script files (upvalue: the package table). Returns the compiled module,
// or the list of the files it tried.
int SearchScriptFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_getfield(L, lua_upvalueindex(1), "path");
  const char* templates = lua_tostring(L, -1);
  if (!templates) luaL_error(L, "'package.path' must be a string");

  std::string module = name;
  for (char& c : module)
    if (c == '.') c = '\\';

  std::string tried;
  std::string_view rest = templates;
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    std::string candidate(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (candidate.empty()) continue;
    for (size_t at = candidate.find('?'); at != std::string::npos; at = candidate.find('?', at + module.size()))
      candidate.replace(at, 1, module);

    const auto bytes =
        platform::files::ReadWholeFile(platform::Utf8ToUtf16(candidate), platform::files::kDocumentLimit);
    if (!bytes) {
      const std::string refused = Refusal();
      tried += refused.empty() ? "\n\tno file '" + candidate + "'" : "\n\tfile '" + candidate + "' refused: " + refused;
      continue;
    }
    if (LoadScript(L, bytes->data(), bytes->size(), ("@" + candidate).c_str()) != 0)
      luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, candidate.c_str(),
                 lua_tostring(L, -1));
    return 1;
  }
  lua_pushstring(L, tried.c_str());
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
  TextPieces pieces{text, detail::DataOf(L)};
  return lua_load(L, ReadText, &pieces, chunkName);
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
