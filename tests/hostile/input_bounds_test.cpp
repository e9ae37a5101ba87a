// Input beyond every bound the screen and the keyboard have: mouse reports whose position lies
// far beyond the 80 x 25 screen, however large the number, are no press on the screen (each one
// here would land on "Esc-Exit" if it were taken as a press on the screen's edge or cut to fewer
// bits); a burst of keys far beyond the keyboard buffer is taken whole, with memory flat.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hostile/viewer_session.h"
#include "support/temp_dir.h"

namespace drk::test {
namespace {

TEST(InputBounds, PressesFarBeyondTheScreenAreNoPressOnIt) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\r\n";
  PtySession s(kXterm, {DRK_PROGRAM, DosField(dir.Write("notes.txt", text))});
  ASSERT_TRUE(s.WaitForRow(3, "║line 1 ")) << ScreenText(s);
  const char* const presses[] = {
      "\x1b[<0;3;26M\x1b[<0;3;26m",                    // just below the label
      "\x1b[<0;3;900M\x1b[<0;3;900m",                  // far below it
      "\x1b[<0;65540;25M\x1b[<0;65540;25m",            // a column that 16 bits make 4
      "\x1b[<0;3;65561M\x1b[<0;3;65561m",              // a row that 16 bits make 25
      "\x1b[<32;65540;25M\x1b[<35;65540;25M",          // a drag out there
      "\x1b[<0;4294967299;25M\x1b[<0;4294967299;25m",  // beyond every integer
  };
  int line = 1;
  for (const char* press : presses) {
    SCOPED_TRACE(press);
    s.Send(press);
    s.Send("\x1b[B");  // Down: the viewer is still there and answers
    ++line;
    const std::string counter =
        "L: " + std::string(line < 10 ? "0000" : "000") + std::to_string(line);
    ASSERT_TRUE(s.WaitFor([&] { return LineCounter(s) == counter; })) << ScreenText(s);
  }
  EXPECT_NE(ProcessState(s.pid()), 'Z');
}

// 10,000 keys in one write, twice: every key moves a line, in order (the counter stays under
// 10,000, which it shows in full), and the second burst, once the first has grown what the input
// needs, leaves the resident memory where it was.
TEST(InputBounds, BurstsOfTenThousandKeysArriveWholeWithMemoryFlat) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 9100; ++i) text += "line " + std::to_string(i) + "\r\n";
  PtySession s(kXterm, {DRK_PROGRAM, DosField(dir.Write("lines.txt", text))});
  ASSERT_TRUE(s.WaitFor([&] { return LineCounter(s) == "L: 00001"; })) << ScreenText(s);
  auto burst = [](int downs, int ups) {
    std::string keys;
    for (int i = 0; i < downs; ++i) keys += "\x1b[B";
    for (int i = 0; i < ups; ++i) keys += "\x1b[A";
    return keys;
  };
  s.Send(burst(9000, 1000));
  ASSERT_TRUE(s.WaitFor([&] { return LineCounter(s) == "L: 08001"; }, 60000)) << ScreenText(s);
  const long warmKb = ResidentKb(s.pid());
  s.Send(burst(1000, 9000));
  ASSERT_TRUE(s.WaitFor([&] { return LineCounter(s) == "L: 00001"; }, 60000)) << ScreenText(s);
  const long endKb = ResidentKb(s.pid());
  std::printf("resident memory after the first burst %ld kB, after the second %ld kB\n", warmKb,
              endKb);
  EXPECT_LE(endKb, warmKb + DRK_SOAK_SLACK_KB);
}

}  // namespace
}  // namespace drk::test
