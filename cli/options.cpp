// The option parser of the commands: CLI11 with the house's messages.
#include "cli/options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>

#include "cli/exit_status.h"
#include "common/protocol.h"
#include "platform/cp437.h"

namespace lesson {
namespace {

// A value option given last, without its value: CLI11 names the option
// first in its message ("--keys: 1 required FILE missing").
std::string option_in(const std::string& message) {
  // For "--keys: 1 required FILE missing" this returns "--keys". A message that does not begin
  // with a hyphen, or has no colon, gives an empty string, which parse takes to mean that no
  // option is named.
  const size_t colon = message.find(':');
  if (message.rfind("-", 0) == 0 && colon != std::string::npos) return message.substr(0, colon);
  return {};
}

// Must run before any option is added, because CLI11 copies the option defaults into an option at
// the moment it is created. The constructor and add_subcommand both call it before they hand out
// the app.
void set_up(CLI::App& app) {
  app.set_help_flag("-h,--help", "Print this help and exit");
  // Extras are left in place, so that they are reported in our own words.
  app.allow_extras();
  // An option given twice takes its last value, as a command line is read.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.get_formatter()->column_width(32);
}

}  // namespace

// synopsis_ is keyed by the address of the app, so a usage error finds its line through the very
// object that failed.
Command::Command(const std::string& name, const std::string& description, const std::string& synopsis)
    : app_(description, name) {
  set_up(app_);
  app_.set_version_flag("--version", name + " " + LPC_VERSION, "Print the version and exit");
  synopsis_[&app_] = synopsis;
}

// The returned app belongs to app_. It gets --help from set_up but no --version, which only the
// command itself has.
CLI::App& Command::add_subcommand(const std::string& name, const std::string& description,
                                  const std::string& synopsis) {
  CLI::App* sub = app_.add_subcommand(name, description);
  set_up(*sub);
  sub->footer("");  // the command's footer is about the command as a whole
  synopsis_[sub] = synopsis;
  return *sub;
}

// Called without arguments, get_subcommands gives the subcommands that were parsed, not all that
// exist. Before a parse, or when none was given, the result is therefore the command itself.
const CLI::App& Command::chosen() const {
  const CLI::App* app = &app_;
  while (!app->get_subcommands().empty()) app = app->get_subcommands().front();
  return *app;
}

std::string Command::full_name(const CLI::App& app) const {
  return &app == &app_ ? app_.get_name() : app_.get_name() + " " + app.get_name();
}

// at() throws for an app without a synopsis, so subcommands have to be added through
// add_subcommand and not directly on app().
int Command::usage_error(const CLI::App& app, const std::string& what) const {
  std::fprintf(stderr, "%s: %s\nusage: %s\n", full_name(app).c_str(), what.c_str(), synopsis_.at(&app).c_str());
  return kExitUsage;
}

// Walks from the command down to the chosen subcommand, so an extra argument of the outer level is
// reported first and under that level's name.
int Command::unknown_arguments() const {
  for (const CLI::App* app = &app_;; app = app->get_subcommands().front()) {
    const std::vector<std::string> extra = app->remaining();
    if (!extra.empty()) {
      const std::string& a = extra.front();
      // A leading hyphen decides the wording: "--colour" is an unknown option, "b" an unexpected
      // argument.
      return usage_error(*app, (a.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + a);
    }
    if (app->get_subcommands().empty()) return -1;
  }
}

int Command::parse(const std::vector<std::string>& args, const std::function<void()>& validate) {
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    // Help and version arrive as exceptions derived from ParseError, so their handlers must stand
    // before the general one; exit prints the text and returns 0.
    app_.parse(reversed);
  } catch (const CLI::CallForHelp& e) {
    return app_.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app_.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app_.exit(e);
  } catch (const CLI::ParseError& e) {
    // An unknown option says more than what its absence then left missing.
    if (const int status = unknown_arguments(); status >= 0) return status;
    std::string what = e.what();
    if (e.get_name() == "RequiredError") {
      // The first word of the message is the option's name, so "--out is required" becomes "--out
      // OUTDIR is required". A positional such as DIR keeps CLI11's wording, which already names
      // it.
      const CLI::Option* o = chosen().get_option_no_throw(what.substr(0, what.find(' ')));
      if (o && o->nonpositional() && !o->get_type_name().empty())
        what = o->get_name() + " " + o->get_type_name() + " is required";
    } else if (e.get_name() == "ArgumentMismatch" && !option_in(what).empty()) {
      what = option_in(what) + " needs a value";
    }
    return usage_error(chosen(), what);
  }
  // Extras are allowed, so a parse that succeeds may still have left some; they are reported
  // before validate looks at the combination of options.
  if (const int status = unknown_arguments(); status >= 0) return status;
  if (validate) {
    try {
      validate();
    } catch (const UsageError& e) {
      return usage_error(chosen(), e.what());
    }
  }
  return -1;
}

// expected(1) lets each occurrence take just one value, so a vector option does not swallow the
// arguments after it. take_all keeps the repeats that set_up's TakeLast would drop. CLI11 writes
// into this object's vectors, so it must stay in place until the parse is done.
LearnerOptions::LearnerOptions(CLI::App& app)
    : name_option_(app.add_option("--name", name_, "The learner's name (skips that sign-in question)")
                       ->type_name("TEXT")
                       ->expected(1)
                       ->take_all()),
      sex_option_(app.add_option("--sex", sex_, "Whether the examples say his (M) or her (F)")
                      ->type_name("M|F")
                      ->expected(1)
                      ->take_all()),
      learner_option_(app.add_option("--learner", learner_, "Any learner text: FIELD is a-f or sex")
                          ->type_name("FIELD=TEXT")
                          ->expected(1)
                          ->take_all()) {}

std::map<std::string, std::string> LearnerOptions::fields(const CLI::App& app) const {
  std::map<std::string, std::string> learner;
  size_t next_name = 0, next_sex = 0, next_learner = 0;
  // parse_order names an option once per occurrence, and each occurrence takes the next value of
  // its own vector. With --name Ann --learner a=Bea --name Cy, learner_a becomes Ann, Bea and
  // finally Cy.
  for (const CLI::Option* o : app.parse_order()) {
    std::string option, value;
    if (o == name_option_ && next_name < name_.size()) {
      option = "--name", value = name_[next_name++];
    } else if (o == sex_option_ && next_sex < sex_.size()) {
      option = "--sex", value = sex_[next_sex++];
    } else if (o == learner_option_ && next_learner < learner_.size()) {
      option = "--learner", value = learner_[next_learner++];
    } else {
      // The app's other options stand in the same order list and are passed over.
      continue;
    }
    std::string error;
    if (!learner_option(option, value, learner, &error)) throw UsageError(error);
  }
  return learner;
}

bool learner_option(const std::string& option, const std::string& value, std::map<std::string, std::string>& learner,
                    std::string* error) {
  const LearnerField* f = learner_field_by_option(option);
  std::string text = value;
  if (option == "--learner") {
    // Splits at the first "=" only, so the text may contain more of them. A missing "=" and an
    // unknown key both leave f null and share one message.
    const size_t eq = value.find('=');
    f = eq == std::string::npos ? nullptr : learner_field_by_key(value.substr(0, eq));
    if (!f) {
      *error = "--learner takes FIELD=TEXT with FIELD one of " + learner_keys() + " (found \"" + value + "\")";
      return false;
    }
    text = value.substr(eq + 1);
  } else if (!f) {
    *error = "unknown option " + option;
    return false;
  }
  const std::string field(f->field);
  // The result has one byte per character, so the limit of 36 below counts characters and not
  // UTF-8 bytes.
  auto bytes = vpc::cp437::from_utf8(text);
  if (!bytes) {
    *error = option + ": \"" + text + "\" has a character the PC cannot show";
    return false;
  }
  if (bytes->size() > 36) {
    *error = option + ": \"" + text + "\" has " + std::to_string(bytes->size()) + " characters; at most 36 characters";
    return false;
  }
  if (!f->choices.empty()) {
    // As the sign-in takes it: one of the letters, in either case.
    if (bytes->size() == 1) (*bytes)[0] = static_cast<char>(std::toupper(static_cast<unsigned char>((*bytes)[0])));
    // The length is tested first, so an empty text is refused without reading its first character.
    // A field without choices skips this block and may be empty.
    if (bytes->size() != 1 || f->choices.find((*bytes)[0]) == std::string_view::npos) {
      std::string letters;
      // Joins the choices for the message: M and F give "M or F".
      for (size_t i = 0; i < f->choices.size(); ++i) (letters += i == 0 ? "" : " or ") += f->choices[i];
      *error = option + ": \"" + text + "\" is not " + letters;
      return false;
    }
  }
  // Reached only after every check, so a refused option leaves the map as it was; a later option
  // for the same field overwrites the earlier text.
  learner[field] = *bytes;
  return true;
}

}  // namespace lesson
