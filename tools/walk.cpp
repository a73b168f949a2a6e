// The walking learner's keys, frame by frame.
#include "tools/walk.h"

#include "common/protocol.h"
#include "driver/driver.h"
#include "platform/error.h"

namespace lesson {
namespace {

// A lesson that never ends under Space and the right answers (a frame that
// waits for a key it never gets) stops here instead of running for ever.
constexpr long kMaxWaits = 100000;

}  // namespace

std::map<std::string, std::string> default_learner(const LessonScript& script,
                                                   std::map<std::string, std::string> given) {
  static const std::map<std::string, std::string> kDefaults = {
      {"learner_a", "Sam"},          {"learner_b", "the Quickpost franker"}, {"learner_c", "Mailright Ltd"},
      {"learner_d", "small offices"}, {"learner_e", "Alex"},                  {"learner_f", "Sales manager"},
      {"learner_sex", "F"}};
  for (const auto& q : script.learner) {
    if (given.count(q.field)) continue;
    auto d = kDefaults.find(q.field);
    std::string text = d != kDefaults.end() ? d->second : "Sam";
    if (!q.choices.empty() && q.choices.find(text) == std::string::npos) text = q.choices.substr(0, 1);
    if (q.max_length > 0 && text.size() > static_cast<size_t>(q.max_length))
      text.resize(static_cast<size_t>(q.max_length));
    given[q.field] = text;
  }
  return given;
}

WalkFrontEnd::WalkFrontEnd(std::shared_ptr<const LessonPlan> plan, const vpc::Machine& machine,
                           const std::string& running)
    : plan_(std::move(plan)), m_(machine), running_(running) {}

std::vector<vpc::Key> WalkFrontEnd::keys_for(const std::string& program, long frame) const {
  if (frame < 0 || frame >= static_cast<long>(plan_->script.frames.size())) return {};
  const ScriptFrame& f = plan_->script.frames[static_cast<size_t>(frame)];
  std::vector<vpc::Key> keys;
  auto type = [&](const std::string& text) {
    for (char c : text) keys.push_back(vpc::Key::ch(static_cast<uint8_t>(c)));
  };
  if (program == "choiceq") {
    for (char a : f.args[1]) type(std::string(keys.empty() ? "" : " ") + a);
  } else if (program == "yesnoq") {
    type("YYYYYY");
  } else if (program == "sheetedit") {
    // A line in each area, F2 and Space for the help page, an empty line to end each.
    type("Our first objective");
    keys.push_back(vpc::Key::ext(vpc::scan::F2));
    type(" \r\r Our first benefit\r\r");
  }
  return keys;
}

std::optional<vpc::Key> WalkFrontEnd::wait(vpc::Keyboard&, const vpc::Screen&) {
  if (++waits_ > kMaxWaits) throw vpc::KeysExhausted();
  const std::string& program = running_;
  // The pause that the frame before left: Space goes on (also at Space-or-Q).
  if (program == kDriverProgram || pause_pending(m_.block)) return vpc::Key::ch(' ');
  const long frame = driver_frame(m_.block);
  const std::string step = program + "#" + std::to_string(frame);
  if (step != step_) {
    step_ = step;
    queue_ = keys_for(program, frame);
  }
  if (queue_.empty()) return vpc::Key::ch(' ');
  const vpc::Key k = queue_.front();
  queue_.erase(queue_.begin());
  return k;
}

}  // namespace lesson
