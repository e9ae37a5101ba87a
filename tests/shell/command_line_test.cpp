/*
 * Checks how a command tail becomes a run: which mode it selects, which file name, title and
 * colour scheme a viewer run gets, and what text the usage and version runs print. The parsing
 * tests call ChooseMode, ParseViewerTail and NextToken directly. The later ones pass a tail to a
 * fresh ScriptedMachine, let RunProgram finish, and then read the captured DOS output, the screen,
 * the cursor and the pointer's reset count.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/scripted/scripted_machine.h"
#include "shell/program.h"

namespace drk {
namespace {

// Expected as the last character of a title that was cut. The row with 100 x's yields 77 of them
// plus this mark, 78 characters in all, while a title of exactly 78 stays whole.
const std::string kArrow(1, '\x1A');

// The empty defaults let usage and version rows name just a tail and a mode.
struct TailCase {
  std::string tail;
  RunMode mode;
  std::string fileName = {};  // viewer runs only
  std::string title = {};
  std::string scheme = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TailCase. The quotes make trailing blanks visible, and they matter: "/X/V" is a version run but
// "/X/V " opens the viewer.
void PrintTo(const TailCase& c, std::ostream* os) {
  *os << '"' << c.tail << '"';
}

class TailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(TailTest, ModeFieldsTitleAndScheme) {
  const TailCase& c = GetParam();
  EXPECT_EQ(ChooseMode(c.tail), c.mode);
  if (c.mode != RunMode::kViewer) return;
  const ViewerArguments args = ParseViewerTail(c.tail);
  EXPECT_EQ(args.fileName, c.fileName);
  EXPECT_EQ(args.title, c.title);
  // The rows expect MONO where a slash is directly followed by those letters in either case, even
  // at the head of a longer name as in "/MONOLOG.TXT". A blank after the slash, as in "/ mono",
  // leaves COLOR.
  EXPECT_EQ(args.colorScheme, c.scheme);
}

// One case a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Tails, TailTest,
    ::testing::Values(
        TailCase{"", RunMode::kUsage},
        TailCase{"A.TXT", RunMode::kUsage},
        TailCase{"/HELP", RunMode::kUsage},
        TailCase{"/hElP", RunMode::kUsage},
        TailCase{"/FILE.TXT/h", RunMode::kUsage},
        TailCase{"/FILE.TXT /?", RunMode::kUsage},
        TailCase{"/DIR/V", RunMode::kVersion},
        TailCase{"/X/ver", RunMode::kVersion},
        TailCase{"/X/V ", RunMode::kViewer, "X", "V ", "COLOR"},
        TailCase{"/help ", RunMode::kViewer, "help ", "Dorsik", "COLOR"},
        TailCase{"/HELP /FILE.TXT", RunMode::kViewer, "HELP ", "FILE.TXT", "COLOR"},
        TailCase{"/FILE.TXT", RunMode::kViewer, "FILE.TXT", "Dorsik", "COLOR"},
        TailCase{"/FILE.TXT /My Notes /MONO", RunMode::kViewer, "FILE.TXT ", "My Notes ",
                 "MONO"},
        TailCase{"/FILE.TXT /MONO", RunMode::kViewer, "FILE.TXT ", "Dorsik", "MONO"},
        TailCase{"/FILE.TXT /mono", RunMode::kViewer, "FILE.TXT ", "Dorsik", "MONO"},
        TailCase{"/FILE.TXT / mono", RunMode::kViewer, "FILE.TXT ", "Dorsik", "COLOR"},
        TailCase{"/MONOLOG.TXT", RunMode::kViewer, "MONOLOG.TXT", "Dorsik", "MONO"},
        TailCase{"/FILE.TXT/T", RunMode::kViewer, "FILE.TXT", "T", "COLOR"},
        TailCase{"/A", RunMode::kViewer, "A", "Dorsik", "COLOR"},
        TailCase{"/FILE.TXT/ ", RunMode::kViewer, "FILE.TXT", " ", "COLOR"},
        TailCase{"/", RunMode::kViewer, "", "Dorsik", "COLOR"},
        TailCase{"/A/B/C/D/E/F/G", RunMode::kViewer, "A", "B", "COLOR"},
        TailCase{"/A/" + std::string(100, 'x'), RunMode::kViewer, "A",
                 std::string(77, 'x') + kArrow, "COLOR"},
        TailCase{"/A/" + std::string(78, 'y'), RunMode::kViewer, "A", std::string(78, 'y'),
                 "COLOR"},
        // A file field of "-" alone is standard input; a title and MONO work as for a file.
        TailCase{"/-", RunMode::kViewer, kStandardInputName, "Dorsik", "COLOR"},
        TailCase{"/- /Build log", RunMode::kViewer, kStandardInputName, "Build log", "COLOR"},
        TailCase{"/- /MONO", RunMode::kViewer, kStandardInputName, "Dorsik", "MONO"},
        TailCase{"/-x", RunMode::kViewer, "-x", "Dorsik", "COLOR"},
        TailCase{"/ -", RunMode::kViewer, " -", "Dorsik", "COLOR"}));
// clang-format on

TEST(ChooseMode, AnEmptyTailViewsStandardInputOnlyWhenThereIsInputToView) {
  EXPECT_EQ(ChooseMode("", false), RunMode::kUsage);
  EXPECT_EQ(ChooseMode("", true), RunMode::kViewer);
  // An empty tail names standard input just as "/-" does, whereas a lone "/" gives an empty file
  // name.
  EXPECT_EQ(ParseViewerTail("").fileName, kStandardInputName);
  EXPECT_EQ(ParseViewerTail("").title, "Dorsik");
  // Any other tail means what it means at the console.
  EXPECT_EQ(ChooseMode("A.TXT", true), RunMode::kUsage);
  EXPECT_EQ(ChooseMode("/X/V", true), RunMode::kVersion);
}

// The position is 1-based and is both read and updated: it ends one past the delimiter that closed
// the token. Here the first token fills columns 1 and 2, the slash is column 3, so the next call
// starts at 4.
TEST(NextToken, LeadingBlanksBelongToTheTokenAndHideDelimiters) {
  int16_t position = 1;
  EXPECT_EQ(NextToken(position, " \t/x/y", "/"), " \t");
  EXPECT_EQ(position, 4);
  EXPECT_EQ(NextToken(position, " \t/x/y", "/"), "x");
  EXPECT_EQ(position, 6);
  EXPECT_EQ(NextToken(position, " \t/x/y", "/"), "y");
  EXPECT_EQ(position, 7);

  position = -5;  // a start below 1 counts as 1
  EXPECT_EQ(NextToken(position, "ab/c", "/"), "ab");
  EXPECT_EQ(position, 4);

  position = 3;
  EXPECT_EQ(NextToken(position, "ab/c", ""), "/c");  // no delimiters: to the end
  // A token that runs to the end of the text leaves the position at length + 1, here 4 + 1.
  EXPECT_EQ(position, 5);

  position = 9;  // beyond the end: empty, position unchanged
  EXPECT_EQ(NextToken(position, "ab", "/"), "");
  EXPECT_EQ(position, 9);

  // With empty text, 1 already lies beyond the end, so the position stays put here too.
  position = 1;
  EXPECT_EQ(NextToken(position, "", "/"), "");
  EXPECT_EQ(position, 1);
}

TEST(NextToken, SevenSlashesStoreSixFields) {
  // Fields 0 to 5 are stored and 6 and 7 dropped: the split must not run past its table.
  const ViewerArguments args = ParseViewerTail("///////");
  EXPECT_EQ(args.fileName, "");
  // An empty title field falls back to the default title, but a single blank, as in "/FILE.TXT/ ",
  // counts as a title.
  EXPECT_EQ(args.title, "Dorsik");
}

// Each call builds its own machine, so the output holds one run's text. A nonzero exit code is
// reported as a failure, but the output is still returned.
std::string RunAndCapture(const std::string& tail) {
  ScriptedMachine machine(tail);
  EXPECT_EQ(RunProgram(machine), 0);
  return machine.scriptedDos().output;
}

// The last line gets its CR LF too, so a list holding one empty string gives a blank line and an
// empty list gives nothing.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The part of the usage text that follows whatever head the tail calls for. Its first entry is the
// blank line that separates the two.
const std::vector<std::string> kUsageTail = {
    "",
    "The Correct Syntax Is:",
    "",
    "  DRK /FILENAME.EXT /TITLE(optional) /MONO(optional)",
    "",
    "DRK.COM Is The Non Memory Resident Version Of Dorsik, The Memory Resident",
    "File Viewing Utility. For More Information Contact:",
    "",
};

// The head is taken by value, so appending to it leaves the case table unchanged.
std::vector<std::string> Usage(std::vector<std::string> head) {
  head.insert(head.end(), kUsageTail.begin(), kUsageTail.end());
  return head;
}

TEST(UsageText, HeadLinesFollowTheTail) {
  struct Case {
    std::string tail;
    std::vector<std::string> head;
  };
  // Where the head complains about the tail, its last entry is the tail itself echoed back, which
  // for an empty tail is a blank line.
  const std::vector<Case> cases = {
      {"",
       {"DRK.COM Requires A Command Line Argument!",
        "You Must Begin Your Command Line With A Forward Slash [/]!",
        "Your Command Line Was:", ""}},
      {"A.TXT",
       {"You Must Begin Your Command Line With A Forward Slash [/]!",
        "Your Command Line Was:", "A.TXT"}},
      {"/help", {"DRK.COM"}},
      {"/?", {"DRK.COM"}},
      {"/FILE.TXT/h", {}},
  };
  for (const Case& c : cases) {
    const std::string out = RunAndCapture(c.tail);
    const std::string expected = Lines(Usage(c.head));
    // The comparison covers the opening lines, and the text between them and the notice line is
    // not spelled out here.
    ASSERT_GE(out.size(), expected.size()) << c.tail;
    EXPECT_EQ(out.substr(0, expected.size()), expected) << "tail: " << c.tail;
    // Twenty-five lines at most, each ended by CR LF, the notice line last.
    EXPECT_TRUE(out.ends_with(std::string(kNoticeLine) + "\r\n"));
    // The program run must add nothing of its own around what UsageText returns.
    EXPECT_EQ(Lines(UsageText(c.tail)), out);
  }
  // The full text for a bare help switch: line 1 and lines 6 to 25.
  EXPECT_EQ(UsageText("/HELP").size(), 21u);
}

TEST(UsageText, ProgramEntryStripsLeadingBlanksOnly) {
  // DOS passes the blank after the program name; trailing blanks stay in the tail.
  const std::string out = RunAndCapture(" \t A.TXT  ");
  // The CR LF in the searched string follows the two blanks directly, so trimming them would fail
  // the test.
  EXPECT_NE(out.find("Your Command Line Was:\r\nA.TXT  \r\n"), std::string::npos);
}

TEST(VersionText, FourLines) {
  EXPECT_EQ(RunAndCapture("/X/V"),
            "\r\nDRK.COM - Version 1.2 - 02/19/93\r\n\r\n" + std::string(kNoticeLine) + "\r\n");
  EXPECT_EQ(RunAndCapture("/X/VER"), RunAndCapture("/x/v"));
}

// Standard input redirected with nothing to view it on: the usage text, as at the console.
TEST(ProgramEntry, AnEmptyTailWithStandardOutputRedirectedWritesTheUsageText) {
  ScriptedMachine machine("");
  // Redirected input alone is not enough for a viewer run. With output redirected as well, the
  // empty tail must end in the usage text.
  machine.scriptedDos().consoleInput = false;
  machine.scriptedDos().consoleOutput = false;
  EXPECT_EQ(RunProgram(machine), 0);
  EXPECT_EQ(machine.scriptedDos().output, Lines(UsageText("")));
  EXPECT_EQ(machine.pointer().resets, 0);
}

TEST(ProgramEntry, UsageAndVersionRunsLeaveTheScreenAloneAndShowTheCursor) {
  ScriptedMachine machine("/?");
  // A known character and attribute fill the screen beforehand, so that a clear or repaint would
  // show up in the two opposite corners sampled below.
  machine.screen().Fill('#', 0x1E);
  machine.screen().cursorStart = 0x20 | 6;  // hidden
  EXPECT_EQ(RunProgram(machine), 0);
  EXPECT_EQ(machine.screen().Char(1, 1), '#');
  EXPECT_EQ(machine.screen().Attr(25, 80), 0x1E);
  EXPECT_EQ(machine.screen().cursorStart, 6);
  EXPECT_EQ(machine.pointer().resets, 0);
}

}  // namespace
}  // namespace drk
