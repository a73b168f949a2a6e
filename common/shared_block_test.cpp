// The shared block's helpers: the one rounding, BASIC's numeric value of a
// text, the completion of a block and the checked list elements.
#include "common/shared_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/error.h"

namespace {

// Checks the rounding, the number reading and the block completion against tables of cases and
// small hand-built blocks. Refusals are checked by catching vpc::PlatformError and comparing the
// start of its message, so the report must name the field as well as the error. The block tests
// read results back from the raw block as well as through SharedBlock, which shows that both reach
// the same storage.
TEST(Round16, HalvesAwayFromZeroWithinSixteenBits) {
  struct Case {
    double value;
    int expect;
  };
  const std::vector<Case> cases = {{2.5, 3},       {-2.5, -3},         {2.4, 2},         {-0.4, 0},
                                   {2.6, 3},       {32767.4, 32767},   {-32768.4, -32768}, {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(lesson::round16(c.value, "f"), c.expect) << c.value;
}

TEST(Round16, OutOfRangeIsOverflowNamingTheField) {
  // The first two values lie just past the limits, rounding to 32768 and -32769; NaN fails every
  // comparison and must still be refused.
  for (double v : {32767.5, -32768.5, 40000.0, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    try {
      lesson::round16(v, "frame_first");
      ADD_FAILURE() << v << " was rounded";
    } catch (const vpc::PlatformError& e) {
      // rfind with position 0 can match only at the start, so this is a prefix test; the printed
      // value after it is left open.
      EXPECT_EQ(std::string(e.what()).rfind("Overflow: frame_first = ", 0), 0u) << e.what();
    }
  }
}

TEST(NumericValue, ReadsTheLeadingNumber) {
  struct Case {
    std::string text;
    double expect;
  };
  // "1e" loses its unfinished exponent, "12abc" stops at the letter, and "-" and "." hold no digit
  // and so give 0.
  const std::vector<Case> cases = {{"12", 12},   {"  7", 7},     {"-3.5", -3.5}, {"+.5", 0.5}, {"1e2", 100},
                                   {"2E-1", 0.2}, {"1e", 1},      {"12abc", 12},  {"abc", 0},   {"", 0},
                                   {"-", 0},      {"05", 5},      {"3.", 3},      {".", 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(lesson::numeric_value(c.text), c.expect) << '"' << c.text << '"';
}

TEST(CompleteBlock, AddsMissingFieldsAndKeepsTheOthers) {
  vpc::Block b;
  b.add("driver_first", 1.5f);
  // Two texts only, so that completion has to pad the list to ten without losing them.
  b.add("subst", vpc::TextList{"zero", "one"});
  b.add("learner_a", std::string("Pat"));
  lesson::complete_block(b);
  ASSERT_NE(b.find("pause_code"), nullptr);
  EXPECT_EQ(std::get<float>(*b.find("driver_first")), 1.5f);
  EXPECT_EQ(std::get<vpc::TextList>(*b.find("subst")), (vpc::TextList{"zero", "one", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(std::get<vpc::TextList>(*b.find("status_text")).size(), 10u);
  lesson::SharedBlock sb(b);
  EXPECT_EQ(sb.learner_a, "Pat");
  EXPECT_EQ(sb.slot(1), "one");
  // The one field beyond the table is driver_first. The count also shows that making the
  // SharedBlock, which completes the block again, added nothing.
  EXPECT_EQ(b.fields().size(), lesson::kSharedFieldCount + 1);
}

TEST(CompleteBlock, WrongKindsAreTypeMismatchNamingTheField) {
  struct Case {
    std::string name;
    std::string field;
    vpc::Value value;
  };
  // The first two cases fail on the kind, the last two on size, each one over its limit.
  const std::vector<Case> cases = {
      {"text for a number", "pause_code", std::string("1")},
      {"number for a text", "prompt_pos", 2579.0f},
      {"eleven slot texts", "subst", vpc::TextList(11)},
      {"logo_image over 1002 bytes", "logo_image", vpc::Bytes(1003)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh block per case holds just the bad field, so no other field can cause the report.
    vpc::Block b;
    b.add(c.field, c.value);
    try {
      lesson::complete_block(b);
      ADD_FAILURE() << "accepted";
    } catch (const vpc::PlatformError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Type mismatch: shared block field " + c.field, 0), 0u) << e.what();
    }
  }
}

TEST(SharedBlock, ListElementsAreCheckedAndFlagsCopied) {
  vpc::Block raw;
  lesson::SharedBlock b(raw);
  EXPECT_THROW(b.slot(10), vpc::PlatformError);
  EXPECT_THROW(b.status(-1), vpc::PlatformError);
  b.slot(9) = "nine";
  // The text written through slot is found in the raw block, because SharedBlock holds references
  // and not copies.
  EXPECT_EQ(std::get<vpc::TextList>(*raw.find("subst"))[9], "nine");
  // Unusual values, so that a set_flag writing fixed literals would be caught.
  b.true_value = 5;
  b.false_value = 0.25f;
  b.set_flag(b.quit_flag, true);
  EXPECT_EQ(b.quit_flag, 5.0f);
  b.set_flag(b.quit_flag, false);
  EXPECT_EQ(b.quit_flag, 0.25f);
  // is_true compares with zero alone, so a flag set to a false_value of 0.25 still counts as true.
  EXPECT_TRUE(lesson::is_true(b.quit_flag));
}

}  // namespace
