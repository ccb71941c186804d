// Reading the command line.
#include "run/arguments.h"

#include <string_view>

#include "platform/platform.h"

namespace linemend {

namespace {

constexpr std::string_view output_equals = "--output=";

// Whether `argument` asks for help: --help, -h, or the system's own way.
bool is_help_option(std::string_view argument) {
  return argument == "--help" || argument == "-h" || is_system_help_option(argument);
}

// Whether `argument` is spelt as one of the tool's options.
bool is_option_spelling(std::string_view argument) {
  return argument == "--check" || argument == "--mend" || argument == "-o" || argument == "--output" ||
         argument.starts_with(output_equals) || is_help_option(argument) || argument == "--version";
}

// Whether `argument` looks like a long option that the tool does not have.
bool is_unknown_long_option(std::string_view argument) {
  return argument.starts_with("--") && argument != "--" && !is_option_spelling(argument);
}

// What the command line asks for, with no file yet known to be the run's.
Arguments read_request(const std::vector<std::string>& arguments) {
  Arguments parsed;
  auto wrong = [&parsed](std::string why) {
    parsed = Arguments();
    parsed.usage_error = std::move(why);
    return parsed;
  };
  // The options as the user spelt them, for the messages; empty when not given.
  std::string check, mend, output;
  bool marker = false;
  std::size_t at = 1;
  for (; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (argument == "--") {
      marker = true;
      ++at;
      break;
    }
    if (is_unknown_long_option(argument)) return wrong("unrecognized option '" + argument + "'");
    if (!is_option_spelling(argument)) break;
    if (is_help_option(argument)) {
      parsed.request = Request::help;
      return parsed;
    }
    if (argument == "--version") {
      parsed.request = Request::version;
      return parsed;
    }
    if (argument == "--check") {
      if (!check.empty()) return wrong("option '--check' is given twice");
      check = argument;
      continue;
    }
    if (argument == "--mend") {
      if (!mend.empty()) return wrong("option '--mend' is given twice");
      mend = argument;
      continue;
    }
    std::string spelt = argument.starts_with(output_equals) ? std::string("--output") : argument;
    if (!output.empty()) return wrong("option '" + spelt + "' is given twice");
    output = spelt;
    if (argument.starts_with(output_equals)) {
      parsed.output = argument.substr(output_equals.size());
    } else {
      parsed.output = at + 1 < arguments.size() ? arguments[++at] : std::string();  // always the next one
    }
    if (parsed.output.empty()) return wrong("option '" + spelt + "' needs a file name");
  }
  std::vector<std::string> files;
  for (; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    // Before "--", an argument spelt as a long option is one, wherever it
    // stands; among or after the files, an option was meant as one (after
    // the files of "--" too).
    if (!marker && is_unknown_long_option(argument)) return wrong("unrecognized option '" + argument + "'");
    bool among_files = !marker || files.size() >= 2;
    if (among_files && is_option_spelling(argument)) return wrong("options go before the two files");
    if (files.size() < 2) {
      files.push_back(argument);
    } else {
      parsed.ignored = true;
    }
  }
  if (!check.empty() && !output.empty()) return wrong(check + " and " + output + " cannot be used together");
  if (!check.empty() && !mend.empty()) return wrong(check + " and " + mend + " cannot be used together");
  if (files.size() < 2) {
    if (check.empty() && mend.empty() && output.empty() && !marker) return Arguments();  // the Syntax line alone
    return wrong("two files are needed after the options");
  }
  parsed.original = files[0];
  parsed.translation = files[1];
  parsed.request = !check.empty() ? Request::check : Request::pair;
  parsed.mend = !mend.empty();
  return parsed;
}

}  // namespace

Arguments parse_arguments(const std::vector<std::string>& arguments) {
  Arguments parsed = read_request(arguments);
  if (parsed.request == Request::pair || parsed.request == Request::check) {
    parsed.run_files = {parsed.original, parsed.translation};
    if (parsed.request == Request::pair) parsed.run_files.push_back(parsed.output);
  } else {
    parsed.run_files.assign(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    parsed.run_files.push_back(fixed_file_name);
  }
  return parsed;
}

}  // namespace linemend
