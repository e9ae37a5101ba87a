// The command line: the run's mode, the usage and version texts, and the fields of a viewer
// run (file, title, colour scheme).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drk {

enum class RunMode { kUsage, kVersion, kViewer };

// The program's fixed notice line, printed last by the usage and the version text and shown
// on the About screen.
inline constexpr std::string_view kNoticeLine = "(c) 2026 The Dorsik Developers - MIT License";
// The About screen shows it in its box from column 13, where 60 characters fit.
static_assert(kNoticeLine.size() <= 60);

// The title of a command line that names none.
inline constexpr std::string_view kDefaultTitle = "Dorsik";

// Returns the next token of `text` from `position` (1-based) on and moves `position` past it.
// Leading blanks, tabs and NULs belong to the token and are not tested against `delimiters`.
std::string NextToken(int16_t& position, std::string_view text, std::string_view delimiters);

// The mode of a run for command tail `tail` (leading blanks and tabs already removed). With an
// empty tail, a run views what standard input sends (`command | drk`) when `inputToView` says
// that standard input is not the console and standard output is a terminal to view it on;
// otherwise it writes the usage text.
RunMode ChooseMode(std::string_view tail, bool inputToView = false);

// The lines of the usage text for `tail`, without line ends.
std::vector<std::string> UsageText(std::string_view tail);
// The lines of the version text, without line ends.
std::vector<std::string> VersionText();

// What a run with the conventions of a Unix pager (dorsik) adds to a viewer run.
struct PagerConventions {
  std::string shownName;  // the file line's name: the path as given, cut at the left
  int64_t startLine = 0;  // the line to bring to the top once the file shows; 0 for none
  // The colours and overstrike other programs write for a terminal show as they are meant, in
  // the window and to the search; false shows every byte as its glyph, as drk does.
  bool marks = true;
};

// What a viewer run takes from its tail.
struct ViewerArguments {
  std::string fileName;     // field 1, unchanged; kStandardInputName for standard input
  std::string title;        // 1 to 78 characters
  std::string colorScheme;  // "COLOR" or "MONO"
  // Present in dorsik's runs alone: drk's command line never sets it, so drk keeps its own
  // file line and keys.
  std::optional<PagerConventions> pager;
};

// An empty tail, or a file field of "-" alone (blanks after it are dropped, as DOS drops them
// from names), views standard input; the title and MONO fields work as for a file.
ViewerArguments ParseViewerTail(std::string_view tail);

// The command tail with its leading blanks and tabs removed; nothing else changes.
std::string_view TrimTail(std::string_view rawTail);

}  // namespace drk
