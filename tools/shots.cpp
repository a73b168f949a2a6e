// lesson shots: the lesson played headless, every screen as PNG and text, a contact sheet.
#include "tools/shots.h"

#include <cstdio>
#include <fstream>

#include "common/protocol.h"
#include "driver/lesson_error.h"
#include "frontends/png/png.h"
#include "frontends/render.h"
#include "platform/dump.h"
#include "platform/error.h"
#include "platform/host_file.h"
#include "play/play.h"

namespace fs = std::filesystem;

namespace lesson {
namespace {

std::string html_escape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '<')
      o += "&lt;";
    else if (c == '>')
      o += "&gt;";
    else if (c == '&')
      o += "&amp;";
    else if (c == '"')
      o += "&quot;";
    else
      o += c;
  }
  return o;
}

void write_file(const fs::path& p, const std::string& content) { vpc::write_whole_file(p, content); }

std::string contact_sheet(const std::string& title, const ShotsResult& r) {
  std::string h = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + html_escape(title) +
                  " - screens</title>\n<style>body{font-family:sans-serif;background:#222;color:#ddd}"
                  "figure{display:inline-block;margin:6px;vertical-align:top}img{width:320px;height:200px;"
                  "image-rendering:pixelated;border:1px solid #555}figcaption{font-size:12px;max-width:320px}"
                  "a{color:#9cf}</style></head><body>\n<h1>" +
                  html_escape(title) + "</h1>\n<p>" + std::to_string(r.shots.size()) + " screens, " +
                  (r.complete ? "the lesson reached its end" : "the run ended early: " + html_escape(r.error)) +
                  ".</p>\n";
  for (const auto& s : r.shots) {
    h += "<figure><a href=\"" + s.name + ".png\"><img src=\"" + s.name + ".png\" alt=\"" + s.name +
         "\"></a><figcaption>" + s.name + ": " + (s.pending_pause ? "before " : "") + html_escape(s.frame) + " (" +
         html_escape(s.program) + ") <a href=\"" + s.name + ".txt\">text</a></figcaption></figure>\n";
  }
  return h + "</body></html>\n";
}

}  // namespace

ShotsResult take_shots(const fs::path& lesson_dir, const fs::path& key_script, const fs::path& out_dir,
                       const std::map<std::string, std::string>& learner) {
  auto plan = std::make_shared<const LessonPlan>(load_lesson(lesson_dir));
  const auto keys = vpc::parse_key_script(read_text_file(key_script), key_script.string());
  // The shots would land among the lesson's own files, and a shot-001.txt
  // of the lesson's would be replaced.
  vpc::refuse_clobbering({{out_dir, "the shots folder"}}, {{lesson_dir, "the lesson folder"}});
  fs::create_directories(out_dir);
  ShotsResult result;
  std::string last_dump;
  std::string running;
  vpc::Machine m;
  auto on_wait = [&](const vpc::Machine& machine) {
    std::string dump = vpc::dump_screen(machine.screen);
    if (dump == last_dump) return;
    last_dump = dump;
    char name[32];
    std::snprintf(name, sizeof name, "shot-%03zu", result.shots.size() + 1);
    Shot s;
    s.name = name;
    s.program = running;
    const long f = driver_frame(machine.block);
    s.frame = f < 0 ? "sign-in" : plan->script.frames.at(static_cast<size_t>(f)).name(static_cast<size_t>(f));
    // A pause still pending: the screen is the one the frame before left.
    s.pending_pause = running != kDriverProgram && pause_pending(machine.block);
    write_file(out_dir / (s.name + ".txt"), dump);
    vpc::write_png(vpc::render_screen(machine.screen), out_dir / (s.name + ".png"));
    result.shots.push_back(s);
  };
  try {
    play_headless(plan, keys, m, DriverOptions{learner}, on_wait, &running);
    result.complete = true;
  } catch (const vpc::PlatformError& e) {
    result.error = running + ": " + e.what();
  } catch (const vpc::KeysExhausted& e) {
    result.error = std::string(e.what()) + " (in " + running + ")";
  } catch (const LessonError& e) {
    result.error = e.what();
  }
  write_file(out_dir / "index.html",
             contact_sheet(plan->script.title.empty() ? lesson_dir.filename().string() : plan->script.title, result));
  return result;
}

}  // namespace lesson
