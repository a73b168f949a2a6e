// The driver-module protocol as one table each: what a pause code asks for,
// what a key does at each pause, where a prompt position lies, and which
// learner field goes with which slot, script key and runner option. The
// modules, the driver, `lesson shots` and `lesson check` all read these.
#include "common/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error.h"

namespace lesson {
namespace {

TEST(Protocol, PauseCodesSelectTheModeByTheirLowFourBits) {
  struct Case {
    float code;
    int mode;
  };
  // Halves round away from zero: 1.5 becomes 2, and -0.5 becomes -1, whose low four bits are all
  // set. The multiples of 16 (16, 32 and -16) select mode 0, and 32767, the largest code allowed,
  // gives 15.
  const Case cases[] = {
      {0, 0},   {1, 1},   {3, 3},   {15, 15},  {16, 0},   {17, 1},   {32, 0},     {35, 3},
      {-1, 15}, {-16, 0}, {-13, 3}, {2.6f, 3}, {2.4f, 2}, {1.5f, 2}, {-0.5f, 15}, {32767, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("pause_code " + std::to_string(c.code));
    EXPECT_EQ(pause_mode(c.code), c.mode);
    vpc::Block b;
    b.add("pause_code", c.code);
    // Pending means the next program waits: exactly the modes 1-15.
    EXPECT_EQ(pause_pending(b), c.mode != 0);
  }
}

TEST(Protocol, PauseCodesOutsideSixteenBits) {
  // The first two values lie one step outside the 16-bit range on either side. The two functions
  // differ on them: pause_mode throws, while pause_pending answers false.
  for (float code : {32768.0f, -32769.0f, 40000.0f}) {
    SCOPED_TRACE(code);
    EXPECT_THROW(pause_mode(code), vpc::PlatformError);
    vpc::Block b;
    b.add("pause_code", code);
    EXPECT_FALSE(pause_pending(b));
  }
  // A block without the field, and below one that holds "1" as text, must both count as no
  // request; the text is not converted to a number.
  vpc::Block none;
  EXPECT_FALSE(pause_pending(none));
  vpc::Block text;
  text.add("pause_code", std::string("1"));
  EXPECT_FALSE(pause_pending(text));
}

TEST(Protocol, KeysAtEachPauseMode) {
  using A = PauseAnswer;
  // The last key is an extended one, a zero byte followed by a scan code. Its length is given
  // explicitly because the string would otherwise end at the zero byte.
  const std::vector<std::string> keys = {" ", "Q", "X", "\r", std::string("\0;", 2)};
  struct Case {
    int mode;
    std::vector<A> answers;  // for the keys above, in order
  };
  // Only modes 1 and 3 ever answer wait, and only Q in mode 3 answers quit. In mode 1 Q is ignored
  // like any other key.
  const Case cases[] = {
      {0, {A::go_on, A::go_on, A::go_on, A::go_on, A::go_on}}, {1, {A::go_on, A::wait, A::wait, A::wait, A::wait}},
      {2, {A::go_on, A::go_on, A::go_on, A::go_on, A::go_on}}, {3, {A::go_on, A::quit, A::wait, A::wait, A::wait}},
      {4, {A::go_on, A::go_on, A::go_on, A::go_on, A::go_on}}, {15, {A::go_on, A::go_on, A::go_on, A::go_on, A::go_on}},
  };
  for (const Case& c : cases)
    for (size_t k = 0; k < keys.size(); ++k) {
      SCOPED_TRACE("mode " + std::to_string(c.mode) + ", key " + std::to_string(k));
      EXPECT_EQ(pause_answer(c.mode, keys[k]), c.answers[k]);
    }
}

TEST(Protocol, PromptPositions) {
  struct Case {
    std::string text;
    int row, col;
    bool on80, on40, on_graphics;
  };
  // "2539" fits all three screens, while "2579" fits only the 80-column one. A text of two
  // characters has a row but column 0, so it is off every screen. In " 5 9" each pair holds a
  // leading blank and still reads as 5 and 9.
  const Case cases[] = {
      {kPromptPos80, 25, 79, true, false, false},
      {kPromptPos40, 25, 39, true, true, true},
      {"0101", 1, 1, true, true, true},
      {"2580", 25, 80, true, false, false},
      {"2581", 25, 81, false, false, false},
      {"2601", 26, 1, false, false, false},
      {"0076", 0, 76, false, false, false},
      {"25", 25, 0, false, false, false},
      {"", 0, 0, false, false, false},
      {"junk", 0, 0, false, false, false},
      {" 5 9", 5, 9, true, true, true},
  };
  // s80 is used as constructed, with 80 columns; the other two are switched to their modes below.
  vpc::Screen s80, s40, graphics;
  s40.set_text_mode(40);
  graphics.set_graphics_mode();
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    const PromptPosition p = prompt_position(c.text);
    EXPECT_EQ(p.row, c.row);
    EXPECT_EQ(p.col, c.col);
    EXPECT_EQ(on_screen(p, s80), c.on80);
    EXPECT_EQ(on_screen(p, s40), c.on40);
    EXPECT_EQ(on_screen(p, graphics), c.on_graphics);
  }
}

TEST(Protocol, TheLearnerFieldTable) {
  struct Row {
    const char* key;
    const char* field;
    std::vector<int> slots;
    bool persona2;
    const char* option;
    const char* choices;
  };
  // Written out separately from kLearnerFields, so that a changed slot, option or flag there fails
  // here. Both slots of learner_sex are listed.
  const Row rows[] = {
      {"a", "learner_a", {2}, true, "--name", ""},
      {"b", "learner_b", {3}, true, "", ""},
      {"c", "learner_c", {4}, true, "", ""},
      {"d", "learner_d", {5}, true, "", ""},
      {"e", "learner_e", {6}, false, "", ""},
      {"f", "learner_f", {7}, false, "", ""},
      {"sex", "learner_sex", {8, 9}, false, "--sex", "MF"},
  };
  // Equal sizes make sure that no entry of the real table goes unchecked by the loop.
  ASSERT_EQ(kLearnerFields.size(), std::size(rows));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.field);
    const LearnerField* f = learner_field_by_key(r.key);
    // Stops the test at a missing key, since the lines below read through the pointer.
    ASSERT_NE(f, nullptr);
    // Compares pointers, so each lookup must lead to the very same table entry, not just to an
    // equal one.
    EXPECT_EQ(learner_field_named(r.field), f);
    EXPECT_EQ(f->persona2, r.persona2);
    EXPECT_EQ(f->option, r.option);
    EXPECT_EQ(f->choices, r.choices);
    // An empty option is not looked up, because learner_field_by_option never matches one.
    if (*r.option) {
      EXPECT_EQ(learner_field_by_option(r.option), f);
    }
    ASSERT_EQ(f->slots, static_cast<int>(r.slots.size()));
    for (size_t i = 0; i < r.slots.size(); ++i) {
      EXPECT_EQ(f->slot + static_cast<int>(i), r.slots[i]);
      EXPECT_EQ(learner_of_slot(r.slots[i]), f);
    }
  }
  // Slots 0 and 1 belong to no learner entry. The lookups below must not mix up keys, field names
  // and options: "learner_a" is a field name, not a key.
  EXPECT_EQ(learner_of_slot(0), nullptr);
  EXPECT_EQ(learner_of_slot(1), nullptr);
  EXPECT_EQ(learner_field_by_key("g"), nullptr);
  EXPECT_EQ(learner_field_by_key("learner_a"), nullptr);
  EXPECT_EQ(learner_field_by_option("--learner"), nullptr);
  EXPECT_EQ(learner_keys(), "a, b, c, d, e, f, sex");
  EXPECT_EQ(kLearnerName.field, "learner_a");
}

TEST(Protocol, LearnerTextsIntoSlots) {
  const LearnerField& sex = *learner_field_by_key("sex");
  EXPECT_EQ(slot_texts(sex, "M"), (std::array<std::string, 2>{"his", "him"}));
  // Only the exact text "M" gives his and him; lower case, a leading blank, a longer word and an
  // empty text all give her twice.
  for (const char* other : {"m", "F", "", " M", "Male"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(slot_texts(sex, other), (std::array<std::string, 2>{"her", "her"}));
  }
  EXPECT_EQ(slot_texts(*learner_field_by_key("a"), "Sam")[0], "Sam");
  vpc::Block raw;
  SharedBlock b(raw);
  // Writes through the reference and reads back through the named member, which shows that both
  // reach the same storage in the block.
  learner_text(b, *learner_field_by_key("e")) = "faster";
  EXPECT_EQ(b.learner_e, "faster");
}

}  // namespace
}  // namespace lesson
