// The bundled lesson driver: sign-in, the block for each frame, the prompt, quit and closing.
#include "driver/driver.h"

#include <cctype>

#include "common/module.h"
#include "common/protocol.h"
#include "common/shared_block.h"
#include "driver/lesson_error.h"
#include "driver/sign_in.h"
#include "modules/registry.h"
#include "platform/error.h"

namespace lesson {
namespace {

float* frame_field(vpc::Block& block) {
  vpc::Value* v = block.find(kDriverFrameField);
  return v ? std::get_if<float>(v) : nullptr;
}

float* closing_field(vpc::Block& block) {
  vpc::Value* v = block.find(kDriverClosingField);
  return v ? std::get_if<float>(v) : nullptr;
}

class Driver {
 public:
  Driver(std::shared_ptr<const LessonPlan> plan, DriverOptions options)
      : plan_(std::move(plan)), options_(std::move(options)) {}

  void operator()(vpc::Machine& m) const {
    stop_watching(m);  // the frame that watched has ended
    if (!frame_field(m.block)) {
      std::optional<Progress> resume = options_.resume;
      if (resume) {
        std::string why;
        if (!progress_fits(*resume, *plan_, &why)) throw LessonError(why);
      }
      start_lesson(m, resume);
      if (resume) {
        restore_progress_fields(resume->block, m.block);
        SharedBlock b(m.block);
        b.pause_code = 0;
        b.set_flag(b.quit_flag, false);
        const size_t at = resume_start(plan_->script, resume_frame(*resume, plan_->script));
        boundary(m, at);
        start_frame(m, at);
      }
      boundary(m, 0);
      start_frame(m, 0);
    }
    const LessonScript& script = plan_->script;
    const long current = driver_frame(m.block);
    if (current < 0 || current >= static_cast<long>(script.frames.size()))
      vpc::fail(vpc::kIllegalFunctionCall, "driver_frame " + std::to_string(current) + " is not a frame of the lesson");
    float* closing_runs = closing_field(m.block);
    SharedBlock b(m.block);
    const bool quit = is_true(b.quit_flag);
    if (static_cast<size_t>(current) == script.closing) {
      // Q at the pause before the closing frame would skip it too: it is shown
      // once more, and then the run ends whatever the learner types.
      if (quit && closing_runs && *closing_runs < 2) {
        b.set_flag(b.quit_flag, false);
        start_frame(m, script.closing);
      }
      end_lesson(m);
    }
    show_prompt(m);
    const size_t next = static_cast<size_t>(current) + 1;
    if (quit) {
      // The closing frame must draw: a module that finds quit_flag true skips its frame.
      b.set_flag(b.quit_flag, false);
      boundary(m, next);
      start_frame(m, script.closing);
    }
    boundary(m, next);
    start_frame(m, next);
  }

 private:
  void boundary(const vpc::Machine& m, size_t next) const {
    if (options_.on_frame_boundary)
      options_.on_frame_boundary(Progress{lesson_identity(*plan_), static_cast<long>(next), m.block});
  }

