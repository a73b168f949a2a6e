// The text dump of the visible screen: what a learner sees, exact and the same
// for every front end. Layout:
//   mode text W page P | mode graphics 320x200 background B palette P text_colour T
//   cursor ROW COL visible|hidden start S stop E [pending_wrap]
//   text:       25 lines of the characters (code page 437 as Unicode)
//   colours:    25 lines, two hex digits per cell: the attribute byte
//               (high digit: blink bit and background, low digit: foreground)
// On the graphics screen "text:" lists the character last drawn in each of
// the 40 x 25 cells and no colours follow (the PNG holds the pixels).
#pragma once

#include <string>

#include "platform/screen.h"

namespace vpc {

std::string dump_screen(const Screen& screen);
// One row of the dump's text part (1-based), as UTF-8.
std::string dump_row(const Screen& screen, int row);

}  // namespace vpc
