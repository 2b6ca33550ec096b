// ListEnums.h - the choices of list layouts: where an item is aligned when the list jumps to it,
// whether it jumps or glides there, how arrow keys move through a grid, and which way a grid grows.
// The values are those scripts see as constants.
#pragma once

namespace tessel7 {

// One vertical choice (low four bits) plus one horizontal choice (bits 4 to 7).
namespace ListAlignment {
enum Value : int { ClosestVertical = 0, Top = 1, Bottom = 2, ClosestHorizontal = 0, Left = 16, Right = 32 };
constexpr int kVerticalMask = 0x0F;
constexpr int kHorizontalMask = 0xF0;
}  // namespace ListAlignment

// Only bit 0 is read.
namespace ListAlignmentOptions {
enum Value : int { Snap = 0, Animate = 1 };
}  // namespace ListAlignmentOptions

namespace ScrollBehavior {
// Normal: arrow keys move by rows and columns; Snake: up and down move to the previous and next
// index, other keys are not handled.
enum Value : int { Normal = 0, Snake = 1 };
}  // namespace ScrollBehavior

namespace Orientation {
// Vertical: columns from the viewport width, rows grow downward; Horizontal: rows from the
// viewport height, columns grow to the right.
enum Value : int { Vertical = 0, Horizontal = 1 };
}  // namespace Orientation

}  // namespace tessel7
