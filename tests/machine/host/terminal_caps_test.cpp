// What the terminal's environment tells: one row per environment a user may run DRK in.
#include "machine/host/terminal_caps.h"

#include <gtest/gtest.h>

#include <string>

namespace drk {
namespace {

// Rows fill this by position, and the five bools share one type, so reordering them would still
// compile and silently swap expectations.
struct CapsCase {
  const char* what;
  // A row names only the variables it sets; the others keep their defaults, as in the "TERM unset"
  // row, which gives only .lang.
  TerminalEnvironment env;
  bool fullScreen, mouse, truecolor, utf8, cursorShapes;
};

// Similar rows show which variable decides. TERM=screen-256color with TMUX set keeps the mouse and
// 24-bit colour; with STY set, or with neither, both go, although COLORTERM says truecolor. With
// STY and TMUX both set, STY wins.
TEST(TerminalCaps, FromTheEnvironment) {
  // LC_ALL=C beats this LANG and gives no UTF-8, while LC_CTYPE=C.utf8 beats LANG=C and gives it,
  // so the spelling without hyphen or capitals counts too.
  const std::string utf8 = "en_US.UTF-8";
  // Where this is set, the mouse and 24-bit colour are expected off, even with
  // TERM=xterm-256color.
  const std::string sty = "1234.pts-0.host";
  const std::string tmux = "/tmp/tmux-1000/default,1234,0";
  // Columns after the environment: full screen, mouse, 24-bit colour, UTF-8, cursor shapes.
  const CapsCase cases[] = {
      {"xterm", {.term = "xterm-256color", .lang = utf8}, true, true, false, true, true},
      {"xterm, truecolor",
       {.term = "xterm-256color", .colorTerm = "truecolor"},
       true,
       true,
       true,
       false,
       true},
      {"xterm, 24bit",
       {.term = "xterm-256color", .colorTerm = "24bit"},
       true,
       true,
       true,
       false,
       true},
      {"tmux",
       {.term = "tmux-256color", .colorTerm = "truecolor", .lang = utf8, .tmux = tmux},
       true,
       true,
       true,
       true,
       true},
      {"tmux calling itself screen",
       {.term = "screen-256color", .colorTerm = "truecolor", .lang = utf8, .tmux = tmux},
       true,
       true,
       true,
       true,
       true},
      {"GNU screen",
       {.term = "screen", .colorTerm = "truecolor", .lang = utf8, .sty = sty},
       true,
       false,
       false,
       true,
       true},
      {"GNU screen, 256 colours",
       {.term = "screen-256color", .colorTerm = "truecolor", .lang = utf8, .sty = sty},
       true,
       false,
       false,
       true,
       true},
      {"GNU screen with its term set to xterm",
       {.term = "xterm-256color", .lang = utf8, .sty = sty},
       true,
       false,
       false,
       true,
       true},
      {"GNU screen started from a tmux pane (STY and TMUX)",
       {.term = "screen-256color",
        .colorTerm = "truecolor",
        .lang = utf8,
        .sty = sty,
        .tmux = tmux},
       true,
       false,
       false,
       true,
       true},
      {"GNU screen reached over ssh (no STY)",
       {.term = "screen.xterm-256color", .lang = utf8},
       true,
       false,
       false,
       true,
       true},
      {"screen-256color without STY or TMUX",
       {.term = "screen-256color", .colorTerm = "truecolor"},
       true,
       false,
       false,
       false,
       true},
      {"Linux console", {.term = "linux", .lang = utf8}, true, false, false, true, false},
      {"vt100", {.term = "vt100", .lang = "C"}, true, false, false, false, true},
      {"dumb", {.term = "dumb", .lang = utf8}, false, false, false, true, true},
      {"TERM unset", {.lang = utf8}, true, false, false, true, true},
      {"C locale", {.term = "xterm", .lang = "C"}, true, true, false, false, true},
      {"LC_ALL before LANG",
       {.term = "xterm", .lcAll = "C", .lang = utf8},
       true,
       true,
       false,
       false,
       true},
      {"LC_CTYPE before LANG",
       {.term = "xterm", .lcCtype = "C.utf8", .lang = "C"},
       true,
       true,
       false,
       true,
       true},
      {"no locale at all", {.term = "xterm"}, true, true, false, false, true},
  };
  for (const CapsCase& c : cases) {
    // The checks below are EXPECTs, so one wrong capability hides neither the other four nor the
    // later rows; the trace adds the row's name to each failure.
    SCOPED_TRACE(c.what);
    // The environment goes in as an argument and no process variable is set, so a row leaves
    // nothing behind for the next.
    const TerminalCaps caps = TerminalCapsFor(c.env);
    EXPECT_EQ(caps.fullScreen, c.fullScreen);
    EXPECT_EQ(caps.mouse, c.mouse);
    EXPECT_EQ(caps.truecolor, c.truecolor);
    EXPECT_EQ(caps.utf8, c.utf8);
    EXPECT_EQ(caps.cursorShapes, c.cursorShapes);
  }
}

}  // namespace
}  // namespace drk
