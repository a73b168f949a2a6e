// The driver on a small lesson, with stand-ins for the modules that record the
// block they were started with: the block it fills, the prompt it shows, the
// sign-in, the way to the closing frame and the end of the run.
#include "driver/driver.h"

#include <gtest/gtest.h>

#include "common/shared_block.h"
#include "driver/lesson_error.h"
#include "modules/registry.h"
#include "platform/error.h"
#include "tests/testkit.h"

namespace lesson {
namespace {

const std::string kLogo = std::string("\x08\x00\x02\x00\xFF\xFF", 6);  // 4 x 2 pixels of colour 3

struct Started {
  std::string program;
  vpc::Block block;
};

// A lesson of three labelled frames (a: records 1-3, b: 4-5, c: 6-8) in a
// temp folder, played on a headless machine with stand-in modules.
struct Fixture {
  testkit::TempDir dir;
  vpc::Machine m;
  vpc::ScriptFrontEnd front;
  std::vector<Started> started;
  std::map<std::string, std::function<void(SharedBlock&, vpc::Machine&)>> act;  // what a stand-in does

  explicit Fixture(const std::string& toml, const std::string& keys = "") {
    dir.write("lesson.toml", toml);
    dir.write("un3a.dat", testkit::records({"a1", "a2", "a3", "b1", "b2", "c1", "c2", "c3"}));
    dir.write("un3a.idx", "a 1 3 1\nb 4 5 5\nc 6 8 9\n");
    dir.write("logo.img", kLogo);
    front = vpc::ScriptFrontEnd(vpc::parse_key_script(keys));
    m.set_front_end(&front);
    front.start(m.keyboard);
  }

  vpc::ProgramTable table(DriverOptions options = {}) {
    auto plan = std::make_shared<const LessonPlan>(load_lesson(dir.path()));
    vpc::ProgramTable t;
    t.add(kDriverProgram, make_driver(plan, std::move(options)));
    for (const ModuleProfile* profile : module_profiles()) {
      const std::string name = profile->name;
      t.add(name, [this, name](vpc::Machine& machine) {
        started.push_back({name, machine.block});
        SharedBlock b(machine.block);
        b.pause_code = 0;
        if (act.count(name)) act[name](b, machine);
        machine.switch_program(b.return_program);
      });
    }
    return t;
  }

  void play(DriverOptions options = {}) {
    const vpc::ProgramTable t = table(std::move(options));
    ASSERT_EQ(vpc::run_until(t, m, kDriverProgram, kEndProgram, 100), kEndProgram);
  }

