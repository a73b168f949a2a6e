// The text dump of the visible screen, for tests, shots and drivers.
#include "platform/dump.h"

#include "platform/cp437.h"

namespace vpc {

// A graphics screen has no choice of page here, so page 0 is read for it.
std::string dump_row(const Screen& s, int row) {
  std::string bytes = s.row_text(s.mode() == Mode::graphics ? 0 : s.visible_page(), row);
  // Replaced while still single bytes, so the row keeps one character for each cell.
  for (char& c : bytes)
    if (c == '\0') c = ' ';
  return cp437::to_utf8(bytes);
}

std::string dump_screen(const Screen& s) {
  std::string out;
  if (s.mode() == Mode::text) {
    out += "mode text " + std::to_string(s.width()) + " page " + std::to_string(s.visible_page()) + "\n";
  } else {
    out += "mode graphics 320x200 background " + std::to_string(s.graphics_background()) + " palette " +
           std::to_string(s.graphics_palette()) + " text_colour " + std::to_string(s.graphics_text_colour()) + "\n";
  }
  const Cursor& c = s.cursor();
  out += "cursor " + std::to_string(c.row) + " " + std::to_string(c.col) + (c.visible ? " visible" : " hidden") +
         " start " + std::to_string(c.start) + " stop " + std::to_string(c.stop) +
         (c.pending_wrap ? " pending_wrap" : "") + "\n";
  out += "text:\n";
  for (int r = 1; r <= kRows; ++r) out += dump_row(s, r) + "\n";
  // Attributes exist for text cells only; a graphics dump ends after the 25 text rows.
  if (s.mode() == Mode::text) {
    static const char* hex = "0123456789abcdef";
    out += "colours:\n";
    for (int r = 1; r <= kRows; ++r) {
      for (int col = 1; col <= s.width(); ++col) {
        // Read from the visible page, like the text above, and not from the page being written.
        const uint8_t a = s.cell(s.visible_page(), r, col).attr;
        // High digit first: the attribute 0xce comes out as "ce", c for blink on red and e for
        // yellow.
        out += hex[a >> 4];
        out += hex[a & 15];
      }
      out += "\n";
    }
  }
  return out;
}

}  // namespace vpc