  // With a resume, the learner fields come from its block and nobody is
  // asked; otherwise a saved place of the learner, once the name is known,
  // may become the resume.
  void start_lesson(vpc::Machine& m, std::optional<Progress>& resume) const {
    const LessonScript& script = plan_->script;
    if (m.drives.drives().empty()) {
      m.drives.map('A', plan_->folder);
      m.drives.map('C', plan_->folder);
      m.drives.map(static_cast<char>(std::toupper(static_cast<unsigned char>(script.data_drive[0]))), plan_->folder);
      m.drives.set_default('C');
    }
    // Added before any SharedBlock refers into the block.
    m.block.add(kDriverFrameField, -1.0f);
    m.block.add(kDriverClosingField, 0.0f);
    complete_block(m.block);
    SharedBlock b(m.block);
    b.true_value = -1;
    b.false_value = 0;
    b.text_colour_addr = static_cast<float>(vpc::kTextColourAddress);
    b.logo_image = plan_->logo;
    b.lesson_path = "C:";
    b.data_drive = script.data_drive;
    b.status_text = script.status_text;
    b.slot(0) = script.subst01[0];
    b.slot(1) = script.subst01[1];
    b.prompt_text = script.prompt_text;
    b.prompt_pos = kPromptPos80;
    b.set_flag(b.mono_flag, script.mono);
    b.set_flag(b.display_flag2, script.display_flag2);
    b.set_flag(b.quit_flag, false);
    b.return_program = kDriverProgram;
    b.pause_code = 0;

    // A given text is held to the length the sign-in would let the learner
    // type: the frames are laid out for that (an LMS may give a long name).
    std::map<std::string, std::string> given_fields = options_.learner;
    for (const auto& q : script.learner) {
      auto g = given_fields.find(q.field);
      if (g != given_fields.end() && q.choices.empty() && q.max_length > 0 &&
          g->second.size() > static_cast<size_t>(q.max_length))
        g->second.resize(static_cast<size_t>(q.max_length));
    }
    std::vector<LearnerQuestion> ask;
    for (const auto& q : script.learner) {
      auto given = given_fields.find(q.field);
      if (resume) {
        if (!resume->block.find(q.field) && given == given_fields.end())
          throw LessonError("the progress record lacks the learner's " + q.field);
      } else if (given == given_fields.end()) {
        ask.push_back(q);
      } else {
        set_learner(b, q.field, given->second);
      }
    }
    for (const auto& [field, text] : given_fields) set_learner(b, field, text);
    // A name given beforehand: the offer (or the notice) comes before any question.
    std::string notice;
    bool sign_in_shown = false;
    if (!resume && options_.saved_place) {
      auto name = given_fields.find(kLearnerNameField);
      if (name != given_fields.end()) {
        if (offer_saved_place(m, name->second, resume, &notice, &sign_in_shown)) ask.clear();
      }
    }
    if (!ask.empty()) {
      const AfterAnswer after = [&](const std::map<std::string, std::string>& answers, const std::string& field) {
        return options_.saved_place && field == kLearnerNameField &&
               offer_saved_place(m, answers.at(field), resume, nullptr, nullptr);
      };
      for (const auto& [field, text] : run_sign_in(m, script.title, ask, after, notice)) set_learner(b, field, text);
    }
    if ((!ask.empty() || sign_in_shown) && !resume) {
      const std::string begin = "Press SPACE to begin the lesson";
      m.screen.set_colours(15, 1);
      m.screen.move_cursor(25, 79 - static_cast<int>(begin.size()) - 2, 0);
      m.screen.put_text(begin);
      b.pause_code = 1;  // the first frame waits for Space on the sign-in screen
      show_prompt(m);
    }

    if (m.records_open()) m.close_records();
    m.open_records(b.lesson_path + kRecordFile, 40);
  }

  // On the sign-in screen: a saved place of this learner is offered (C goes
  // on there, F starts afresh); a damaged one is said in one line and the
  // lesson starts afresh. True when the learner goes on from the saved place.
  // Before the sign-in (a name given beforehand) *notice receives the notice
  // for the questions to show, and the sign-in screen is drawn (*drawn) only
  // when there is something to say.
  bool offer_saved_place(vpc::Machine& m, const std::string& name, std::optional<Progress>& resume, std::string* notice,
                         bool* drawn) const {
    SavedPlace saved = options_.saved_place(name);
    auto& s = m.screen;
    auto say = [&](int row, int fg, const std::string& text) {
      s.set_colours(fg, 1);
      s.move_cursor(row, 1, 0);
      s.put_text(std::string(79, ' '));
      s.move_cursor(row, 5, 0);
      s.put_text(text.substr(0, 75));
    };
    std::string why;
    if (saved.progress && !progress_fits(*saved.progress, *plan_, &why)) {
      saved.notice = "Your saved place could not be used (" + why + "); the lesson starts afresh.";
      saved.progress.reset();
    }
    if (drawn && (saved.progress || !saved.notice.empty())) {
      run_sign_in(m, plan_->script.title, {}, {}, saved.notice);
      *drawn = true;
    }
    if (!saved.progress) {
      if (notice) *notice = saved.notice;
      if (!saved.notice.empty()) say(21, 14, saved.notice);
      return false;
    }
    say(21, 14, "Welcome back, " + name + ". Your place in this lesson was kept.");
    show_sign_in_help(m, "Press C to continue where you left off, or F to start afresh.");
    for (;;) {
      int c = m.wait_key();
      if (c == 0) {
        m.wait_key();
        c = -1;
      }
      if (c == 'c' || c == 'C') {
        resume = std::move(saved.progress);
        return true;
      }
      if (c == 'f' || c == 'F') {
        say(21, 7, "");
        return false;
      }
      m.beep();
    }
  }

  static void set_learner(SharedBlock& b, const std::string& field, const std::string& text) {
    const LearnerField* f = learner_field_named(field);
    if (!f) throw LessonError("no learner field " + field);
    learner_text(b, *f) = text;
  }

