/*
 * Turns argv into a LaunchOptions value and supplies the usage text. One pass over the arguments
 * splits them two ways: known double-dash options set their own fields, while words without a
 * leading dash are joined into commandLine. The pass stops at the first help request or error, and
 * fields written before that point stay written, so the options are complete only after Run.
 * Numbers go through one strict parser before their range is checked.
 */
#include "shell/launch_options.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// Writes *out only on success, so a failed call leaves the caller's number as it was. The
// first-character test is needed because strtol takes a sign itself; "-5" and "+5" are both
// refused here.
bool parseCount(const std::string& text, long* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // strtol reports overflow through errno, which is why errno is cleared just before the call. The
  // end pointer catches text without digits and trailing characters: "12x" stops at 'x' and fails.
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < 0) return false;
  *out = value;
  return true;
}

}  // namespace

LaunchParse parseLaunchOptions(int argc, const char* const* argv, LaunchOptions* options, std::string* error) {
  auto fail = [&](const std::string& what) {
    *error = what;
    return LaunchParse::Error;
  };
  for (int i = 1; i < argc; ++i) {
    // A null entry counts as an empty word, which adds at most a separating blank to commandLine.
    const std::string arg = argv[i] ? argv[i] : "";
    if (arg == "-h" || arg == "--help") return LaunchParse::Help;
    if (arg.empty() || arg[0] != '-') {
      if (!options->commandLine.empty()) options->commandLine += ' ';
      options->commandLine += arg;
      continue;
    }
    if (arg.rfind("--", 0) != 0) return fail("unknown option " + arg);
    std::string name = arg, value;
    const std::size_t eq = arg.find('=');
    const bool inlineValue = eq != std::string::npos;
    if (inlineValue) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    // Fills value from the text after '=' or from the next argument, stepping i over the one it
    // took. That argument is taken whatever it looks like: "--root --headless" sets root to
    // "--headless". An inline value may be empty, so the callers test for that.
    auto takeValue = [&]() {
      if (inlineValue) return true;
      if (i + 1 >= argc || !argv[i + 1]) return false;
      value = argv[++i];
      return true;
    };
    if (name == "--headless") {
      if (inlineValue) return fail("--headless takes no value");
      options->headless = true;
    } else if (name == "--seed" || name == "--step-ms") {
      if (!takeValue() || value.empty()) return fail(name + " needs a value");
      const bool seed = name == "--seed";
      const long lowest = seed ? 0 : 1;
      const long highest = seed ? 0xFFFFFFFFL : 1000;
      long number = 0;
      if (!parseCount(value, &number) || number < lowest || number > highest)
        return fail(name + " needs a whole number" + (seed ? "" : " of milliseconds") + " from " +
                    std::to_string(lowest) + " to " + std::to_string(highest) + ", not '" + value + "'");
      (seed ? options->seed : options->stepMs) = number;
    } else if (name == "--root" || name == "--capture" || name == "--frames" || name == "--input") {
      if (!takeValue()) return fail(name + " needs a value");
      if (value.empty()) return fail(name + " needs a value");
      if (name == "--root") {
        options->root = value;
      } else if (name == "--capture") {
        options->capture = value;
      } else if (name == "--input") {
        options->inputScript = value;
        // An input script implies headless wherever it stands among the options, since nothing
        // here sets headless back to false.
        options->headless = true;
      } else if (!parseCount(value, &options->frames)) {
        return fail("--frames needs a whole number of frames, not '" + value + "'");
      }
    } else {
      return fail("unknown option " + name);
    }
  }
  return LaunchParse::Run;
}

std::string launchUsage() {
  return "usage: kovjets [--root DIR] [--headless] [--frames N] [--capture FILE] [--input FILE]\n"
         "               [--seed N] [--step-ms MS] [switches]\n"
         "\n"
         "options (--opt value and --opt=value alike):\n"
         "  --root DIR      folder holding brix.ini and KOV.ibx (default: the program's folder)\n"
         "  --headless      no window and no sound (chosen by itself without a display)\n"
         "  --frames N      end through the normal shutdown after N idle passes\n"
         "  --capture FILE  write the last presented frame as a 24-bit BMP at the end\n"
         "  --input FILE    run headless, keys and joystick from this input script\n"
         "  --seed N        start every flight's random numbers from N (a replay flies the same)\n"
         "  --step-ms MS    move the clock MS milliseconds each idle pass instead of real time\n"
         "  -h, --help      show this text and end\n"
         "\n"
         "switches (any letter case):\n"
         "  /H TCP /Nname          host a TCP game as player 'name'\n"
         "  /J TCP address /Nname  join the TCP game at 'address'\n"
         "  /Gnumber               load mission 'number'\n"
         "  Any switch turns the start-up movies and the exit credits off.\n"
         "\n"
         "Ctrl+C or SIGTERM ends the program through its normal shutdown.\n"
         "Only one kovjets runs at a time for each user.\n"
         "\n"
         "exit codes: 0 normal end, 1 another kovjets is running, the world is missing or\n"
         "            --capture could not write its file, 2 bad options or an input script\n"
         "            that cannot be read, 255 the display or the terrain could not start\n";
}
