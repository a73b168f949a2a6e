// Cost of the "&" substitution and the reflow on full line buffers: the
// work a text frame does between reading its block and drawing it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/frame_text.h"
#include "common/shared_block.h"

namespace {

struct Slots {
  Slots() : shared(raw) {
    shared.slot(0) = "you";
    shared.slot(1) = "the lesson";
    shared.slot(2) = "Alexandra";
    shared.slot(3) = "Northwind Trading";
    shared.slot(4) = "cut delivery times by a third";
    shared.slot(5) = "the Route Planner 2";
    shared.slot(6) = "fewer late orders";
    shared.slot(7) = "lower fuel bills";
    shared.slot(8) = "her";
    shared.slot(9) = "her";
  }
  vpc::Block raw;
  lesson::SharedBlock shared;
};

const char* const kWords[] = {"the", "benefit", "of", "a", "feature", "is", "what", "the", "customer", "gains",
                              "when", "it", "is", "used", "to", "reach", "an", "objective", "and", "so", "on"};

// n characters of words, never ending in a space.
std::string words(size_t n, size_t& next) {
  std::string s;
  while (s.size() < n) {
    s += kWords[next++ % (sizeof kWords / sizeof kWords[0])];
    s += ' ';
  }
  s.resize(n);
  if (s.back() == ' ') s.back() = 'x';
  return s;
}

// n lines of 70 characters, each an indented paragraph (two leading spaces)
// with a space at position 35 and a trailing one: at width 35 every line
// becomes two, so 40 lines fill 80 of the 85.
std::vector<std::string> paragraphs(int n) {
  std::vector<std::string> out;
  size_t next = 0;
  for (int i = 0; i < n; ++i) out.push_back("  " + words(32, next) + " " + words(34, next) + " ");
  return out;
}

// A lesson page as its author writes it: two-record lines of prose running on
// from line to line, trailing blanks of the 40-byte records kept, markers in
// the text, a few indented paragraph starts and colour codes.
std::vector<std::string> lesson_page() {
  const std::vector<std::string> prose = {
      "  When &2 of &3 writes an objective, ",
      "the objective says what the customer wants to achieve: ",
      "to &4. A benefit is what the customer gains from it, ",
      "such as \xE9" "&6\xE3 or &7, and a feature is ",
      "the part of &5 that brings the benefit about. ",
      "  Each benefit needs a feature that proves it, ",
      "and each feature needs a benefit that gives it a reason; ",
      "&2 will now write four of each for &3. ",
  };
  std::vector<std::string> lines;
  for (int i = 0; i < 32; ++i) {
    std::string l = prose[static_cast<size_t>(i) % prose.size()];
    l.resize(std::max<size_t>(l.size(), 40 + static_cast<size_t>(i % 3) * 13), ' ');
    lines.push_back(l);
  }
  return lines;
}

void run(benchmark::State& state, const std::vector<std::string>& lines, const lesson::SharedBlock& slots, int margin,
         int width) {
  lesson::LineBuffer buffer;
  for (auto _ : state) {
    buffer.lines = lines;
    lesson::substitute_and_reflow(buffer, slots, margin, width);
    benchmark::DoNotOptimize(buffer.lines.data());
  }
  state.counters["lines_in"] = static_cast<double>(lines.size());
  state.counters["lines_out"] = static_cast<double>(buffer.line_count());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}

void BM_Paragraphs40x70Width35(benchmark::State& state) {
  Slots s;
  run(state, paragraphs(40), s.shared, 1, 35);
}
BENCHMARK(BM_Paragraphs40x70Width35);

void BM_LessonPageWidth60(benchmark::State& state) {
  Slots s;
  run(state, lesson_page(), s.shared, 1, 60);
}
BENCHMARK(BM_LessonPageWidth60);

void BM_LessonPageMargin4Width36(benchmark::State& state) {
  Slots s;
  std::vector<std::string> page = lesson_page();
  page.resize(24);
  run(state, page, s.shared, 4, 36);
}
BENCHMARK(BM_LessonPageMargin4Width36);

// The bound on a self-naming slot: every one of 85 lines grows to 255
// characters, one replacement at a time, before its marker is held back.
void BM_SelfNamingSlotAllLines(benchmark::State& state) {
  Slots s;
  s.shared.slot(1) = "x&1";
  const std::vector<std::string> lines(85, "&1");
  lesson::LineBuffer buffer;
  for (auto _ : state) {
    buffer.lines = lines;
    for (auto& l : buffer.lines) l = lesson::substitute_line(std::move(l), s.shared.subst);
    benchmark::DoNotOptimize(buffer.lines.data());
  }
  state.counters["line_length"] = static_cast<double>(buffer.lines.front().size());
}
BENCHMARK(BM_SelfNamingSlotAllLines);

}  // namespace