  static float number(const vpc::Block& b, const char* f) { return std::get<float>(*b.find(f)); }
  static std::string text(const vpc::Block& b, const char* f) { return std::get<std::string>(*b.find(f)); }
};

const char* kThreeFrames = R"(
title = "Test lesson"
prompt_text = "►"
data_drive = "A"
logo = "logo.img"
status_text = ["s0", "s1"]
subst = ["Quickpost Ltd", "the franker"]
default_pause = 1

[[learner]]
field = "a"
prompt = "Name"

[[frame]]
label = "a"
module = "wframe"
status_index = 1

[[frame]]
label = "b"
module = "choiceq"
layout = "1"
args = ["ABC", "B", "3", "5"]
default_pause = 3
pause_add_a = 1

[[frame]]
module = "persona"

[[frame]]
label = "c"
module = "gframe"
sheet_colour_c = 6
closing = true
)";

TEST(Driver, FillsTheBlockForEveryFrame) {
  Fixture f(kThreeFrames);
  f.act["wframe"] = [](SharedBlock& b, vpc::Machine&) { b.frame_arg1 = "left over"; };
  f.play(DriverOptions{{{"learner_a", "Sam"}}});
  ASSERT_EQ(f.started.size(), 4u);
  const std::vector<std::string> order = {"wframe", "choiceq", "persona", "gframe"};
  for (size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(order[i]);
    const vpc::Block& b = f.started[i].block;
    EXPECT_EQ(f.started[i].program, order[i]);
    EXPECT_EQ(Fixture::text(b, "return_program"), "driver");
    EXPECT_EQ(Fixture::number(b, "true_value"), -1.0f);
    EXPECT_EQ(Fixture::number(b, "false_value"), 0.0f);
    EXPECT_EQ(Fixture::number(b, "text_colour_addr"), 78.0f);
    EXPECT_EQ(Fixture::text(b, "lesson_path"), "C:");
    EXPECT_EQ(Fixture::text(b, "data_drive"), "A");
    EXPECT_EQ(Fixture::text(b, "prompt_text"), "\x10");
    EXPECT_EQ(std::get<vpc::TextList>(*b.find("status_text"))[1], "s1");
    EXPECT_EQ(std::get<vpc::TextList>(*b.find("subst"))[0], "Quickpost Ltd");
    EXPECT_EQ(std::get<vpc::TextList>(*b.find("subst"))[1], "the franker");
    EXPECT_EQ(std::get<vpc::Bytes>(*b.find("logo_image")), vpc::Bytes(kLogo.begin(), kLogo.end()));
    EXPECT_EQ(Fixture::text(b, "learner_a"), "Sam");
    EXPECT_EQ(Fixture::number(b, kDriverFrameField), static_cast<float>(i));
  }
  const vpc::Block& a = f.started[0].block;
  EXPECT_EQ(Fixture::number(a, "frame_first"), 1.0f);
  EXPECT_EQ(Fixture::number(a, "frame_last"), 3.0f);
  EXPECT_EQ(Fixture::number(a, "status_index"), 1.0f);
  EXPECT_EQ(Fixture::number(a, "default_pause"), 1.0f);
  EXPECT_EQ(Fixture::number(a, "pause_code"), 0.0f);  // no sign-in: nothing to wait for
  const vpc::Block& b = f.started[1].block;
  EXPECT_EQ(Fixture::number(b, "frame_first"), 4.0f);
  EXPECT_EQ(Fixture::number(b, "frame_last"), 5.0f);
  EXPECT_EQ(Fixture::text(b, "layout"), "1");
  EXPECT_EQ(Fixture::text(b, "frame_arg1"), "ABC");  // the frame's own, not what wframe left
  EXPECT_EQ(Fixture::text(b, "frame_arg4"), "5");
  EXPECT_EQ(Fixture::text(b, "frame_arg5"), "");
  EXPECT_EQ(Fixture::number(b, "default_pause"), 3.0f);
  EXPECT_EQ(Fixture::number(b, "pause_add_a"), 1.0f);
  const vpc::Block& c = f.started[3].block;
  EXPECT_EQ(Fixture::number(c, "frame_first"), 6.0f);
  EXPECT_EQ(Fixture::number(c, "sheet_colour_c"), 6.0f);
  EXPECT_EQ(Fixture::text(c, "layout"), "");
  ASSERT_TRUE(f.m.records_open());
  EXPECT_EQ(f.m.file1()->dos_name(), "C:un3a.dat");
  f.m.read_record(6);
  EXPECT_EQ(f.m.record_buffer().substr(0, 2), "c1");
}

TEST(Driver, QuitGoesToTheClosingFrameThenEnds) {
  Fixture f(kThreeFrames);
  f.act["wframe"] = [](SharedBlock& b, vpc::Machine&) { b.set_flag(b.quit_flag, true); };
  f.play(DriverOptions{{{"learner_a", "Sam"}}});
  ASSERT_EQ(f.started.size(), 2u);
  EXPECT_EQ(f.started[1].program, "gframe");
  // A module that finds quit_flag true skips its frame: the driver clears it.
  EXPECT_EQ(Fixture::number(f.started[1].block, "quit_flag"), 0.0f);
  EXPECT_EQ(Fixture::number(f.started[1].block, "frame_first"), 6.0f);
}

TEST(Driver, QuitBeforeTheClosingFrameStillShowsIt) {
  Fixture f(kThreeFrames);
  int runs = 0;
  // Q at the closing frame's opening pause: it returns at once, without drawing.
  f.act["gframe"] = [&runs](SharedBlock& b, vpc::Machine&) {
    if (++runs == 1) b.set_flag(b.quit_flag, true);
  };
  f.play(DriverOptions{{{"learner_a", "Sam"}}});
  ASSERT_EQ(f.started.size(), 5u);
  EXPECT_EQ(f.started[4].program, "gframe");
  EXPECT_EQ(Fixture::number(f.started[4].block, "quit_flag"), 0.0f);
  // A closing frame that quits every time ends the run after its second start.
  Fixture g(kThreeFrames);
  g.act["gframe"] = [](SharedBlock& b, vpc::Machine&) { b.set_flag(b.quit_flag, true); };
  g.play(DriverOptions{{{"learner_a", "Sam"}}});
  EXPECT_EQ(g.started.size(), 5u);
}

TEST(Driver, ShowsThePromptAndCarriesOutTheClosingPause) {
  // Every frame asks for a pause; the closing frame's pause is the driver's own.
  Fixture f(kThreeFrames, "{Space}");
  auto pause = [](SharedBlock& b, vpc::Machine& m) {
    m.screen.set_colours(2, 1);
    m.screen.move_cursor(5, 5, 0);
    b.pause_code = 1;
    b.prompt_pos = "2579";
  };
  f.act["wframe"] = pause;
  f.act["choiceq"] = [](SharedBlock& b, vpc::Machine& m) {
    // The prompt that wframe's request asked for is on the screen, and the
    // colours and cursor are those wframe left.
    EXPECT_EQ(m.screen.cell(0, 25, 79).ch, 0x10);
    EXPECT_EQ(m.screen.cell(0, 25, 79).attr, 0x9F);  // blinking bright white on wframe's blue
    EXPECT_EQ(m.screen.foreground(), 2);
    EXPECT_EQ(m.screen.background(), 1);
    EXPECT_EQ(m.screen.cursor().row, 5);
    EXPECT_FALSE(m.screen.cursor().visible);
    m.screen.clear_screen();
    (void)b;
  };
  f.act["gframe"] = pause;
  f.play(DriverOptions{{{"learner_a", "Sam"}}});
  ASSERT_EQ(f.started.size(), 4u);
  EXPECT_EQ(f.front.remaining(), 0u);             // the Space of the last pause was taken
  EXPECT_EQ(f.m.screen.cell(0, 25, 79).ch, ' ');  // and the prompt blanked
}

TEST(ShowPrompt, OnlyForAWaitingPauseAndOnlyOnTheScreen) {
  struct Case {
    const char* name;
    float pause_code;
    std::string pos;
    bool graphics;
    int row, col;
    bool shown;
  };
  const Case cases[] = {
      {"mode 1", 1, "2579", false, 25, 79, true},
      {"mode 15 (code -1)", -1, "2579", false, 25, 79, true},
      {"mode 0 (code 16)", 16, "2579", false, 25, 79, false},
      {"graphics screen", 1, "2539", true, 25, 39, true},
      {"off the screen", 1, "2681", false, 25, 79, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vpc::Machine m;
    complete_block(m.block);
    SharedBlock b(m.block);
    b.pause_code = c.pause_code;
    b.prompt_pos = c.pos;
    b.prompt_text = "\x10\x11";
    if (c.graphics) {
      m.screen.set_graphics_mode();
      m.screen.set_graphics_text_colour(2);
    }
    show_prompt(m);
    if (c.graphics) {
      EXPECT_EQ(m.screen.graphics_cells()[24][38], c.shown ? 0x10 : 0);
      EXPECT_EQ(m.screen.graphics_cells()[24][39], c.shown ? 0x11 : 0);
      EXPECT_EQ(m.screen.graphics_text_colour(), 2);  // restored for the next frame
    } else {
      EXPECT_EQ(m.screen.cell(0, c.row, c.col).ch, c.shown ? 0x10 : ' ');
    }
  }
}

TEST(Driver, SignInAsksForTheMissingLearnerData) {
  const std::string script = R"(
title = "T"
prompt_text = "►"
[[learner]]
field = "a"
prompt = "Name"
max = 5
[[learner]]
field = "sex"
prompt = "M or F"
choices = "MF"
[[learner]]
field = "b"
prompt = "Product"
[[frame]]
label = "a"
module = "wframe"
)";
  // Enter on an empty name beeps; the sixth letter beeps; x is no choice.
  Fixture f(script, "{Enter}Sx{Backspace}amuel{Enter}xf{Enter}{Space}");
  f.play(DriverOptions{{{"learner_b", "Box"}}});
  ASSERT_EQ(f.started.size(), 1u);
  const vpc::Block& b = f.started[0].block;
  EXPECT_EQ(Fixture::text(b, "learner_a"), "Samue");
  EXPECT_EQ(Fixture::text(b, "learner_sex"), "F");
  EXPECT_EQ(Fixture::text(b, "learner_b"), "Box");  // given, so not asked
  EXPECT_EQ(f.m.beeps(), 3);
  // The first frame waits for Space on the sign-in screen.
  EXPECT_EQ(Fixture::number(b, "pause_code"), 1.0f);
  EXPECT_NE(f.m.screen.row_text(0, 25).find("Press SPACE to begin the lesson"), std::string::npos);
  EXPECT_EQ(f.m.screen.cell(0, 25, 79).ch, 0x10);  // and the prompt beside it
  EXPECT_NE(f.m.screen.row_text(0, 7).find("Samue"), std::string::npos);
  EXPECT_EQ(f.m.screen.row_text(0, 11).find("Product"), std::string::npos);
}

// An LMS gives names of any length; the frames are laid out for what the
// sign-in lets a learner type.
TEST(Driver, AGivenTextIsHeldToItsFieldsLength) {
  Fixture f(R"(
title = "T"
[[learner]]
field = "a"
prompt = "Name"
max = 5
[[frame]]
label = "a"
module = "wframe"
)");
  f.play(DriverOptions{{{"learner_a", "Maximiliane"}, {"learner_c", "not asked, kept whole"}}});
  ASSERT_EQ(f.started.size(), 1u);
  EXPECT_EQ(Fixture::text(f.started[0].block, "learner_a"), "Maxim");
  EXPECT_EQ(Fixture::text(f.started[0].block, "learner_c"), "not asked, kept whole");
}

TEST(Driver, ReportsEveryFrameBoundaryAndResumesThere) {
  Fixture f(kThreeFrames, "Sam{Enter}");
  f.act["persona"] = [](SharedBlock& b, vpc::Machine&) { b.slot(5) = "from persona"; };
  std::vector<Progress> places;
  DriverOptions o;
  o.on_frame_boundary = [&](const Progress& p) { places.push_back(p); };
  f.play(o);
  ASSERT_EQ(places.size(), 4u);
  for (long i = 0; i < 4; ++i) {
    EXPECT_EQ(places[i].lesson, "Test lesson");
    EXPECT_EQ(places[i].frame, i);
  }
  EXPECT_EQ(Fixture::text(places[0].block, "learner_a"), "Sam");
  EXPECT_EQ(Fixture::number(places[0].block, "pause_code"), 1.0f);  // the sign-in's Space is still to come
  EXPECT_EQ(std::get<vpc::TextList>(*places[3].block.find("subst"))[5], "from persona");

  // Resumed at the persona frame from the text form: nobody is asked, the
  // learner data comes back, and the frames before are not shown.
  Fixture g(kThreeFrames);
  DriverOptions r;
  r.resume = decode_progress(encode_progress(places[2]));
  g.play(r);
  ASSERT_EQ(g.started.size(), 2u);
  EXPECT_EQ(g.started[0].program, "persona");
  EXPECT_EQ(Fixture::text(g.started[1].block, "learner_a"), "Sam");
  EXPECT_EQ(Fixture::number(g.started[1].block, "frame_first"), 6.0f);
  EXPECT_EQ(Fixture::number(g.started[0].block, "pause_code"), 0.0f);  // the resumed frame shows at once
  // Before the closing gframe (no layout: it draws over the page before) the
  // resume starts again from the wframe page; the slots persona wrote come back.
  Fixture h(kThreeFrames);
  r.resume = decode_progress(encode_progress(places[3]));
  h.play(r);
  ASSERT_EQ(h.started.size(), 4u);
  EXPECT_EQ(h.started[0].program, "wframe");
  EXPECT_EQ(std::get<vpc::TextList>(*h.started[3].block.find("subst"))[5], "from persona");

  // A frame that left a pause request was still on view: it is shown again.
  Fixture k(kThreeFrames);
  vpc::Block reading = places[1].block;
  reading.set("pause_code", 1.0f);
  r.resume = decode_progress(encode_progress({"Test lesson", 3, reading}));
  k.play(r);
  ASSERT_EQ(k.started.size(), 4u);
  EXPECT_EQ(k.started[0].program, "wframe");
}

TEST(Driver, AfterQuitThePlaceIsTheFrameThatWouldComeNext) {
  Fixture f(kThreeFrames);
  f.act["wframe"] = [](SharedBlock& b, vpc::Machine&) { b.set_flag(b.quit_flag, true); };
  std::vector<long> frames;
  DriverOptions o{{{"learner_a", "Sam"}}};
  o.on_frame_boundary = [&](const Progress& p) {
    frames.push_back(p.frame);
    EXPECT_EQ(Fixture::number(p.block, "quit_flag"), 0.0f);
  };
  f.play(o);
  EXPECT_EQ(frames, (std::vector<long>{0, 1}));
  EXPECT_EQ(f.started.back().program, "gframe");  // the closing frame still shows
}

TEST(Driver, AResumeStartsFromThePageItsFrameDrawsOver) {
  const std::string script = R"(
[[frame]]
label = "x"
module = "wframe"
[[frame]]
label = "x"
module = "persona"
[[frame]]
label = "x"
module = "tabledemo"
layout = "2"
[[frame]]
label = "x"
module = "choiceq"
[[frame]]
label = "x"
module = "gframe"
layout = "3"
[[frame]]
label = "x"
module = "gframe"
layout = "1"
[[frame]]
label = "x"
module = "gframe"
layout = "3"
)";
  testkit::TempDir dir;
  dir.write("lesson.toml", script);
  const LessonScript s = load_lesson_script((dir.path() / "lesson.toml").string());
  const size_t expected[] = {0, 1, 0, 0, 0, 5, 5};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(resume_start(s, i), expected[i]) << "frame " << i;
}

