// The search dialog: asks for a search text, looks for it in the viewed file from after the last
// match on, and once more from the start when nothing follows, and leaves the match for the
// shell to show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dialogs/dialog_context.h"
#include "dosfile/dosfile.h"
#include "machine/machine.h"
#include "machine/unicode.h"
#include "search/line_marks.h"

namespace drk {

// The search's variables, kept by the shell for the whole run.
// The two texts hold the field's characters as UTF-8 (a code page 437 byte as its glyph), so
// that a character the PC has no byte for is kept as it was typed.
struct SearchState {
  std::string SearchSpec;     // the last search's text, trimmed; the field opens with it
  std::string SearchPattern;  // the current search's text, trimmed; the shell highlights it
  // The last search's result: the 1-based file offset of the match's first byte, 0 for none or
  // cancelled, -1 when the file could not be opened. The shell acts on a positive value and
  // sets it back to 0.
  int64_t FoundOffset = 0;
  int64_t LastFoundOffset = 0;      // the base of the next search with the same text
  int32_t SearchBufferSize = 4096;  // the pieces FindInFile reads the file in
  // How the viewed file's bytes are read, as the engine told it: a UTF-8 text file is searched
  // for the field's characters, a PC file for its bytes.
  TextEncoding Encoding = TextEncoding::kCp437;
  // The window shows the marks other programs write for a terminal: the text is searched as it
  // shows, without its SGR sequences and with an overstruck character as one.
  bool Marks = false;
  // What the search that found FoundOffset counted of the lines on its way there, for the move
  // to the match.
  LineMarks LinesPassed;
  // The viewed file is what standard input sends: while these notices say it is still arriving,
  // a forward search reads on as it grows, and an Esc typed meanwhile stops it. Null for any
  // other file.
  HostNotices* Arriving = nullptr;
};

// Runs the dialog over the file window for the file `fileName`. Returns true when it ends
// without a match, having covered the window, which must then be drawn again; after a match the
// shell's move to it draws the window. A file that cannot be opened leaves its failure recorded
// in `files`.
bool SearchDialog(const DialogContext& ui, DosFiles& files, std::string_view fileName,
                  SearchState& search);

// The dialog's search for the last search's text (SearchSpec, which must not be empty) without
// asking for it: the next match after the last one, or the first from the start. It shows the
// dialog's answers to no match and to a disk error, and returns as SearchDialog does.
bool SearchAgain(const DialogContext& ui, DosFiles& files, std::string_view fileName,
                 SearchState& search);

// The previous match of the last search's text, without the dialog: searched backwards from
// the last match, or from the window's top line (`topOffset`, the 1-based offset of its first
// byte) when there is none, and once more from the end of the file when nothing lies before it.
// With no search text yet it runs the dialog, whose Enter searches backwards. It shows what the
// dialog shows for no match and a disk error, and returns as SearchDialog does.
bool SearchPrevious(const DialogContext& ui, DosFiles& files, std::string_view fileName,
                    SearchState& search, int64_t topOffset);

}  // namespace drk
