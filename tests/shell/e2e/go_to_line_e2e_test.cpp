// Go To Line as a user meets it: Ctrl+G, the number typed and Enter on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <string>

#include "machine/host/pty_session.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

using test::kXterm;
using test::PtySession;

constexpr const char* kCtrlG = "\x07";

TEST(GoToLineE2e, CtrlGBringsTheLineToTheTopAndPastTheEndShowsTheEndPage) {
  test::TempDir dir;
  std::string text;
  for (int i = 1; i <= 6000; ++i) text += "line " + std::to_string(i) + "\r\n";
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(dir.Write("long.txt", text))});
  ASSERT_TRUE(session.WaitForRow(3, "║line 1 ")) << session.Row(3);

  session.Send(kCtrlG);
  ASSERT_TRUE(session.WaitForRow(5, "Go To Line:")) << session.Row(5);
  EXPECT_TRUE(session.WaitForRow(23, "Enter A Line Number Or Press Escape To Cancel..."))
      << session.Row(23);
  session.Send("5000");
  ASSERT_TRUE(session.WaitForRow(5, "5000")) << session.Row(5);
  session.Send("\r");
  ASSERT_TRUE(session.WaitForRow(22, "L: 05000")) << session.Row(22);
  EXPECT_TRUE(session.Row(3).starts_with("║line 5000 ")) << session.Row(3);
  EXPECT_TRUE(session.WaitFor([&] {
    return session.Row(23).find("Enter A Line Number") == std::string::npos;
  })) << session.Row(23);

  session.Send(kCtrlG);
  ASSERT_TRUE(session.WaitForRow(5, "Go To Line:")) << session.Row(5);
  session.Send("99999\r");  // past the end: the end page, as End shows it
  ASSERT_TRUE(session.WaitForRow(22, "*END*")) << session.Row(22);
  EXPECT_TRUE(session.Row(18).starts_with("║line 6000 ")) << session.Row(18);
  EXPECT_TRUE(session.Row(3).starts_with("║line 5985 ")) << session.Row(3);

  session.Send(kCtrlG);  // Esc cancels: the window is drawn again where it was
  ASSERT_TRUE(session.WaitForRow(5, "Go To Line:")) << session.Row(5);
  session.Send("12\x1b");
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(5).find("Go To Line:") == std::string::npos;
  })) << session.Row(5);
  EXPECT_TRUE(session.Row(3).starts_with("║line 5985 ")) << session.Row(3);
  EXPECT_NE(session.Row(22).find("*END*"), std::string::npos) << session.Row(22);

  session.Send(kCtrlG);
  ASSERT_TRUE(session.WaitForRow(5, "Go To Line:")) << session.Row(5);
  session.Send("12\r");  // up again, from the end page
  ASSERT_TRUE(session.WaitForRow(22, "L: 00012")) << session.Row(22);
  EXPECT_TRUE(session.Row(3).starts_with("║line 12 ")) << session.Row(3);
}

}  // namespace
}  // namespace drk