TEST(Driver, ARecordOfAnotherLessonOrFrameIsNotResumed) {
  Fixture f(kThreeFrames);
  auto plan = load_lesson(f.dir.path());
  std::string why;
  EXPECT_TRUE(progress_fits({"Test lesson", 3, {}}, plan, &why));
  EXPECT_FALSE(progress_fits({"Other", 1, {}}, plan, &why));
  EXPECT_NE(why.find("\"Other\", not of \"Test lesson\""), std::string::npos) << why;
  EXPECT_FALSE(progress_fits({"Test lesson", 4, {}}, plan, &why));
  EXPECT_NE(why.find("frame 4, and the lesson has 4"), std::string::npos) << why;
  DriverOptions o;
  o.resume = Progress{"Test lesson", 9, {}};
  const vpc::ProgramTable t = f.table(o);
  EXPECT_THROW(vpc::run_until(t, f.m, kDriverProgram, kEndProgram, 10), LessonError);
}

TEST(Driver, SignInGoesBackWithUpOrEsc) {
  const std::string script = R"toml(
[[learner]]
field = "a"
prompt = "Name"
[[learner]]
field = "b"
prompt = "Product"
[[learner]]
field = "sex"
prompt = "his (M) or her (F)"
choices = "MF"
[[frame]]
label = "a"
module = "wframe"
)toml";
  // Esc on the first question beeps; Up from the product brings the name
  // back to change; Esc from the choice brings the product back; the choice
  // takes its letter and then Enter, as the help line says.
  Fixture f(script,
            "{Esc}Sam{Enter}Bo{Up}{Backspace}{Backspace}{Backspace}Tim{Enter}Box{Enter}{Esc}es{Enter}mf{Enter}");
  bool hint_seen = false;
  f.front.on_wait = [&](const vpc::Screen& s) {
    hint_seen = hint_seen || s.row_text(0, 11).find("M or F, then Enter") != std::string::npos;
  };
  f.play();
  ASSERT_EQ(f.started.size(), 1u);
  const vpc::Block& b = f.started[0].block;
  EXPECT_EQ(Fixture::text(b, "learner_a"), "Tim");
  EXPECT_EQ(Fixture::text(b, "learner_b"), "Boxes");
  EXPECT_EQ(Fixture::text(b, "learner_sex"), "F");  // the last letter typed
  EXPECT_EQ(f.m.beeps(), 1);
  EXPECT_TRUE(hint_seen);
  EXPECT_NE(f.m.screen.row_text(0, 7).find("Tim "), std::string::npos);
}

