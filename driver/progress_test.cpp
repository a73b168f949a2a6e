// The progress record: its text form out and back, the fields it keeps, and
// the damaged records it refuses with a message in words.
#include "driver/progress.h"

#include <gtest/gtest.h>

#include "common/shared_block.h"
#include "driver/driver.h"

namespace lesson {
namespace {

// Checks the text form with a block that holds awkward values on purpose: a byte above 0x7e, each
// of the separators, a negative number, and two fields that must not be kept. The first two tests
// send this block through encode_progress and decode_progress, once to compare the result and once
// to lay it over a rebuilt block. The last test feeds hand-written bad records to decode_progress
// alone.
vpc::Block full_block() {
  vpc::Block b;
  b.add(kDriverFrameField, 4.0f);
  b.add(kDriverClosingField, 0.0f);
  complete_block(b);
  SharedBlock s(b);
  s.learner_a = "Zo\x82";  // Zoé in code page 437
  s.learner_b = "Box; =50%, new";
  s.learner_sex = std::string(1, 'F');  // not from a literal: GCC 12 takes that for an overlapping copy
  s.slot(2) = "Zo\x82";
  s.slot(9) = "last,one";
  s.pause_code = -1;
  s.prompt_pos = "2539";
  s.quit_flag = 0;
  s.frame_arg1 = "not kept";
  s.logo_image = vpc::Bytes(900, 0xAA);
  return b;
}

TEST(Progress, KeepsOnlyWhatTheDriverCannotRebuild) {
  const Progress p{"Objectives, benefits; and features", 5, full_block()};
  const std::string text = encode_progress(p);
  // rfind with position 0 matches only at the start, so this is a prefix test. The comma and the
  // semicolon of the title are escaped, while its spaces stay as they are.
  EXPECT_EQ(text.rfind("lesson-progress/1;lesson=Objectives%2C benefits%3B and features;frame=5;", 0), 0u) << text;
  for (const char c : text) EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << text;  // one line of printable ASCII
  EXPECT_EQ(text.find("not kept"), std::string::npos);
  EXPECT_LT(text.size(), 400u);  // the logo and the status texts stay out

  // write_saved_place ends the file with a newline, so decoding has to cope with one.
  const Progress back = decode_progress(text + "\n");
  EXPECT_EQ(back.lesson, p.lesson);
  EXPECT_EQ(back.frame, 5);
  // Copying into an empty block leaves just the kept fields, which is what the decoded block
  // should equal.
  vpc::Block expected;
  restore_progress_fields(p.block, expected);
  EXPECT_EQ(back.block, expected);
  EXPECT_EQ(std::get<std::string>(*back.block.find("learner_b")), "Box; =50%, new");
  EXPECT_EQ(std::get<vpc::TextList>(*back.block.find("subst")).size(), 10u);
  // The comma inside this text travels as %2C, so it does not split the list and the text stays at
  // index 9.
  EXPECT_EQ(std::get<vpc::TextList>(*back.block.find("subst"))[9], "last,one");
  EXPECT_EQ(std::get<float>(*back.block.find("pause_code")), -1.0f);
  EXPECT_EQ(back.block.find("frame_arg1"), nullptr);
  EXPECT_EQ(encode_progress(back), text);  // and the same text again
}

TEST(Progress, RestoresTheKeptFieldsOverARebuiltBlock) {
  vpc::Block rebuilt;
  complete_block(rebuilt);
  // Not a kept field, so the restore below must leave it alone.
  SharedBlock(rebuilt).frame_arg1 = "the script's";
  restore_progress_fields(decode_progress(encode_progress({"L", 1, full_block()})).block, rebuilt);
  SharedBlock s(rebuilt);
  EXPECT_EQ(s.learner_a, "Zo\x82");
  EXPECT_EQ(s.slot(9), "last,one");
  EXPECT_EQ(s.frame_arg1, "the script's");
  EXPECT_EQ(std::get<float>(*rebuilt.find(kDriverFrameField)), 4.0f);
}

TEST(Progress, DamagedRecordsAreRefusedInWords) {
  struct Case {
    // The record to decode, and below it a part of the message expected for it.
    const char* text;
    const char* says;
  };
  // Each record breaks one rule. In the last, ten commas separate eleven empty texts, one more
  // than the ten slots.
  const Case cases[] = {
      {"", "not a progress record"},
      {"{\"lesson\": 1}", "not a progress record"},
      {"lesson-progress/2;lesson=L;frame=1", "not a progress record"},
      {"lesson-progress/1;lesson=L", "lacks its lesson or its frame"},
      {"lesson-progress/1;frame=1", "lacks its lesson or its frame"},
      {"lesson-progress/1;lesson=L;frame=-1", "frame is not a frame number"},
      {"lesson-progress/1;lesson=L;frame=1.5", "frame is not a frame number"},
      {"lesson-progress/1;lesson=L;frame=x", "frame is not a number"},
      {"lesson-progress/1;lesson=L;frame=1;frame=2", "names frame twice"},
      {"lesson-progress/1;lesson=L;frame=1;logo_image=", "unknown field \"logo_image\""},
      {"lesson-progress/1;lesson=L;frame=1;learner_a=A;learner_a=B", "names learner_a twice"},
      {"lesson-progress/1;lesson=L;frame=1;pause_code=1x", "pause_code is not a number"},
      {"lesson-progress/1;lesson=L;frame=1;learner_a=%4", "learner_a has a bad % escape"},
      {"lesson-progress/1;lesson=L;frame=1;learner_a=%G0", "learner_a has a bad % escape"},
      {"lesson-progress/1;lesson=L;frame=1;learner_a", "without '='"},
      {"lesson-progress/1;lesson=L;frame=1;subst=,,,,,,,,,,", "more than 10 texts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      decode_progress(c.text);
      // Reached only if nothing was thrown. It does not end the test, so the remaining records are
      // still tried.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace lesson
