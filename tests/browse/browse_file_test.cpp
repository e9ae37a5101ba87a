// BrowseFile as the shell calls it: what each action does, what comes back in Key, Action and
// the record, the move to a target offset, and what happens when the file misbehaves.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "browse/harness.h"
#include "support/temp_dir.h"

namespace drk::test {
namespace {

std::string Text(const std::string& row) {
  return row.substr(0, row.find('\0'));
}

class BrowseFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(BrowseFileTest, OpenDrawsTheFirstPageAndHandsBackTheWaitingKey) {
  EngineHarness h(dir_.Write("a.txt", NumberedLines(100)));
  h.machine.TypeAhead(-80);
  h.Open();
  EXPECT_EQ(Text(h.Row(0)), "line 1");
  EXPECT_EQ(Text(h.Row(16)), "line 17");
  EXPECT_EQ(h.state.LineNo, 1);
  EXPECT_EQ(h.action, BrowseContinue);
  EXPECT_EQ(h.key, -80);
  EXPECT_NE(h.state.FileHandle, kNoHandle);

  h.Call(BrowseContinue, h.key);  // the key handed back is acted on in the next call
  EXPECT_EQ(h.state.LineNo, 2);
  EXPECT_EQ(h.key, 0);

  EngineHarness small(dir_.Write("b.txt", NumberedLines(3)));
  small.Open();
  EXPECT_EQ(small.state.LineNo, -1);  // the first page reached the end
}

TEST_F(BrowseFileTest, ActionsAndWhatComesBack) {
  struct Case {
    const char* what;
    uint16_t action;
    int16_t key;
    uint16_t actionBack;
    bool draws;
  };
  const Case cases[] = {
      {"continue with a key of the shell", BrowseContinue, -59, BrowseContinue, false},
      {"continue with a motion key", BrowseContinue, -80, BrowseContinue, true},
      {"grey minus draws again", BrowseContinue, -74, BrowseContinue, true},
      {"keypad 5 draws again", BrowseContinue, -76, BrowseContinue, true},
      {"grey plus draws again", BrowseContinue, -78, BrowseContinue, true},
      {"redraw", BrowseRedraw, 0, BrowseContinue, true},
      {"quit does nothing", BrowseQuit, -80, BrowseContinue, false},
      {"close", BrowseClose, -80, BrowseClose, false},
      {"above close acts as close", 0x8000, 0, 0x8000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineHarness h(dir_.Write("a.txt", NumberedLines(100)));
    h.Open();
    h.machine.screen().Fill('#', 0x70);
    h.machine.LaterKey(-72);
    if (c.action != BrowseContinue) h.state.TargetOffset = 500;  // not acted on, but cleared
    h.Call(c.action, c.key);
    EXPECT_EQ(h.action, c.actionBack);
    EXPECT_EQ(h.state.TargetOffset, 0u);
    EXPECT_EQ(h.machine.screen().Char(4, 2) != '#', c.draws);
    const bool keyStep = c.action <= BrowseContinue;
    EXPECT_EQ(h.key, keyStep ? -72 : c.key);
    EXPECT_EQ(h.state.LineNo, c.key == -80 && keyStep ? 2 : 1);
  }
}

TEST_F(BrowseFileTest, EscClosesTheFileOnceAndLeavesTheKey) {
  const std::string other = dir_.Write("other.txt", "other");
  EngineHarness h(dir_.Write("a.txt", NumberedLines(100)));
  h.machine.TypeAhead(-80);
  h.Call(BrowseOpen, kKeyEsc);
  EXPECT_EQ(Text(h.Row(0)), "line 1");
  EXPECT_EQ(h.action, BrowseQuit);
  EXPECT_EQ(h.key, kKeyEsc);
  EXPECT_TRUE(h.machine.keyboard().KeyWaiting());  // not looked at

  // The closed handle's number stays in the record, and DOS may give it out again: the last
  // call with BrowseClose must not close what is now someone else's file.
  const DosReply reopened = h.machine.dos().Open(other.c_str(), kOpenReadOnly);
  ASSERT_FALSE(reopened.carry);
  EXPECT_EQ(h.state.FileHandle, reopened.ax);
  h.Close();
  uint8_t byte = 0;
  EXPECT_FALSE(h.machine.dos().Read(reopened.ax, &byte, 1).carry);
  EXPECT_EQ(byte, 'o');
}

TEST_F(BrowseFileTest, ModalActsOnKeysUntilEsc) {
  EngineHarness h(dir_.Write("a.txt", NumberedLines(100)));
  h.machine.LaterKey(-81);
  h.machine.LaterKey(-80);
  h.machine.LaterKey(27);
  h.Call(BrowseModal);
  EXPECT_EQ(h.action, BrowseQuit);
  EXPECT_EQ(h.state.LineNo, 19);
  EXPECT_EQ(Text(h.Row(0)), "line 19");
}

TEST_F(BrowseFileTest, FilesThatCannotBeShownLeaveKeyAndActionAlone) {
  EngineHarness missing((dir_.path() / "missing.txt").string());
  EngineHarness directory(dir_.path().string());
  EngineHarness refused(dir_.Write("a.txt", NumberedLines(10)));
  refused.machine.scriptedDos().RefuseNextOpen(32);
  for (EngineHarness* h : {&missing, &directory, &refused}) {
    h->machine.screen().Fill('#', 0x70);
    h->machine.TypeAhead(-80);
    h->state.ColOffset = 7;
    h->Call(BrowseOpen, -81);
    EXPECT_EQ(h->action, BrowseOpen);
    EXPECT_EQ(h->key, -81);
    EXPECT_EQ(h->machine.screen().Char(4, 2), '#');
    EXPECT_EQ(h->state.FileHandle, kNoHandle);
    EXPECT_EQ(h->state.ColOffset, 0);
    EXPECT_EQ(h->state.LineNo, 1);
    EXPECT_EQ(h->state.UpperHalfPos, kNothingLoaded);
    h->Close();  // no handle: nothing to close
  }
  EXPECT_EQ(missing.files.DosErrorFlag(), 0);  // a missing file records nothing
  EXPECT_EQ(refused.files.DosErrorText(refused.files.DosErrorCode()), "Sharing conflict");
}

TEST_F(BrowseFileTest, TargetOffsets) {
  const std::string file = NumberedLines(100);  // "line N\r\n": line 10 starts at 0-based 72
  struct Case {
    const char* what;
    int startLine;  // Down presses before the target
    uint64_t target;
    int32_t lineNo;
  };
  const Case cases[] = {
      {"first byte", 30, 1, 1},
      {"inside line 10", 0, 75, 10},
      {"first byte of line 10", 0, 73, 10},
      {"the LF of line 9 gives line 10", 0, 72, 10},
      {"the CR of line 9", 0, 71, 9},
      {"upwards to line 10", 50, 75, 10},
      {"beyond the end: the last line", 0, 100000, -100},
      {"zero leaves the window", 20, 0, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineHarness h(dir_.Write("a.txt", file));
    h.Open();
    for (int i = 0; i < c.startLine; ++i) h.Press(kKeyDown);
    h.GoTo(c.target);
    EXPECT_EQ(h.state.LineNo, c.lineNo);
    EXPECT_EQ(h.state.TargetOffset, 0u);
  }

  // After End, a target after the top line's start does not move the window.
  EngineHarness h(dir_.Write("a.txt", file));
  h.Open();
  h.Press(kKeyEnd);
  const int32_t end = h.state.LineNo;
  h.GoTo(file.size() - 3);
  EXPECT_EQ(h.state.LineNo, end);
}

TEST_F(BrowseFileTest, HomeAtTheTopReadsNothing) {
  EngineHarness h(dir_.Write("a.txt", NumberedLines(100)));
  h.Open();
  h.Press(kKeyRight);
  h.machine.scriptedDos().ShortenNextRead(0);  // any read now would end the data
  h.Press(kKeyHome);
  EXPECT_EQ(h.state.ColOffset, 0);
  EXPECT_EQ(h.state.LineNo, 1);
  EXPECT_EQ(Text(h.Row(16)), "line 17");
}

TEST_F(BrowseFileTest, ScrollStaysWithinTheField) {
  EngineHarness h(dir_.Write("a.txt", NumberedLines(3)));
  h.Open();
  h.Press(kKeyLeft);
  EXPECT_EQ(h.state.ColOffset, 0);
  h.state.ColOffset = INT16_MAX;
  h.Call(BrowseRedraw, kKeyRight);
  EXPECT_EQ(h.state.ColOffset, INT16_MAX);
  h.Press(kKeyLeft);
  EXPECT_EQ(h.state.ColOffset, INT16_MAX - 1);
}

// Read failures count as the end of the data and are recorded nowhere.
TEST_F(BrowseFileTest, AFailedReadEndsTheData) {
  EngineHarness h(dir_.Write("a.txt", NumberedLines(5000)));
  h.Open();
  h.machine.scriptedDos().FailNext(DosService::Read, 11);
  h.Press(kKeyEnd);  // the first slide's read fails: the end is there
  EXPECT_LT(h.state.LineNo, 0);
  EXPECT_LT(h.TopFilePosition(), 32768u + 16384u);
  EXPECT_EQ(h.Row(16), std::string(78, '\0'));  // nothing after the end, though it reads again
  EXPECT_EQ(h.files.DosErrorFlag(), 0);
  h.Press(kKeyHome);
  EXPECT_EQ(Text(h.Row(0)), "line 1");
}

// What standard input sends is kept in a file that grows while it is viewed: a key that moves
// forwards shows what has arrived by then, with the buffer at the file's start and slid on.
TEST_F(BrowseFileTest, AGrowingFileShowsWhatHasArrivedAtTheNextForwardKey) {
  const std::string path = dir_.Write("a.txt", NumberedLines(3));
  auto grow = [&](int from, int to) {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    for (int i = from; i <= to; ++i) out << "line " << i << "\r\n";
  };
  EngineHarness h(path);
  h.Open();
  EXPECT_EQ(h.state.LineNo, -1);  // three lines: the end is in the window

  grow(4, 43);
  h.Press(kKeyDown);
  EXPECT_EQ(h.state.LineNo, 2);
  EXPECT_EQ(Text(h.Row(16)), "line 18");
  h.Press(kKeyEnd);
  EXPECT_EQ(h.state.LineNo, -28);
  EXPECT_EQ(Text(h.Row(15)), "line 43");

  grow(44, 5000);  // beyond the first buffer: the end is found by sliding on
  h.Press(kKeyEnd);
  EXPECT_EQ(h.state.LineNo, -4985);
  EXPECT_EQ(Text(h.Row(15)), "line 5000");
  grow(5001, 5002);
  h.Press(kKeyPgDn);
  EXPECT_EQ(Text(h.Row(15)), "line 5002");

  h.Press(kKeyEnd);  // nothing more came: the window stays
  EXPECT_EQ(h.state.LineNo, -4987);
  EXPECT_EQ(Text(h.Row(15)), "line 5002");
}

// A pipe's first bytes may come before its first line end, or not at all before the open:
// the lines that come later are told apart as the same text read from a file would be.
TEST_F(BrowseFileTest, AGrowingFileTellsItsLineEndsOnceTheyArrive) {
  for (const char* first : {"", "one"}) {
    SCOPED_TRACE(std::string("first bytes: ") + first);
    const std::string path = dir_.Write("a.txt", first);
    EngineHarness h(path);
    h.Open();
    {
      std::ofstream out(path, std::ios::app | std::ios::binary);
      out << "\ntwo\nthree\n";
    }
    h.Press(kKeyDown);
    EXPECT_EQ(Text(h.Row(0)), "two");
    EXPECT_EQ(Text(h.Row(1)), "three");
  }
}

}  // namespace
}  // namespace drk::test