  [[noreturn]] void start_frame(vpc::Machine& m, size_t i) const {
    const ScriptFrame& f = plan_->script.frames.at(i);
    SharedBlock b(m.block);
    if (!f.label.empty()) {
      const FrameEntry* e = plan_->index.find(f.label);
      if (!e) throw LessonError("frame label " + f.label + " is not in the frame index");
      b.frame_first = static_cast<float>(e->first);
      b.frame_last = static_cast<float>(e->last);
    }
    b.layout = f.layout;
    b.frame_arg1 = f.args[0];
    b.frame_arg2 = f.args[1];
    b.frame_arg3 = f.args[2];
    b.frame_arg4 = f.args[3];
    b.frame_arg5 = f.args[4];
    b.default_pause = f.params.default_pause;
    b.status_index = f.params.status_index;
    b.pause_add_a = f.params.pause_add_a;
    b.pause_add_b = f.params.pause_add_b;
    b.sheet_frame_fg = f.params.sheet_frame_fg;
    b.sheet_colour_b = f.params.sheet_colour_b;
    b.sheet_colour_c = f.params.sheet_colour_c;
    b.return_program = kDriverProgram;
    *frame_field(m.block) = static_cast<float>(i);
    if (i == plan_->script.closing) {
      if (float* runs = closing_field(m.block)) *runs += 1;
    }
    if (options_.on_answer) watch_answers(m, static_cast<long>(i), f.label, f.module, options_.on_answer);
    m.switch_program(f.module);
  }

  // After the closing frame: its pause is carried out here, with the prompt
  // on view, so that the learner reads it before the run ends.
  [[noreturn]] void end_lesson(vpc::Machine& m) const {
    show_prompt(m);
    Module mod(m);
    mod.run_pending_pause();
    m.switch_program(kEndProgram);
  }

  std::shared_ptr<const LessonPlan> plan_;
  DriverOptions options_;
};

// A frame whose module sets up no screen of its own for its layout shows
// what the frame before it left.
bool draws_over_previous(const ScriptFrame& f) {
  const ModuleProfile& m = *find_module(f.module);
  return m.draws && !m.screen(f.layout);
}

bool sets_up_screen(const ScriptFrame& f) { return find_module(f.module)->screen(f.layout).has_value(); }

}  // namespace

std::string lesson_identity(const LessonPlan& plan) {
  if (!plan.script.title.empty()) return plan.script.title;
  std::filesystem::path folder = plan.folder;
  if (folder.filename().empty()) folder = folder.parent_path();
  return folder.filename().string();
}

bool progress_fits(const Progress& p, const LessonPlan& plan, std::string* why) {
  if (p.lesson != lesson_identity(plan)) {
    *why = "the progress record is of the lesson \"" + p.lesson + "\", not of \"" + lesson_identity(plan) + "\"";
    return false;
  }
  if (p.frame < 0 || p.frame >= static_cast<long>(plan.script.frames.size())) {
    *why = "the progress record names frame " + std::to_string(p.frame) + ", and the lesson has " +
           std::to_string(plan.script.frames.size());
    return false;
  }
  return true;
}

size_t resume_frame(const Progress& p, const LessonScript& script) {
  const long seen = driver_frame(p.block);
  if (pause_pending(p.block) && seen >= 0 && seen < static_cast<long>(script.frames.size()))
    return static_cast<size_t>(seen);
  return static_cast<size_t>(p.frame);
}

size_t resume_start(const LessonScript& script, size_t frame) {
  if (frame >= script.frames.size() || !draws_over_previous(script.frames[frame])) return frame;
  for (size_t k = frame; k-- > 0;) {
    const ScriptFrame& f = script.frames[k];
    if (sets_up_screen(f)) return k;
  }
  return frame;
}

vpc::Program make_driver(std::shared_ptr<const LessonPlan> plan, DriverOptions options) {
  return Driver(std::move(plan), std::move(options));
}

long driver_frame(const vpc::Block& block) {
  const vpc::Value* v = block.find(kDriverFrameField);
  const float* f = v ? std::get_if<float>(v) : nullptr;
  return f ? static_cast<long>(*f) : -1;
}

void show_prompt(vpc::Machine& m) {
  SharedBlock b(m.block);
  if (pause_mode(b.pause_code) == 0 || b.prompt_text.empty()) return;
  // Only a whole "RRCC" text is a position the driver shows a prompt at.
  if (b.prompt_pos.size() != 4) return;
  const PromptPosition pos = prompt_position(b.prompt_pos);
  vpc::Screen& s = m.screen;
  if (!on_screen(pos, s)) return;
  const std::string shown = b.prompt_text.substr(0, static_cast<size_t>(screen_columns(s) - pos.col + 1));
  const vpc::Cursor cursor = s.cursor();
  const int fg = s.foreground(), bg = s.background();
  const uint8_t gtext = s.graphics_text_colour();
  if (s.mode() == vpc::Mode::graphics) {
    s.set_graphics_text_colour(3);
  } else {
    s.set_colours(31);  // bright white, blinking
  }
  s.move_cursor(pos.row, pos.col);
  s.put_text(shown);
  s.set_colours(fg, bg);
  s.set_graphics_text_colour(gtext);
  s.move_cursor(cursor.row, cursor.col, cursor.visible ? 1 : 0, cursor.start, cursor.stop);
}

}  // namespace lesson
