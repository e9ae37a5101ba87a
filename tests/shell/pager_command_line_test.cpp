/*
 * Checks how a pager's command line is parsed and what its help and usage-error texts look like,
 * by direct calls with no terminal. A table gives argument lists with the results expected of
 * them, and one parameterised test body runs once per entry. What a case leaves out falls back to
 * the defaults of the table's struct, so those defaults are expectations too. A separate test
 * covers the texts.
 */
#include "shell/pager_command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace drk {
namespace {

// Cases fill this aggregate by position, so a reordered or inserted field silently shifts the
// meaning of the entries below. The program name is not among the args.
struct LineCase {
  std::vector<std::string> args;
  PagerRun run = PagerRun::kView;
  // No value and an empty string are different results: "-" or no argument at all expects no
  // value, while an argument of "" expects an empty path.
  std::optional<std::string> path = {};
  // Empty both when no title option is given and when "--title=" gives an empty one.
  std::string title = {};
  bool mono = false;
  // A number too large for the type is expected to stop at the largest value, not to wrap or be an
  // error.
  int64_t startLine = 0;
  // Control characters are expected as "?": the ESC and the newline in "--\x1b[2J\n" give
  // '--?[2J?'.
  std::string error = {};
  // The later of -r and -R wins: "-rR" expects false, "-Rmr" true.
  bool raw = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase. The brackets keep argument boundaries visible: {""} prints as [], an empty list as
// nothing.
void PrintTo(const LineCase& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << '[' << a << ']';
}

class PagerLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(PagerLineTest, ReadsAsAUnixPagerReadsIt) {
  const LineCase& c = GetParam();
  const PagerCommand command = ParsePagerCommandLine(c.args);
  EXPECT_EQ(command.run, c.run);
  // Compared for every kind of run, so help and version must come with an empty error, as in
  // "--version --bogus", where the first option decides.
  EXPECT_EQ(command.error, c.error);
  // For help, version and errors the remaining fields are left open: "-mh" expects help without
  // saying whether mono was set.
  if (c.run != PagerRun::kView) return;
  EXPECT_EQ(command.path, c.path);
  EXPECT_EQ(command.title, c.title);
  EXPECT_EQ(command.mono, c.mono);
  EXPECT_EQ(command.startLine, c.startLine);
  EXPECT_EQ(command.raw, c.raw);
}

constexpr PagerRun kView = PagerRun::kView;
constexpr PagerRun kHelp = PagerRun::kHelp;
constexpr PagerRun kVersion = PagerRun::kVersion;
constexpr PagerRun kError = PagerRun::kUsageError;
constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();

// One case a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    CommandLines, PagerLineTest,
    ::testing::Values(
        LineCase{{}, kView},
        LineCase{{"README.md"}, kView, "README.md"},
        LineCase{{"/etc/os-release"}, kView, "/etc/os-release"},
        LineCase{{"My Notes/a b.txt"}, kView, "My Notes/a b.txt"},
        LineCase{{"caf\xe9\xff.txt"}, kView, "caf\xe9\xff.txt"},
        LineCase{{"-"}, kView, std::nullopt},
        LineCase{{""}, kView, ""},
        LineCase{{"-t", "Log", "f"}, kView, "f", "Log"},
        LineCase{{"-tLog", "f"}, kView, "f", "Log"},
        LineCase{{"--title=My Log", "f"}, kView, "f", "My Log"},
        LineCase{{"--title", "-m", "f"}, kView, "f", "-m"},
        LineCase{{"--title=", "f"}, kView, "f", ""},
        LineCase{{"--ti=T", "f"}, kView, "f", "T"},
        LineCase{{"-m", "f"}, kView, "f", "", true},
        LineCase{{"f", "--mono"}, kView, "f", "", true},
        LineCase{{"--m", "f"}, kView, "f", "", true},
        LineCase{{"-mt", "T", "f"}, kView, "f", "T", true},
        LineCase{{"-mtT", "f"}, kView, "f", "T", true},
        LineCase{{"-r", "f"}, kView, "f", "", false, 0, "", true},
        LineCase{{"f", "--raw"}, kView, "f", "", false, 0, "", true},
        LineCase{{"-R", "f"}, kView, "f"},
        LineCase{{"-rR"}, kView},
        LineCase{{"-Rmr"}, kView, std::nullopt, "", true, 0, "", true},
        LineCase{{"--raw=no"}, kError, {}, {}, false, 0, "option '--raw' takes no argument"},
        LineCase{{"--R"}, kError, {}, {}, false, 0, "unknown option '--R'"},
        LineCase{{"+5000", "f"}, kView, "f", "", false, 5000},
        LineCase{{"f", "+0"}, kView, "f", "", false, 0},
        LineCase{{"+99999999999999999999999", "f"}, kView, "f", "", false, kLargest},
        LineCase{{"--", "-m"}, kView, "-m"},
        LineCase{{"--", "+5"}, kView, "+5"},
        LineCase{{"--", "--"}, kView, "--"},
        LineCase{{"-m", "--", "-"}, kView, std::nullopt, "", true},
        LineCase{{"-h"}, kHelp},
        LineCase{{"--help"}, kHelp},
        LineCase{{"f", "--he"}, kHelp},
        LineCase{{"-mh"}, kHelp},
        LineCase{{"-V"}, kVersion},
        LineCase{{"--version", "--bogus"}, kVersion},
        LineCase{{"--", "-h"}, kView, "-h"},
        LineCase{{"-x"}, kError, {}, {}, false, 0, "unknown option '-x'"},
        LineCase{{"-mx"}, kError, {}, {}, false, 0, "unknown option '-x'"},
        LineCase{{"-v"}, kError, {}, {}, false, 0, "unknown option '-v'"},
        LineCase{{"--bogus=1"}, kError, {}, {}, false, 0, "unknown option '--bogus'"},
        LineCase{{"--"}, kView},
        LineCase{{"-t"}, kError, {}, {}, false, 0, "option '-t' needs an argument"},
        LineCase{{"f", "--title"}, kError, {}, {}, false, 0, "option '--title' needs an argument"},
        LineCase{{"--mono=yes"}, kError, {}, {}, false, 0, "option '--mono' takes no argument"},
        LineCase{{"+"}, kError, {}, {}, false, 0, "invalid line number '+'"},
        LineCase{{"+12x"}, kError, {}, {}, false, 0, "invalid line number '+12x'"},
        LineCase{{"a", "b"}, kError, {}, {}, false, 0, "only one FILE may be given, not also 'b'"},
        LineCase{{"a", "-"}, kError, {}, {}, false, 0, "only one FILE may be given, not also '-'"},
        LineCase{{"-\x1b]0;x\a\n"}, kError, {}, {}, false, 0, "unknown option '-?'"},
        LineCase{{"--\x1b[2J\n"}, kError, {}, {}, false, 0, "unknown option '--?[2J?'"},
        LineCase{{"-x", "--help"}, kError, {}, {}, false, 0, "unknown option '-x'"}));
// clang-format on

TEST(PagerTexts, HelpFitsTwentyFourRowsOfEightyColumnsAndErrorsPointAtIt) {
  const std::vector<std::string> help = PagerHelpText();
  EXPECT_LE(help.size(), 24u);
  // size() counts bytes, which equals columns as long as the help is plain ASCII.
  for (const std::string& line : help) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(help.front(), "Usage: dorsik [OPTION]... [FILE]");
  // The argument is the error text exactly as the "-x" case expects it from the parser; the
  // program name and the hint are added here.
  EXPECT_EQ(PagerUsageErrorLine("unknown option '-x'"),
            "dorsik: unknown option '-x'; try 'dorsik --help'");
}

}  // namespace
}  // namespace drk
