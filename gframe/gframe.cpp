// gframe: a block of frame text on the 320 x 200 graphics screen, with a
// double rule (and the logo) or on the page an earlier frame left, colour
// codes for single words and "*" drawn as the marker image from ZEBI.scr.
#include "gframe/gframe.h"

#include <array>
#include <cmath>
#include <span>
#include <string>

#include "common/frame_text.h"
#include "common/module.h"
#include "common/protocol.h"
#include "platform/error.h"

namespace lesson {
namespace {

class GraphicsFrame {
 public:
  explicit GraphicsFrame(vpc::Machine& machine) : mod_(machine), m_(machine), b_(mod_.block) {}

  [[noreturn]] void run() {
    mod_.bind_record();
    marker_name_ = b_.data_drive + ":" + kMarkerFile;
    marker_size_ = m_.load_memory_image(marker_name_, marker_);

    text_row_ = mod_.whole(b_.frame_arg1, "frame_arg1");
    text_col_ = mod_.whole(b_.frame_arg2, "frame_arg2");
    // The column sets the width of every line (40 - text_col); outside 1 to 39
    // there is no line to draw and no width to reflow to.
    if (text_col_ < 1 || text_col_ > 39) {
      vpc::fail(vpc::kIllegalFunctionCall,
                "frame_arg2 (the text column) is " + std::to_string(text_col_) + "; it must be 1 to 39");
    }
    const long record_no = mod_.whole(b_.frame_first, "frame_first");
    read_block(mod_, text_, record_no, LineForm::single);
    if (b_.frame_arg4 == "WRAP") substitute_and_reflow(text_, b_, 4, 40 - text_col_);

    // The text is read, nothing is drawn yet: the old frame stays during the pause.
    mod_.run_pending_pause();
    mod_.quit_check();

    if (b_.layout == "1") {
      set_up_page(true);
    } else if (b_.layout == "2") {
      set_up_page(false);
    } else if (m_.screen.mode() != vpc::Mode::graphics) {
      vpc::fail(vpc::kIllegalFunctionCall, "layout \"" + b_.layout +
                                               "\" draws on the graphics page of an earlier frame, but the screen "
                                               "is in text mode (the first graphics frame needs layout 1 or 2)");
    }
    m_.screen.fill_box(8 * text_col_ - 10, 8 * text_row_ - 9, 319, 199, 0);
    draw_text();

    if (b_.frame_arg3 != "NOPROMPT") mod_.finish(b_.default_pause, kPromptPos40);
    mod_.return_now();
  }

 private:
  void set_up_page(bool with_logo) {
    int back_colour = mod_.whole(b_.frame_arg5, "frame_arg5");
    if (is_true(b_.mono_flag) || is_true(b_.display_flag2)) back_colour = 8;
    m_.screen.clear_screen();
    m_.screen.set_graphics_mode();
    m_.screen.set_graphics_colours(back_colour, 1);
    m_.screen.draw_line(10, 10, 319, 10, 3);
    m_.screen.draw_line(12, 12, 319, 12, 3);
    m_.screen.draw_line(10, 10, 10, 199, 3);
    m_.screen.draw_line(12, 12, 12, 199, 3);
    if (with_logo) m_.screen.put_image(4, 4, b_.logo_image, "logo_image");
  }

  void draw_text() {
    const int width = 40 - text_col_;
    for (const std::string& line : text_.lines) {
      mod_.at(text_row_, text_col_);
      const int n = std::min(width, static_cast<int>(line.size()));
      for (int char_pos = 1; char_pos <= n; ++char_pos) {
        const auto c = static_cast<unsigned char>(line[static_cast<size_t>(char_pos - 1)]);
        if (c == '*') {
          draw_marker(char_pos);
          continue;
        }
        int k = c;
        if (k == ' ') mod_.set_graphics_text_colour(3);
        if (k > 228) {
          mod_.set_graphics_text_colour(k - 228);
          k = ' ';
        }
        b_.key_code = static_cast<float>(k);
        mod_.put(std::string(1, static_cast<char>(k)));
      }
      ++text_row_;
    }
  }

  void draw_marker(int char_pos) {
    mod_.put(" ");
    m_.screen.put_image(8 * (text_col_ + char_pos) - 18, 8 * text_row_ - 7,
                        std::span<const uint8_t>(marker_.data(), marker_size_), marker_name_);
  }

  Module mod_;
  vpc::Machine& m_;
  SharedBlock& b_;
  std::array<uint8_t, kMarkerImageSize> marker_{};
  size_t marker_size_ = 0;
  std::string marker_name_;
  LineBuffer text_;
  int text_row_ = 0;
  int text_col_ = 0;
};

}  // namespace

void run_gframe(vpc::Machine& machine) { GraphicsFrame(machine).run(); }

namespace {

constexpr LoadedFile kFiles[] = {{kMarkerFile, LoadedFile::Kind::image, kMarkerImageSize, "marker image"}};
// Layouts 1 and 2 set up the graphics page; any other draws on the page the frame before left.
std::optional<ScreenKind> screen_after(const std::string& layout) {
  if (layout == "1" || layout == "2") return ScreenKind::graphics;
  return std::nullopt;
}

}  // namespace

const ModuleProfile gframe_profile = {
    .name = "gframe", .run = run_gframe, .reads_lesson_file = true, .draws = true,
    .files = kFiles, .screen = screen_after, .check = check_gframe};

}  // namespace lesson
