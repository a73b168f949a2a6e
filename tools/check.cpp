// lesson check: every frame against the screen limits of its module.
#include "tools/check.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "common/frame_text.h"
#include "common/protocol.h"
#include "common/shared_block.h"
#include "driver/lesson_error.h"
#include "driver/lesson_plan.h"
#include "platform/error.h"
#include "platform/files.h"
#include "tools/lesson_source.h"

namespace fs = std::filesystem;

namespace lesson {

std::string Finding::text() const {
  std::string s = where(file, line, "");
  if (!frame.empty()) s += "frame \"" + frame + "\"" + (module.empty() ? "" : " (" + module + ")");
  if (record > 0) s += (frame.empty() ? "" : ", ") + std::string("record ") + std::to_string(record);
  if (!frame.empty() || record > 0) s += ": ";
  return s + (warning ? "warning: " : "") + message;
}

size_t CheckReport::breaches() const {
  size_t n = 0;
  for (const auto& f : findings) n += f.warning ? 0 : 1;
  return n;
}

std::string CheckReport::text() const {
  std::string s;
  for (const auto& f : findings) s += f.text() + "\n";
  return s;
}

namespace {

enum class ScreenKind { text80, graphics };

struct Block {
  std::vector<std::string> lines;
  std::vector<long> records;  // the first record of each line
  long end = 0;               // the record that ended the block
  bool marker = false;        // ended by an end marker (not by the bound)
  long start = 0;
};

// Reads the records of a record file as the modules do: past the end, NULs.
struct Records {
  std::vector<std::string> recs;
  std::string at(long n) const {
    if (n >= 1 && n <= static_cast<long>(recs.size())) return recs[static_cast<size_t>(n - 1)];
    return std::string(40, '\0');
  }
  Block read(long start, LineForm form, long last) const {
    Block b;
    b.start = start;
    long n = start;
    for (;;) {
      const std::string r = at(n);
      const bool bound = form == LineForm::pair_strict ? n < last : n <= last;
      if (r[0] == '>' || !bound) {
        b.marker = r[0] == '>' && bound;
        b.end = n;
        return b;
      }
      if (form == LineForm::single) {
        b.lines.push_back(r);
        b.records.push_back(n);
        ++n;
      } else {
        std::string first = r;
        while (!first.empty() && first.back() == ' ') first.pop_back();
        b.lines.push_back(first + at(n + 1));
        b.records.push_back(n);
        n += 2;
      }
    }
  }
};

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Non-blank text past the first `shown` characters.
bool cut(const std::string& line, size_t shown) { return rtrim(line).size() > shown; }

int whole(const std::string& text) {
  const double v = numeric_value(text);
  return std::fabs(v) > 32767 ? 32767 : static_cast<int>(std::lround(v));
}

std::string plural(size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

struct Checker {
  fs::path dir;
  LessonScript script;
  CompiledLesson lesson;
  Records recs;
  std::string source_name;
  CheckReport report;
  vpc::TextList longest = vpc::TextList(10);  // the substitution slots at their longest
  std::set<int> filled;                       // slots that the personalisation modules have filled so far
  std::set<int> asked;                        // slots whose learner text the sign-in asks for
  std::optional<ImageSize> marker, logo;

  // ---- findings ----
  const ScriptFrame* frame = nullptr;
  size_t frame_index = 0;

  void add(long record, const std::string& msg, bool warning = false) {
    Finding f;
    f.frame = frame ? frame->name(frame_index) : "";
    f.module = frame ? frame->module : "";
    f.record = record;
    f.message = msg;
    f.warning = warning;
    if (record > 0) {
      f.file = source_name;
      f.line = lesson.line_of(record);
    } else {
      f.file = script.file_name;
      f.line = frame ? frame->line : 0;
    }
    report.findings.push_back(f);
  }
  void add_file(const std::string& file, const std::string& msg) {
    Finding f;
    f.file = file;
    f.message = msg;
    f.frame = frame ? frame->name(frame_index) : "";
    f.module = frame ? frame->module : "";
    report.findings.push_back(f);
  }

  long first() const { return lesson.index.find(frame->label)->first; }
  long last() const { return lesson.index.find(frame->label)->last; }

  // ---- shared checks ----
  void status_text(float index_value, size_t max_len, const char* what) {
    const int i = static_cast<int>(std::lround(index_value));
    if (i < 0 || i > 9) {
      add(0, std::string(what) + " " + std::to_string(i) + " is not a status text (0 to 9)");
      return;
    }
    const std::string& t = script.status_text[static_cast<size_t>(i)];
    if (t.size() > max_len)
      add(0, "status_text(" + std::to_string(i) + ") has " + std::to_string(t.size()) + " characters; at most " +
                 std::to_string(max_len) + " fit on row 25");
  }

  void block_lines(const Block& b, size_t max, const std::string& what, const std::string& where_text) {
    if (b.lines.size() > max)
      add(b.start, what + " has " + plural(b.lines.size(), "line") + "; " + std::to_string(max) + " fit " + where_text);
  }

  void widths(const Block& b, size_t shown, const std::string& what) {
    for (size_t i = 0; i < b.lines.size(); ++i)
      if (cut(b.lines[i], shown)) {
        add(b.records[i], what + " line " + std::to_string(i + 1) + " has " + std::to_string(rtrim(b.lines[i]).size()) +
                              " characters; only " + std::to_string(shown) + " show");
      }
  }

  bool ended = false;  // a block of this frame already ran to its end: the rest are empty, said once
  void ends(const Block& b, const std::string& what, bool more_follow) {
    if (ended) return;
    if (more_follow && !b.marker) ended = true;
    if (more_follow && !b.marker)
      add(b.end > last() ? last() : b.end,
          what + " runs to the end of the frame without a \">\" line; the blocks after it are empty");
  }

  void markers_shown_as_written(const Block& b) {
    for (size_t i = 0; i < b.lines.size(); ++i) {
      const std::string& l = b.lines[i];
      for (size_t p = l.find('&'); p != std::string::npos && p + 1 < l.size(); p = l.find('&', p + 1))
        if (l[p + 1] >= '0' && l[p + 1] <= '9') {
          add(b.records[i],
              std::string("\"&") + l[p + 1] + "\" is shown as written: this module puts no learner data in", true);
          break;
        }
    }
  }

  void slots_filled(const Block& b) {
    for (size_t i = 0; i < b.lines.size(); ++i) {
      const std::string& l = b.lines[i];
      for (size_t p = l.find('&'); p != std::string::npos && p + 1 < l.size(); p = l.find('&', p + 1)) {
        const char d = l[p + 1];
        const LearnerField* f = d >= '0' && d <= '9' ? learner_of_slot(d - '0') : nullptr;
        if (!f) continue;
        if (!filled.count(d - '0')) {
          add(b.records[i], std::string("\"&") + d + "\" comes before a persona frame fills it: it shows nothing",
              true);
        } else if (f->slots == 1 && !asked.count(d - '0')) {
          add(b.records[i],
              std::string("\"&") + d + "\" shows " + std::string(f->field) +
                  ", which the sign-in does not ask for (only --learner gives it)",
              true);
        }
      }
    }
  }

  Block substituted(Block b, int margin, int width) {
    slots_filled(b);
    for (auto& l : b.lines) l = substitute_line(l, longest);
    // A line of blanks wider than the text is cut like any other, and its
    // tail of blanks merges into the next line: one blank lands in that
    // line's text, at the margin.
    for (size_t i = 0; i + 1 < b.lines.size(); ++i) {
      const std::string& l = b.lines[i];
      const std::string& next = b.lines[i + 1];
      bool blank = !l.empty();
      for (char c : l) blank = blank && is_break(static_cast<unsigned char>(c));
      auto brk = [&](size_t pos) { return pos > next.size() || is_break(static_cast<unsigned char>(next[pos - 1])); };
      if (blank && l.size() > static_cast<size_t>(width) &&
          !(brk(static_cast<size_t>(margin)) && brk(static_cast<size_t>(margin) + 1)))
        add(b.records[i + 1], "the blank line before this one is wider than the text (" + std::to_string(width) +
                                  " columns): the reflow merges it into this line and puts a blank at position " +
                                  std::to_string(margin) + " (write the empty line as {c0})");
    }
    try {
      reflow(b.lines, margin, width, b.start);
    } catch (const vpc::PlatformError& e) {
      add(b.start, std::string("the reflow fails: ") + e.what());
    }
    // After the reflow lines no longer map to records one to one.
    b.records.assign(b.lines.size(), b.start);
    return b;
  }

  void image_at(int x, int y, const ImageSize& img, long record, const std::string& what) {
    if (x < 0 || y < 0 || x + img.width - 1 > 319 || y + img.height - 1 > 199)
      add(record, what + " at x " + std::to_string(x) + ", y " + std::to_string(y) + " (" + std::to_string(img.width) +
                      " x " + std::to_string(img.height) + ") does not lie on the screen");
  }

  // ---- modules ----
  void sheetedit() {
    Block a = recs.read(first(), LineForm::pair_strict, last());
    block_lines(a, 3, "block A (introduction)", "on rows 1-3");
    markers_shown_as_written(a);
    widths(a, 75, "block A");
    ends(a, "block A", true);
    long rn = a.end + 1;
    if (rn + 24 > last()) add(rn, "the table needs 24 records and one more after block A; the frame ends first");
    for (long r = rn; r < rn + 24; ++r)
      if (cut(recs.at(r), 22)) add(r, "table record: only the first 22 characters show in the cell");
    rn += 25;
    const char* names[] = {"block B (first instructions)", "block C (comment)", "block D (second instructions)",
                           "block E (closing text)"};
    for (int k = 0; k < 4; ++k) {
      Block b = recs.read(rn, LineForm::pair_strict, last());
      block_lines(b, 6, names[k], "on rows 20-25");
      markers_shown_as_written(b);
      widths(b, 75, std::string(names[k]).substr(0, 7));
      if ((k == 0 || k == 2) && b.lines.size() >= 5 &&
          cut(b.lines[4].substr(0, std::min<size_t>(b.lines[4].size(), 74)), 54))
        add(b.records[4], std::string(names[k]).substr(0, 7) +
                              " line 5 shares row 24 with the help hint, which covers columns 59-78");
      ends(b, std::string(names[k]).substr(0, 7), k < 3);
      rn = b.end + 1;
    }
    status_text(frame->params.status_index, 78, "status_index");
    sheet_colour(frame->params.sheet_frame_fg, 31, "sheet_frame_fg", "a foreground");
    sheet_colour(frame->params.sheet_colour_c, 15, "sheet_colour_c", "a background");
    sheet_colour(frame->params.sheet_colour_b, 15, "sheet_colour_b", "a background");
    help_page();
  }

  // The worksheet's colours go to the screen as they are: a number the screen
  // does not take stops the frame; a background of 8-15 shows as 0-7.
  void sheet_colour(float value, int highest, const char* field, const char* what) {
    const long v = std::lround(value);
    if (v < 0 || v > highest) {
      add(0, std::string(field) + " " + std::to_string(v) + " is not " + what + " colour (0-" +
                 std::to_string(highest) + ")");
    } else if (highest == 15 && v > 7) {
      add(0, std::string(field) + " " + std::to_string(v) + " shows as background " + std::to_string(v - 8), true);
    }
  }

  void help_page() {
    const fs::path help = dir / kHelpFile;
    std::vector<uint8_t> data;
    try {
      data = vpc::read_host_file(help, kHelpFile);
    } catch (const std::exception&) {
      add(0, std::string(kHelpFile) + " is missing: the worksheet's F2 help page cannot be built");
      return;
    }
    Records h;
    for (size_t i = 0; i < data.size(); i += 40) {
      std::string r(data.begin() + static_cast<long>(i),
                    data.begin() + static_cast<long>(std::min(data.size(), i + 40)));
      r.resize(40, ' ');
      h.recs.push_back(r);
    }
    Block b = h.read(4, LineForm::pair_strict, last());
    if (b.lines.size() > 21)
      add_file(help.string(), "the help text has " + plural(b.lines.size(), "line") + "; 21 fit on rows 4-24");
    for (size_t i = 0; i < b.lines.size(); ++i)
      if (cut(b.lines[i], 76))
        add_file(help.string(), "help line " + std::to_string(i + 1) + " (record " + std::to_string(b.records[i]) +
                                    ") has more than 76 characters; it is cut at column 79");
  }

  void tabledemo(ScreenKind screen) {
    const int layout = whole(frame->layout);
    if (layout == 1) {
      const long n = last() - first() + 1;
      if (n > 9) add(first(), "layout 1 shows " + plural(static_cast<size_t>(n), "record") + "; 9 fit on rows 17-25");
      Block b;
      for (long r = first(); r <= last(); ++r) b.lines.push_back(recs.at(r));
      markers_shown_as_written(b);
    } else if (layout == 2) {
      if (screen != ScreenKind::text80)
        add(0, "layout 2 draws on the 80-column text screen; the frame before leaves the graphics screen");
      Block a = recs.read(first(), LineForm::pair_strict, last());
      ends(a, "the first block", true);
      Block b = recs.read(a.end + 1, LineForm::pair_strict, last());
      block_lines(substituted(a, 1, 60), 10, "the first block (after the reflow)", "on rows 16-25");
      block_lines(substituted(b, 1, 60), 7, "the second block (after the reflow)", "on rows 19-25");
    } else {
      add(0, "layout \"" + frame->layout + "\" draws nothing (tabledemo has layouts 1 and 2)");
    }
    status_text(frame->params.status_index, 78, "status_index");
  }

  void gframe(ScreenKind screen) {
    const std::string& layout = frame->layout;
    if (layout != "1" && layout != "2" && screen != ScreenKind::graphics)
      add(0, "layout \"" + layout +
                 "\" draws on the graphics screen that the frame before left, but that frame leaves the text screen "
                 "(use layout \"1\" or \"2\")");
    const int row = whole(frame->args[0]), col = whole(frame->args[1]);
    if (col < 1 || col > 39) add(0, "text column (frame_arg2) " + std::to_string(col) + " is not within 1-39");
    if (row < 1 || row > 25) add(0, "text row (frame_arg1) " + std::to_string(row) + " is not within 1-25");
    if (col < 1 || col > 39 || row < 1 || row > 25) return;
    for (size_t a = 2; a < 4; ++a) {
      const char* want = a == 2 ? "NOPROMPT" : "WRAP";
      std::string up = frame->args[a];
      for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (up == want && frame->args[a] != want)
        add(0,
            "frame_arg" + std::to_string(a + 1) + " \"" + frame->args[a] + "\" is not recognised: write " + want +
                " in capitals",
            true);
    }
    const bool wrap = frame->args[3] == "WRAP";
    Block b = recs.read(first(), LineForm::single, last());
    const size_t width = static_cast<size_t>(40 - col);
    if (wrap) {
      b = substituted(b, 4, static_cast<int>(width));
    } else {
      widths(b, width, "text");
      markers_shown_as_written(b);
    }
    if (b.lines.size() > 85)
      add(b.start, "the block has " + plural(b.lines.size(), "line") + "; the line buffer holds 85");
    if (row + static_cast<long>(b.lines.size()) - 1 > 25)
      add(b.start, std::string("the text has ") + plural(b.lines.size(), "line") + (wrap ? " after the reflow" : "") +
                       " from row " + std::to_string(row) + "; it runs past row 25");
    if (marker) {
      for (size_t i = 0; i < b.lines.size(); ++i) {
        const std::string& l = b.lines[i];
        for (size_t p = 0; p < std::min(l.size(), width); ++p)
          if (l[p] == '*') {
            const int r = row + static_cast<int>(i);
            image_at(8 * (col + static_cast<int>(p) + 1) - 18, 8 * r - 7, *marker, b.records[i],
                     "the marker image for \"*\" in line " + std::to_string(i + 1));
          }
      }
    }
    if (layout == "1") {
      if (!logo) {
        add(0, "layout \"1\" draws the logo, but the lesson has no valid logo image");
      } else {
        image_at(4, 4, *logo, 0, "the logo");
      }
    }
  }

  void choiceq(ScreenKind screen) {
    const bool wide = frame->layout == "1";
    const int width = wide ? 80 : 40;
    if (wide && screen != ScreenKind::text80)
      add(0, "layout \"1\" writes 80 columns; the frame before leaves the 40-column graphics screen");
    const std::string& letters = frame->args[0];
    const std::string& answers = frame->args[1];
    const size_t n = answers.size();
    if (n == 0) {
      add(0, "frame_arg2 gives no correct answers, so no question is asked", true);
      return;
    }
    for (const std::string* s : {&letters, &answers})
      for (char c : *s)
        if (c >= 'a' && c <= 'z') {
          add(0, std::string(s == &letters ? "frame_arg1" : "frame_arg2") + " \"" + *s +
                     "\" has lower-case letters; keys are compared in upper case");
          break;
        }
    const size_t need = wide ? 2 : n + 2;
    if (letters.size() < need)
      add(0, "frame_arg1 \"" + letters + "\" offers " + plural(letters.size(), "letter") + "; " +
                 plural(n, "question") + " in this layout need at least " + std::to_string(need));
    for (size_t q = 0; q < n; ++q) {
      const std::string offered = wide ? letters : letters.substr(0, letters.size() > q ? letters.size() - q : 0);
      if (offered.find(answers[q]) == std::string::npos)
        add(0, "question " + std::to_string(q + 1) + ": the correct answer \"" + std::string(1, answers[q]) +
                   "\" is not among the letters offered (\"" + offered + "\")");
    }
    if (2 * letters.size() + 10 > static_cast<size_t>(width - 3))
      add(0, "the answer prompt for " + plural(letters.size(), "letter") + " does not fit on row 25");
    if (n >= 2) {
      const int dp = static_cast<int>(std::lround(frame->params.default_pause));
      if (dp < 0 || dp > 9)
        add(0,
            "default_pause " + std::to_string(dp) + " also picks the status text between questions: it must be 0 to 9");
      else
        status_text(frame->params.default_pause, static_cast<size_t>(width - 1), "default_pause");
    }
    const int row = whole(frame->args[2]), col = whole(frame->args[3]);
    if (row < 1 || row > 22 || col < 1 || col >= width) {
      add(0, "question position row " + std::to_string(row) + ", column " + std::to_string(col) +
                 " (frame_arg3, frame_arg4) is not on the screen above row 23 left of column " + std::to_string(width));
      return;
    }
    long rn = first();
    for (size_t q = 0; q < n; ++q) {
      Block b = recs.read(rn, wide ? LineForm::pair_strict : LineForm::single, last());
      const std::string name = "question " + std::to_string(q + 1);
      if (b.lines.empty() && !b.marker) add(std::min(rn, last()), name + " has no text: the frame ends first");
      if (b.lines.size() > 85) add(b.start, name + " has more than 85 lines");
      if (row + static_cast<long>(b.lines.size()) - 1 > 22)
        add(b.start, name + " has " + plural(b.lines.size(), "line") + " from row " + std::to_string(row) +
                         "; its text must end above row 23");
      widths(b, static_cast<size_t>(width - col), name);
      markers_shown_as_written(b);
      rn = b.end + 1;
    }
  }

  void splitframe() {
    const long f = first();
    if (last() - f + 1 < 24)
      add(f, "the two-panel page reads 24 records; the frame has " + std::to_string(last() - f + 1) +
                 ", so it shows records of the frame after it");
    Block all;
    for (long k = 0; k < 24; ++k) {
      all.lines.push_back(recs.at(f + k));
      all.records.push_back(f + k);
    }
    markers_shown_as_written(all);
    const size_t widths_of[] = {40, 22, 22, 22};
    for (long k = 0; k < 24; ++k) {
      const std::string r = recs.at(f + k);
      const size_t w = k < 4 ? widths_of[k] : k < 18 ? 34 : 40;
      if (cut(r, w)) add(f + k, "characters past " + std::to_string(w) + " are not shown");
      for (size_t i = 1; i < w && i < r.size(); ++i) {
        const auto c = static_cast<unsigned char>(r[i]);
        if (c > 238) {
          add(f + k, "colour code " + std::to_string(c) + " selects no colour (229-231 do)");
        } else if (c >= 232) {
          add(f + k, "colour code " + std::to_string(c) + " shows the following word in black", true);
        }
      }
      if (k >= 18 && r[0] != '>' && r.size() >= 40 && r[39] != ' ')
        add(f + k, "a right-hand bottom text starts in column 43: its 39th character runs past column 80");
    }
  }

  void wframe() {
    Block page = recs.read(first(), LineForm::pair_inclusive, last());
    block_lines(page, 25, "the page text", "on the screen");
    markers_shown_as_written(page);
    ends(page, "the page text", true);
    long rn = page.end + 1;
    const int tops[] = {5, 10, 15};
    for (int w = 0; w < 3; ++w) {
      Block b = recs.read(rn, LineForm::single, last());
      const std::string name = "window " + std::to_string(w + 1);
      block_lines(b, static_cast<size_t>(26 - tops[w]), name, "from row " + std::to_string(tops[w]));
      markers_shown_as_written(b);
      if (b.lines.size() > 8 && b.lines.size() <= static_cast<size_t>(26 - tops[w]))
        add(b.start, name + " has " + plural(b.lines.size(), "line") + "; lines past 8 fall below the window", true);
      // The next window opens five rows lower and nine columns into this one's text.
      if (w < 2) {
        for (size_t i = 5; i < b.lines.size() && i < 8; ++i) {
          if (b.lines[i].find_first_not_of(' ', 9) != std::string::npos)
            add(b.records[i], name + " line " + std::to_string(i + 1) + " is partly covered by window " +
                                  std::to_string(w + 2) + " (only its first 9 characters stay in view)",
                true);
        }
      }
      ends(b, name, w < 2);
      rn = b.end + 1;
    }
    status_text(frame->params.status_index, 78, "status_index");
  }

  void yesnoq() {
    Block a = recs.read(first(), LineForm::single, last());
    Block b = recs.read(a.end + 1, LineForm::single, last());
    ends(a, "the first block", true);
    block_lines(a, 23, "the first block", "on rows 3-25");
    block_lines(b, 4, "the second block", "on rows 22-25");
    for (Block* blk : {&a, &b}) {
      slots_filled(*blk);
      for (size_t i = 0; i < blk->lines.size(); ++i) {
        const std::string l = simple_substitute(blk->lines[i], longest);
        if (cut(l, 37))
          add(blk->records[i], "line " + std::to_string(i + 1) + " has " + std::to_string(rtrim(l).size()) +
                                   " characters with the learner's data; only 37 show");
      }
    }
    for (size_t i = 0; i < a.lines.size(); ++i) {
      const int row = 3 + static_cast<int>(i);
      if ((row == 13 || row == 14 || (row >= 16 && row <= 19)) && a.lines[i].size() > 2 && a.lines[i][2] != ' ')
        add(a.records[i], "row " + std::to_string(row) + ", column 5 is an answer field: its character is covered",
            true);
    }
  }

  // ---- files ----
  void load_images() {
    const fs::path zebi = dir / kMarkerFile;
    try {
      auto data = vpc::read_host_file(zebi, kMarkerFile, 1u << 16);
      marker = check_image_block(data, kMarkerImageSize, "marker image");
    } catch (const std::exception& e) {
      add_file(zebi.string(), e.what());
    }
    if (!script.logo.empty()) {
      const fs::path file = dir / script.logo;
      try {
        auto data = vpc::read_host_file(file, script.logo, 1u << 16);
        logo = check_image_block(data, kLogoImageSize, "logo image");
      } catch (const std::exception& e) {
        add_file(file.string(), e.what());
      }
    }
    const fs::path routine = dir / kRoutineFile;
    std::error_code ec;
    if (!fs::exists(routine, ec)) {
      add_file(routine.string(), "missing: four modules load it at start-up");
    } else if (fs::file_size(routine, ec) > kRoutineBufferSize) {
      add_file(routine.string(), "larger than the routine buffer of " + std::to_string(kRoutineBufferSize) + " bytes");
    }
  }

  void built_files() {
    const fs::path dat = dir / kRecordFile, idx = dir / kIndexFile;
    std::string on_disk;
    try {
      on_disk = read_file(dat);
    } catch (const std::exception&) {
    }
    if (on_disk != lesson.record_file())
      add_file(dat.string(), "does not match " + script.source + " (run `lesson build` on the lesson)");
    std::string index;
    try {
      index = read_file(idx);
    } catch (const std::exception&) {
    }
    if (index != lesson.index.to_text())
      add_file(idx.string(), "does not match " + script.source + " (run `lesson build` on the lesson)");
    if (!script.help_source.empty()) {
      try {
        CompiledLesson help = compile_lesson_file(dir / script.help_source);
        std::string help_dat;
        try {
          help_dat = read_file(dir / kHelpFile);
        } catch (const std::exception&) {
        }
        if (help_dat != help.record_file())
          add_file((dir / kHelpFile).string(), "does not match " + script.help_source + " (run `lesson build`)");
      } catch (const LessonError& e) {
        add_file((dir / script.help_source).string(), e.what());
      }
    }
  }

  static std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  void run() {
    for (const auto& q : script.learner) {
      const LearnerField* f = learner_field_named(q.field);
      if (!f || f->slots != 1) continue;
      longest[static_cast<size_t>(f->slot)] = std::string(static_cast<size_t>(q.max_length), 'W');
      asked.insert(f->slot);
    }
    // The pronouns are the same length whoever signs in.
    for (const LearnerField& f : kLearnerFields)
      for (int i = 1; f.slots > 1 && i <= f.slots; ++i)
        longest[static_cast<size_t>(f.slot + i - 1)] = slot_texts(f, "M")[static_cast<size_t>(i - 1)];
    built_files();
    load_images();
    ScreenKind screen = ScreenKind::text80;  // the sign-in screen, or a fresh machine
    for (size_t i = 0; i < script.frames.size(); ++i) {
      frame = &script.frames[i];
      frame_index = i;
      ended = false;
      const std::string& m = frame->module;
      const std::string& layout = frame->layout;
      if (i == script.closing) {
        const bool own_screen = m == "sheetedit" || m == "splitframe" || m == "wframe" || m == "yesnoq" ||
                                (m == "gframe" && (layout == "1" || layout == "2")) ||
                                (m == "tabledemo" && whole(layout) == 1);
        if (!own_screen)
          add(0,
              "the closing frame draws over the screen the frame before left, but a learner who quits reaches it from "
              "any frame; use a module that sets up its own screen");
      }
      if (m == "sheetedit") {
        sheetedit();
        screen = ScreenKind::text80;
      } else if (m == "tabledemo") {
        tabledemo(screen);
        if (whole(layout) == 1) screen = ScreenKind::text80;
      } else if (m == "gframe") {
        gframe(screen);
        if (layout == "1" || layout == "2") screen = ScreenKind::graphics;
      } else if (m == "choiceq") {
        choiceq(screen);
      } else if (m == "splitframe") {
        splitframe();
        screen = ScreenKind::text80;
      } else if (m == "wframe") {
        wframe();
        screen = ScreenKind::text80;
      } else if (m == "yesnoq") {
        yesnoq();
        screen = ScreenKind::graphics;
      } else if (m == "persona" || m == "persona2") {
        for (const LearnerField& f : kLearnerFields)
          for (int k = 0; k < f.slots && (m == "persona" || f.persona2); ++k) filled.insert(f.slot + k);
      }
    }
    frame = nullptr;
  }
};

}  // namespace

CheckReport check_lesson(const fs::path& dir) {
  Checker c;
  c.dir = dir;
  c.script = load_lesson_script((dir / kScriptFile).string());
  c.source_name = (dir / c.script.source).string();
  c.lesson = compile_lesson_file(dir / c.script.source);
  resolve_labels(c.script, c.lesson.index);
  c.recs.recs = c.lesson.records;
  c.run();
  return c.report;
}

}  // namespace lesson
