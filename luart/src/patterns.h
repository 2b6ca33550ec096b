// patterns.h - the pattern functions of the string library, bounded.
// Lua's own matcher recurses once for each quantified item and capture, without a bound, until the
// C stack overflows, and backtracks without a bound: a pattern of forty "a-" against a string of
// a hundred and twenty "a" would run for ages inside one native call, where no count hook reaches
// it. A state's string.find, match, gmatch and gsub, under every name the string table gives them
// (gfind is gmatch's Lua 5.0 name), are therefore the runtime's own, matching as Lua 5.1 does:
// a pattern that would nest the matcher more than kMaxPatternDepth deep is refused before it runs,
// and a call that takes more than kPatternSteps plus kPatternStepsPerByte for each byte of its
// subject steps of the matcher is stopped; both fail with "pattern too complex". The matcher's
// steps, the bytes a replacement adds and those a plain find scans count as native steps
// (StateData.h), which look at the clock of the timed call they run in (limits.h) every so many,
// so a long search inside one native call is stopped with the call once the call's or the frame's
// time is spent. A plain find (its fourth argument true, or a pattern without special characters)
// uses no matcher: it takes linear time whatever the text and the pattern repeat.
#pragma once

#include <cstddef>
#include <cstdint>

#include <lua.hpp>

namespace luart::detail {

// The most nested calls of the matcher that a pattern may need, as later Lua versions bound it.
// Each takes a few dozen bytes of stack: safe on the smallest stack a script runs on.
constexpr size_t kMaxPatternDepth = 200;
// The steps one call of a pattern function may take (each one a pattern item tried at one place of
// the subject, or a character scanned): about a tenth of a second of matching, plus what a linear
// scan of a long subject needs.
constexpr uint64_t kPatternSteps = 10000000;
constexpr uint64_t kPatternStepsPerByte = 32;

// With the string table on top: gives every name of the stock pattern functions the runtime's.
void OpenPatternFunctions(lua_State* L);

}  // namespace luart::detail
