// The protocol between the lesson driver and the modules, written down once:
// the pause request a frame leaves for the next program, where its prompt
// stands, and the learner's data with the substitution slots it fills. The
// modules, the driver, the runner's options, the script reader, `lesson check`
// and `lesson shots` all decide these questions here.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/shared_block.h"
#include "platform/screen.h"

namespace lesson {

// ---- the pause request ----

// Only the low four bits of pause_code, rounded to a 16-bit integer, select
// the pause mode (two's complement: -1 is mode 15); the other bits are ignored.
inline constexpr int kPauseModeMask = 15;

// The pause modes with a rule of their own; every other mode (2, 4-15) ends
// at any key.
enum class PauseMode { none = 0, space = 1, space_or_quit = 3 };

// The mode (0-15) that pause_code selects. A code outside -32768..32767 is
// the platform's "Overflow" naming pause_code.
int pause_mode(float pause_code);
// Does the block hold a request that makes the next program wait (mode 1-15)?
// Never raises: a block without a numeric pause_code, or one outside the
// 16-bit range, holds no pause that could be carried out.
bool pause_pending(const vpc::Block& block);

enum class PauseAnswer { wait, go_on, quit };
// What a key (as read_pause_key folds it) does at a pause of the given mode.
PauseAnswer pause_answer(int mode, std::string_view key);

// ---- the prompt position ----

// The continue prompt's positions that the frames leave: row 25 at the last
// column but one of the 80-column screens, and of the 40-column and graphics
// screens.
inline constexpr const char* kPromptPos80 = "2579";
inline constexpr const char* kPromptPos40 = "2539";

struct PromptPosition {
  int row = 0;
  int col = 0;
};
// A prompt position "RRCC": the row from characters 1-2, the column from
// characters 3-4, each read as a number; a short or non-numeric text reads
// as 0 and so is no screen position.
PromptPosition prompt_position(const std::string& text);
// Columns of the screen as it stands: 40 on the graphics screen.
int screen_columns(const vpc::Screen& screen);
bool on_screen(const PromptPosition& p, const vpc::Screen& screen);

// ---- the learner's data ----

struct LearnerField {
  std::string_view key;      // the sign-in question's `field` in the script, and `--learner KEY=TEXT`
  std::string_view field;    // the shared-block field the driver fills
  int slot;                  // the substitution slot persona copies it into
  int slots;                 // how many slots from there: learner_sex gives the two pronouns
  bool persona2;             // persona2 copies it too
  std::string_view option;   // the runner's own option for it, empty when only --learner gives it
  std::string_view choices;  // the one-letter answers the runner's options take, empty for a text
};

// In the order persona copies them.
inline constexpr std::array<LearnerField, 7> kLearnerFields = {{
    {"a", "learner_a", 2, 1, true, "--name", ""},
    {"b", "learner_b", 3, 1, true, "", ""},
    {"c", "learner_c", 4, 1, true, "", ""},
    {"d", "learner_d", 5, 1, true, "", ""},
    {"e", "learner_e", 6, 1, false, "", ""},
    {"f", "learner_f", 7, 1, false, "", ""},
    {"sex", "learner_sex", 8, 2, false, "--sex", "MF"},
}};

// The learner's name: what --name gives, and what a saved place is kept under.
inline constexpr const LearnerField& kLearnerName = kLearnerFields[0];
static_assert(kLearnerName.option == "--name");

// The entry of a script key ("a" .. "f", "sex"), of a shared-block field
// ("learner_a" ..), or of a runner option ("--name"); nullptr for none.
const LearnerField* learner_field_by_key(std::string_view key);
const LearnerField* learner_field_named(std::string_view field);
const LearnerField* learner_field_by_option(std::string_view option);
// The entry whose data fills a substitution slot; nullptr for slots 0 and 1.
const LearnerField* learner_of_slot(int slot);
// "a, b, c, d, e, f, sex": the keys, for messages.
std::string learner_keys();

// The learner text of an entry in the block.
std::string& learner_text(SharedBlock& block, const LearnerField& f);
// The texts an entry puts into its slots: the text itself, or for
// learner_sex the pronouns (exactly one upper-case M is his/him; every
// other text, "m" included, her/her).
std::array<std::string, 2> slot_texts(const LearnerField& f, const std::string& text);

}  // namespace lesson
