// The renderer: the screen model turned into RGB pixels, exact to the dot.
// Every front end and the PNG dump (frontends/png) draw through it, so they
// all agree.
//
// The frame is 640 x 200 dots, the PC's text and graphics timing: on the
// 80-column screen one dot per font pixel, on the 40-column and the graphics
// screen every pixel two dots wide. Shown at 4:3, a dot is 2.4 times as tall
// as it is wide; front ends scale it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/screen.h"

namespace vpc {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 200;

// The sixteen colours as 0xRRGGBB.
extern const uint32_t kPalette16[16];

struct Frame {
  int width = kFrameWidth;
  int height = kFrameHeight;
  std::vector<uint32_t> rgb;  // row by row, 0xRRGGBB
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y * width + x)]; }
};

// blink_on: whether blinking characters are shown in this frame; show_cursor:
// whether the cursor is drawn (where it is visible and its start line is 0-7).
Frame render_screen(const Screen& screen, bool blink_on = true, bool show_cursor = true);
// Blinking characters change every 16 frames of the colour adapter (at 60
// frames a second). The cursor blinks with them: the adapter's own cursor is
// twice as fast, but every phase costs a whole frame in a front end.
inline constexpr int kBlinkPhaseMs = 267;
// Whether anything on the screen changes with the blink phases.
bool screen_blinks(const Screen& screen);

// The RGB colour of a graphics pixel value 0-3 with the screen's background and palette.
uint32_t graphics_rgb(const Screen& screen, int value);

}  // namespace vpc
