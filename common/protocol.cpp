// The pause request, the prompt position and the learner field table.
#include "common/protocol.h"

#include <algorithm>

#include "platform/error.h"

namespace lesson {

// Rounding comes before the mask, so 2.6 gives 3, and -0.5 becomes -1 and gives 15.
int pause_mode(float pause_code) { return round16(pause_code, "pause_code") & kPauseModeMask; }

bool pause_pending(const vpc::Block& block) {
  const vpc::Value* v = block.find("pause_code");
  // Null both for a missing field and for one that holds another type, so either counts as no
  // request.
  const float* code = v ? std::get_if<float>(v) : nullptr;
  if (!code) return false;
  try {
    return pause_mode(*code) != 0;
  } catch (const vpc::PlatformError&) {
    // An overflowing code such as 40000 is answered with false here; pause_mode itself still
    // throws for it.
    return false;
  }
}

// Expects a folded key: a lower-case q would only wait in mode 3.
PauseAnswer pause_answer(int mode, std::string_view key) {
  switch (static_cast<PauseMode>(mode)) {
    case PauseMode::none:
      return PauseAnswer::go_on;
    case PauseMode::space:
      return key == " " ? PauseAnswer::go_on : PauseAnswer::wait;
    case PauseMode::space_or_quit:
      if (key == " ") return PauseAnswer::go_on;
      return key == "Q" ? PauseAnswer::quit : PauseAnswer::wait;
  }
  // Modes without a case of their own, 2 and 4 to 15, arrive here and end at any key.
  return PauseAnswer::go_on;
}

PromptPosition prompt_position(const std::string& text) {
  // The start is clamped because substr throws when it lies past the end; a one-character text
  // thus gives an empty column part, read as 0.
  auto two = [&](size_t from) {
    return round16(numeric_value(text.substr(std::min(from, text.size()), 2)), "prompt_pos");
  };
  return PromptPosition{two(0), two(2)};
}

int screen_columns(const vpc::Screen& screen) {
  return screen.mode() == vpc::Mode::graphics ? vpc::kGraphicsCols : screen.width();
}

bool on_screen(const PromptPosition& p, const vpc::Screen& screen) {
  return p.row >= 1 && p.row <= vpc::kRows && p.col >= 1 && p.col <= screen_columns(screen);
}

const LearnerField* learner_field_by_key(std::string_view key) {
  for (const auto& f : kLearnerFields)
    if (f.key == key) return &f;
  return nullptr;
}

const LearnerField* learner_field_named(std::string_view field) {
  for (const auto& f : kLearnerFields)
    if (f.field == field) return &f;
  return nullptr;
}

const LearnerField* learner_field_by_option(std::string_view option) {
  // Entries without an option are skipped, or an empty argument would match learner_b.
  for (const auto& f : kLearnerFields)
    if (!f.option.empty() && f.option == option) return &f;
  return nullptr;
}

const LearnerField* learner_of_slot(int slot) {
  // The upper bound is exclusive: learner_sex, with slot 8 and two slots, covers 8 and 9.
  for (const auto& f : kLearnerFields)
    if (slot >= f.slot && slot < f.slot + f.slots) return &f;
  return nullptr;
}

std::string learner_keys() {
  std::string s;
  for (const auto& f : kLearnerFields) (s += s.empty() ? "" : ", ") += f.key;
  return s;
}

std::string& learner_text(SharedBlock& block, const LearnerField& f) {
  // Returns a reference into the block, so assigning to it changes the field. The field must be
  // present and hold text.
  return std::get<std::string>(*block.raw.find(std::string(f.field)));
}

std::array<std::string, 2> slot_texts(const LearnerField& f, const std::string& text) {
  // A one-slot entry leaves the second text empty; callers use only the first f.slots texts.
  if (f.slots == 1) return {text, ""};
  const bool male = text == "M";
  return {male ? "his" : "her", male ? "him" : "her"};
}

}  // namespace lesson
