// Reading the command line.
#include "run/arguments.h"

#include <string_view>

#include "platform/platform.h"

namespace linemend {

namespace {

constexpr std::string_view output_equals = "--output=";

// Whether `argument` is spelt as one of the options that stand before the
// files.
bool is_option_spelling(std::string_view argument) {
  return argument == "--check" || argument == "-o" || argument == "--output" ||
         argument.starts_with(output_equals);
}

// What the command line asks for, with no file yet known to be the run's.
Arguments read_request(const std::vector<std::string>& arguments) {
  Arguments parsed;
  if (arguments.size() == 2) {
    const std::string& only = arguments[1];
    if (only == "--help" || only == "-h" || is_system_help_option(only)) {
      parsed.request = Request::help;
      return parsed;
    }
    if (only == "--version") {
      parsed.request = Request::version;
      return parsed;
    }
  }
  auto wrong = [&parsed](std::string why) {
    parsed.usage_error = std::move(why);
    return parsed;
  };
  bool check = false, output = false, marker = false;
  std::size_t at = 1;
  for (; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (argument == "--") {
      marker = true;
      ++at;
      break;
    }
    if (!is_option_spelling(argument)) break;
    if (argument == "--check") {
      if (check) return wrong("option '--check' is given twice");
      check = true;
      continue;
    }
    if (output) return wrong("option '-o' is given twice");
    output = true;
    if (argument.starts_with(output_equals)) {
      parsed.output = argument.substr(output_equals.size());
    } else {
      parsed.output = at + 1 < arguments.size() ? arguments[++at] : std::string();  // always the next one
    }
    if (parsed.output.empty()) return wrong("option '-o' needs a file name");
  }
  std::vector<std::string> files;
  for (; at < arguments.size(); ++at) {
    // Without "--", an option spelt among or after the files was meant as one.
    if (!marker && is_option_spelling(arguments[at])) return wrong("options go before the two files");
    if (files.size() < 2) {
      files.push_back(arguments[at]);
    } else {
      parsed.ignored = true;
    }
  }
  if (check && output) return wrong("--check and --output cannot be used together");
  if (files.size() < 2) return Arguments();  // the Syntax line alone
  parsed.original = files[0];
  parsed.translation = files[1];
  parsed.request = check ? Request::check : Request::pair;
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
