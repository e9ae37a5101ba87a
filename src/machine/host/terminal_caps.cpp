#include "machine/host/terminal_caps.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace drk {
namespace {

bool Utf8Locale(const TerminalEnvironment& env) {
  std::string locale = env.lcAll;
  if (locale.empty()) locale = env.lcCtype;
  if (locale.empty()) locale = env.lang;
  for (char& c : locale) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return locale.find("utf-8") != std::string::npos || locale.find("utf8") != std::string::npos;
}

// Terminals that report mouse events in the xterm way, by the name TERM gives them.
bool ReportsMouse(std::string_view term) {
  static constexpr std::string_view kFamilies[] = {
      "xterm", "screen", "tmux",    "rxvt",  "vte",    "gnome", "konsole", "alacritty", "kitty",
      "foot",  "st-",    "wezterm", "putty", "mintty", "iterm", "contour", "ghostty"};
  if (term == "st") return true;
  return std::any_of(std::begin(kFamilies), std::end(kFamilies),
                     [&](std::string_view family) { return term.starts_with(family); });
}

// GNU screen holds a lone Esc back for as long as any mouse tracking mode is on, until the
// next byte comes, so Esc would not work there with the mouse; and screen 4 does not pass
// 24-bit colours through. Inside screen STY is set; a session reached from screen over ssh
// has no STY but keeps TERM=screen..., and is taken for screen too: a tmux session over ssh
// that calls itself screen then does without the mouse, and keeps the keyboard whole. STY
// decides even where TMUX is set: screen started from a tmux pane inherits TMUX, and is still
// the terminal in between. Inside tmux alone (TMUX set, no STY) the innermost terminal is
// tmux, which passes both, whatever TERM it names.
bool GnuScreen(const TerminalEnvironment& env) {
  if (!env.sty.empty()) return true;
  return env.tmux.empty() && std::string_view(env.term).starts_with("screen");
}

}  // namespace

TerminalCaps TerminalCapsFor(const TerminalEnvironment& env) {
  TerminalCaps caps;
  caps.fullScreen = env.term != "dumb";
  const bool screen = GnuScreen(env);
  caps.mouse = ReportsMouse(env.term) && !screen;
  caps.truecolor = (env.colorTerm == "truecolor" || env.colorTerm == "24bit") && !screen;
  caps.utf8 = Utf8Locale(env);
  caps.cursorShapes = env.term != "linux";
  caps.planeCharacters = caps.utf8 && env.term != "linux";
  return caps;
}

}  // namespace drk
