// A learner who walks straight through a lesson, for the tools that play one
// without a key script (shots, preview): Space at every pause and status
// wait, the expected answer at every question, a line in each of the
// worksheet's areas. It decides from the program that waits, the pause
// request in the block and the frame's script entry, never from the screen.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/lesson_plan.h"
#include "platform/machine.h"

namespace lesson {

// A learner's data for every field, so that the sign-in asks nothing; given
// fields win (the runner's --name, --sex, --learner).
std::map<std::string, std::string> default_learner(const LessonScript& script,
                                                   std::map<std::string, std::string> given = {});

class WalkFrontEnd : public vpc::FrontEnd {
 public:
  // running names the program that runs (run_lesson keeps it up to date).
  WalkFrontEnd(std::shared_ptr<const LessonPlan> plan, const vpc::Machine& machine, const std::string& running);
  void poll(vpc::Keyboard&) override {}
  std::optional<vpc::Key> wait(vpc::Keyboard& keyboard, const vpc::Screen& screen) override;
  long waits() const { return waits_; }

 private:
  std::vector<vpc::Key> keys_for(const std::string& program, long frame) const;
  std::shared_ptr<const LessonPlan> plan_;
  const vpc::Machine& m_;
  const std::string& running_;
  std::string step_;  // the program and frame whose keys are queued
  std::vector<vpc::Key> queue_;  // the keys still to type in this step, in order
  long waits_ = 0;
};

}  // namespace lesson
