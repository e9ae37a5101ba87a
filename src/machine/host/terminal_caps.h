// What the user's terminal can do, as its environment announces it. Program entry reads the
// environment once and hands it over; the decision is a pure function of it.
#pragma once

#include <string>

namespace drk {

// The environment variables that describe the terminal, as program entry found them (an unset
// variable reads as empty).
struct TerminalEnvironment {
  std::string term = "";       // TERM
  std::string colorTerm = "";  // COLORTERM
  std::string lcAll = "";      // LC_ALL, LC_CTYPE and LANG: the first one set names the locale
  std::string lcCtype = "";
  std::string lang = "";
  std::string sty = "";   // STY: set inside a GNU screen session
  std::string tmux = "";  // TMUX: set inside a tmux session
};

struct TerminalCaps {
  bool fullScreen = true;    // the cursor can be placed on any cell (not so for TERM=dumb)
  bool mouse = false;        // mouse reports in the xterm way
  bool truecolor = false;    // 24-bit colour escapes; else the 16 ANSI colours
  bool utf8 = true;          // glyphs as UTF-8; else DEC line drawing and nearest ASCII
  bool cursorShapes = true;  // the cursor shape escape (DECSCUSR) is understood
  // Characters beyond code page 437 can be shown: a UTF-8 locale on a terminal other than the
  // Linux console, whose font holds little more than the PC's glyphs.
  bool planeCharacters = true;
};

TerminalCaps TerminalCapsFor(const TerminalEnvironment& env);

}  // namespace drk
