/*
 * Checks how the program's arguments are split into launch options and the command line that is
 * passed on. Each test feeds an argument list through parse(), which returns the outcome, the
 * filled options and the error text together. The cases cover both ways of writing a value, the
 * precedence of help, the exact wording of errors at the edges of each range, and the words the
 * usage text must contain.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/launch_options.h"

namespace {

struct Parsed {
  LaunchParse result;
  LaunchOptions options;
  std::string error;
};

Parsed parse(std::vector<const char*> args) {
  // The parser expects argv as main receives it, with the program name first. The list is taken by
  // value, so the insertion leaves the caller's cases alone.
  args.insert(args.begin(), "kovjets");
  Parsed p;
  p.result = parseLaunchOptions(static_cast<int>(args.size()), args.data(), &p.options, &p.error);
  return p;
}

TEST(LaunchOptionsTest, BothValueFormsAndTheSwitchesLeftForTheProgram) {
  // The same options once with separate values and once with an equals sign; both must give
  // identical results.
  for (const auto& args : {std::vector<const char*>{"--root", "w", "--frames", "30", "--capture", "f.bmp", "--headless"},
                           std::vector<const char*>{"--root=w", "--frames=30", "--capture=f.bmp", "--headless"}}) {
    const Parsed p = parse(args);
    ASSERT_EQ(p.result, LaunchParse::Run) << p.error;
    EXPECT_EQ(p.options.root, "w");
    EXPECT_EQ(p.options.frames, 30);
    EXPECT_EQ(p.options.capture, "f.bmp");
    EXPECT_TRUE(p.options.headless);
    // Options the launcher understands are used up and do not reach the program's own command
    // line.
    EXPECT_EQ(p.options.commandLine, "");
  }
  const Parsed p = parse({"/J", "--headless", "TCP", "10.0.0.2", "/NGoose"});
  ASSERT_EQ(p.result, LaunchParse::Run);
  // What remains is joined with single spaces in its original order, although --headless stood in
  // the middle.
  EXPECT_EQ(p.options.commandLine, "/J TCP 10.0.0.2 /NGoose");
  // Without --frames the count is -1, which a given value cannot be, since negative numbers are
  // refused.
  EXPECT_EQ(parse({}).options.frames, -1);
  // An input script makes the run headless.
  const Parsed replay = parse({"--seed", "4294967295", "--step-ms=20", "/G1"});
  // The highest seed allowed, 2^32 - 1; it does not fit a signed 32-bit integer.
  EXPECT_EQ(replay.options.seed, 4294967295L);
  EXPECT_EQ(replay.options.stepMs, 20);
  EXPECT_EQ(replay.options.commandLine, "/G1");
  const Parsed scripted = parse({"--input=keys.txt"});
  EXPECT_EQ(scripted.options.inputScript, "keys.txt");
  EXPECT_TRUE(scripted.options.headless);
}

TEST(LaunchOptionsTest, HelpWinsAndEveryMistakeIsNamed) {
  EXPECT_EQ(parse({"-h"}).result, LaunchParse::Help);
  // The unknown option after --help does not turn the result into an error.
  EXPECT_EQ(parse({"/G12", "--help", "--bogus"}).result, LaunchParse::Help);
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  // The numbers sit just outside their ranges: 4294967296 is one past the last seed, and 0 and
  // 1001 enclose 1 to 1000. The twenty-digit values overflow 64 bits and must be refused, not
  // wrapped. An empty value, as in --root=, counts as missing, and an unknown option is named
  // without its value.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--root"}, "--root needs a value"},
      {{"--root="}, "--root needs a value"},
      {{"--frames", "ten"}, "--frames needs a whole number of frames, not 'ten'"},
      {{"--frames=-3"}, "--frames needs a whole number of frames, not '-3'"},
      {{"--frames=99999999999999999999"}, "--frames needs a whole number of frames, not '99999999999999999999'"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--input"}, "--input needs a value"},
      {{"--seed"}, "--seed needs a value"},
      {{"--seed=-1"}, "--seed needs a whole number from 0 to 4294967295, not '-1'"},
      {{"--seed=4294967296"}, "--seed needs a whole number from 0 to 4294967295, not '4294967296'"},
      {{"--seed=99999999999999999999"}, "--seed needs a whole number from 0 to 4294967295, not '99999999999999999999'"},
      {{"--step-ms=0"}, "--step-ms needs a whole number of milliseconds from 1 to 1000, not '0'"},
      {{"--step-ms", "1001"}, "--step-ms needs a whole number of milliseconds from 1 to 1000, not '1001'"},
      {{"--step-ms=fast"}, "--step-ms needs a whole number of milliseconds from 1 to 1000, not 'fast'"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.result, LaunchParse::Error) << c.error;
    EXPECT_EQ(p.error, c.error);
  }
}

TEST(LaunchOptionsTest, UsageNamesEveryOptionSwitchAndExitCode) {
  const std::string usage = launchUsage();
  // A plain substring search, so wording and layout may change freely as long as these pieces stay
  // in the text.
  for (const char* word :
       {"--root", "--headless", "--frames", "--capture", "--input", "--seed", "--step-ms", "--help", "-h", "/H TCP",
        "/J TCP", "/G", "exit codes", "255", "Ctrl+C", "--capture could not write its file", "input script"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
}

}  // namespace