TEST(Driver, OffersTheLearnersSavedPlace) {
  struct Case {
    const char* name;
    const char* keys;
    SavedPlace saved;
    std::vector<std::string> started;
    const char* row21;
  };
  vpc::Block kept;
  kept.add("learner_a", std::string("Sam"));
  kept.add("subst", vpc::TextList(10, "kept"));
  const Progress at_persona{"Test lesson", 2, kept};
  const std::vector<std::string> all = {"wframe", "choiceq", "persona", "gframe"};
  const Case cases[] = {
      {"continue", "Sam{Enter}xC", {at_persona, ""}, {"persona", "gframe"}, "Welcome back, Sam."},
      {"afresh", "Sam{Enter}F", {at_persona, ""}, all, ""},
      {"damaged", "Sam{Enter}", {std::nullopt, "Your saved place is damaged."}, all, "Your saved place is damaged."},
      {"another lesson", "Sam{Enter}", {Progress{"Other", 1, kept}, ""}, all, "could not be used"},
      {"none", "Sam{Enter}", {}, all, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(kThreeFrames, c.keys);
    std::string asked;
    DriverOptions o;
    o.saved_place = [&](const std::string& name) {
      asked = name;
      return c.saved;
    };
    f.play(o);
    EXPECT_EQ(asked, "Sam");
    std::vector<std::string> started;
    for (const auto& s : f.started) started.push_back(s.program);
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(f.front.remaining(), 0u);
    if (*c.row21) {
      EXPECT_NE(f.m.screen.row_text(0, 21).find(c.row21), std::string::npos) << f.m.screen.row_text(0, 21);
    }
  }
  // A name given beforehand: the offer comes before any question.
  Fixture g(kThreeFrames, "C");
  DriverOptions o{{{"learner_a", "Sam"}}};
  o.saved_place = [&](const std::string&) { return SavedPlace{at_persona, ""}; };
  g.play(o);
  ASSERT_EQ(g.started.size(), 2u);
  EXPECT_EQ(std::get<vpc::TextList>(*g.started[1].block.find("subst"))[4], "kept");
  // A damaged place and nothing left to ask: the notice waits for Space.
  Fixture h(kThreeFrames);
  o.saved_place = [&](const std::string&) { return SavedPlace{std::nullopt, "Your saved place is damaged (x)."}; };
  h.play(o);
  ASSERT_EQ(h.started.size(), 4u);
  EXPECT_EQ(Fixture::number(h.started[0].block, "pause_code"), 1.0f);
  EXPECT_NE(h.m.screen.row_text(0, 21).find("Your saved place is damaged (x)."), std::string::npos);
  // Nobody asked before: no sign-in screen at all.
  Fixture k(kThreeFrames);
  o.saved_place = [&](const std::string&) { return SavedPlace{}; };
  k.play(o);
  EXPECT_EQ(Fixture::number(k.started[0].block, "pause_code"), 0.0f);
  EXPECT_EQ(k.m.screen.row_text(0, 21).find("saved"), std::string::npos);
}

TEST(Driver, AFaultyLessonIsNamed) {
  Fixture f(kThreeFrames);
  f.dir.write("logo.img", std::string(1003, '\x01'));
  EXPECT_THROW(load_lesson(f.dir.path()), LessonError);
  f.dir.write("logo.img", std::string("\x10\x00\x10\x00\x01", 5));  // 8 x 16 pixels: 36 bytes
  try {
    load_lesson(f.dir.path());
    FAIL() << "no error";
  } catch (const LessonError& e) {
    EXPECT_NE(std::string(e.what()).find("header needs 36 bytes, the block has 5"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace lesson
