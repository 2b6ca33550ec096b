// CWSChildWndDetail.h - what the parts of CWSChildWnd (CWSChildWnd.cpp and its two message tables,
// CWSChildWndEditBox.cpp and CWSChildWndToday.cpp) share: the source name its checks report, the
// position last given to a window, a colour as the native side takes it, and splitting a list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tessel7/foundation/Color.h"
#include "tessel7/windows/CWSChildWnd.h"

namespace tessel7::cwschildwnd_detail {

inline constexpr char16_t kSourceFile[] = u".\\src\\wschildwnd";

// The position last given to a window (CWSChildWnd::SetLastPosition).
extern int g_lastX, g_lastY;

inline platform::gdi::Colour ToColour(const Color& c) { return platform::gdi::Rgb(c.r, c.g, c.b); }

// The pieces of the text between the separators.
std::vector<std::u16string> Split(const Bstrlib::BString& text, std::u16string_view separators);

}  // namespace tessel7::cwschildwnd_detail
