// The one option parser of the commands: CLI11, set up the same way for
// `lesson`, its subcommands and the nine program executables. Every command
// has --help and --version; bad usage is reported in the house's words
// ("NAME: unknown option --x", "NAME: --keys needs a value") with the
// command's synopsis, and ends with status 2.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lesson {

// A command and its subcommands, each with the one-line synopsis that a usage
// error shows.
class Command {
 public:
  Command(const std::string& name, const std::string& description, const std::string& synopsis);

  CLI::App& app() { return app_; }
  CLI::App& add_subcommand(const std::string& name, const std::string& description, const std::string& synopsis);

  // Parses args (without the program name), then runs validate, which throws
  // UsageError for a combination of options that cannot be. Returns -1 when
  // the command goes on; otherwise the status to exit with: 0 after --help or
  // --version (printed on stdout), 2 after bad usage (printed on stderr).
  int parse(const std::vector<std::string>& args, const std::function<void()>& validate = {});

  // The command or subcommand that the parsed arguments chose.
  const CLI::App& chosen() const;

 private:
  std::string full_name(const CLI::App& app) const;
  int usage_error(const CLI::App& app, const std::string& what) const;
  // The first argument that no command took, reported; -1 when there is none.
  int unknown_arguments() const;

  CLI::App app_;
  std::map<const CLI::App*, std::string> synopsis_;
};

// The learner options: --name TEXT, --sex M|F and --learner FIELD=TEXT, kept
// in the order they were given, so that a later one wins as it would typed.
class LearnerOptions {
 public:
  explicit LearnerOptions(CLI::App& app);
  // The learner fields the options give, or UsageError naming the bad one.
  std::map<std::string, std::string> fields(const CLI::App& app) const;

 private:
  std::vector<std::string> name_, sex_, learner_;
  CLI::Option* name_option_;
  CLI::Option* sex_option_;
  CLI::Option* learner_option_;
};

// One learner option into its field: "--name" is learner_a, "--sex"
// learner_sex, "--learner FIELD=TEXT" learner_FIELD. Returns false with
// *error when the option is not one of them or is bad.
bool learner_option(const std::string& option, const std::string& value, std::map<std::string, std::string>& learner,
                    std::string* error);

}  // namespace lesson
