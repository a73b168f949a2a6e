// The window front end (SDL2): the renderer's 640 x 200 frame drawn dot for
// dot, scaled by whole numbers to a 4:3 picture, with keys, the beep as a
// tone, blinking, full screen and screenshots.
//
// Keys: characters come as text input through code page 437; Enter, Tab,
// Backspace, Esc, F1-F10 and the cursor block as key presses. F11 or
// Alt+Enter switches full screen (through the window manager, or without one
// by the window covering the display itself, so that the picture is always
// laid out for the window's real size). F12 writes the picture as shown
// (about 4:3) to lesson-shot-N.png in the current folder and says where in
// the title bar, which shows the lesson's title again after a few seconds.
// No sound device: the beeps are silent, with one line on stderr. Closing
// the window or Ctrl+C ends the run (StopRequest).
// Waiting sleeps in SDL_WaitEventTimeout; it wakes only for events and, while
// something on the screen blinks, for the blink.
#pragma once

#include <memory>
#include <string>

#include "frontends/render.h"
#include "platform/machine.h"

namespace vpc {

// Where the frame goes in an output of width x height pixels. The scales are
// whole numbers chosen so that 640 sx by 200 sy comes nearest to 4:3 (x2 y5
// gives 1280 x 1000); the picture is centred, the rest black. An output too
// small for x1 y2 (640 x 400) gets the frame scaled to the largest 4:3 box
// that fits, and sx = sy = 0.
struct WindowLayout {
  int sx = 0, sy = 0;
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const WindowLayout&) const = default;
};
WindowLayout window_layout(int width, int height);

class WindowFrontEnd : public FrontEnd {
 public:
  // Draws the screen now (the blink and cursor phases as they stand).
  virtual void show(const Screen& screen) = 0;
  // What the window shows, read back pixel for pixel (for tests and checks).
  virtual Frame read_back() = 0;
  virtual WindowLayout layout() const = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual bool fullscreen() const = 0;
  // The title bar as it stands (the lesson's title, or a notice after it).
  virtual std::string title() const = 0;
};

// nullptr with the reason in *why when there is no display: DISPLAY and
// WAYLAND_DISPLAY unset (and no SDL_VIDEODRIVER chosen), or SDL cannot start.
// The front end is a WindowFrontEnd, titled title (UTF-8). Only one window is
// open at a time.
std::unique_ptr<FrontEnd> make_window_front_end(std::string* why, const std::string& title = "Lesson");

}  // namespace vpc
