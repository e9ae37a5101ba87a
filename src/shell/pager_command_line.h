// `dorsik`'s command line: the arguments of a Unix pager, `dorsik [OPTION]... [FILE]`, read into
// what the run is to do. Pure: arguments in, a command out; nothing is printed here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace drk {

enum class PagerRun { kView, kHelp, kVersion, kUsageError };

struct PagerCommand {
  PagerRun run = PagerRun::kView;
  // The file to view, byte for byte as given; empty for standard input (`-`, or no FILE).
  std::optional<std::string> path;
  // The name the file line shows for standard input, when program entry has put a named pipe
  // given as FILE there (the parser never sets it); empty for (STDIN).
  std::optional<std::string> standardInputName;
  std::string title;  // as given; empty when none was
  bool mono = false;
  // `-r`: every byte of the file shows as its glyph, as drk shows it; otherwise (and after `-R`)
  // the colours and overstrike other programs write for a terminal show as they are meant.
  bool raw = false;
  // The line to open at (`+N`); 0 when none was asked for. Larger numbers than this type holds
  // read as its largest value: past the end of any file.
  int64_t startLine = 0;
  // For kUsageError: what was wrong, naming the option or argument, without the program's name.
  std::string error;
};

// Reads the arguments after the program's name. Options may come before or after FILE until
// `--`; short options may be bundled (`-mt TEXT`), and a long option may be shortened to any
// prefix that names it alone.
PagerCommand ParsePagerCommandLine(std::span<const std::string> arguments);

// The usage text (at most 24 lines) and the version text, one line each without its line end.
std::vector<std::string> PagerHelpText();
std::vector<std::string> PagerVersionText();

// The one line standard error shows for a usage error, without its line end.
std::string PagerUsageErrorLine(std::string_view error);

// An argument or a path as dorsik's messages show it: every control byte (a line end, an
// escape, ...) as "?", so that a message stays one line and never acts on the terminal.
std::string ShownInMessage(std::string_view text);

}  // namespace drk
