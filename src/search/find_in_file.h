// The search through a whole file: piece after piece of it read into one buffer, each piece
// looked through for the search text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dosfile/dosfile.h"
#include "machine/unicode.h"
#include "search/line_marks.h"

namespace drk {

// A file that may still be arriving while it is searched (what standard input sends, kept as it
// comes). A forward search given one does not end where the file ended when the search began:
// each time it has read all the file holds it asks the file to take in what has come, and reads
// on while the file grows.
class ArrivingFile {
 public:
  // Whether more of the file may still come.
  virtual bool StillArriving() = 0;
  // Lets what the sender has ready come in; false when the search is to stop where it is (the
  // user asked it to), which gives no match.
  virtual bool LetArrive() = 0;

 protected:
  ~ArrivingFile() = default;
};

// The 1-based offset of the first byte of the first match of `pattern` (as FindPattern matches
// it) that begins at or after `startOffset` (1-based; below 1 counts as 1), 0 when there is
// none, or -1 when the file cannot be opened (the failure is then recorded in `files`). The file
// is read in pieces of `bufferSize` bytes through one buffer; `pattern` must be shorter than
// that. Each piece after the first begins the pattern's length before the end of the one before,
// so that a match across the end of a piece lies whole in the next.
int64_t FindInFile(DosFiles& files, std::string_view fileName, std::string_view pattern,
                   int64_t startOffset, int32_t bufferSize);
// The same search, which also counts the line ends it reads on its way: after a match `passed`
// holds the LFs from the start offset up to and including the match's first byte, else nothing.
// With `arriving` the search reads on as the file grows (ArrivingFile).
int64_t FindInFile(DosFiles& files, std::string_view fileName, std::string_view pattern,
                   int64_t startOffset, int32_t bufferSize, LineMarks& passed,
                   ArrivingFile* arriving = nullptr);

// The same search in a UTF-8 text file for a pattern of characters, matched as
// Utf8PatternMatcher matches it. A match begins on a character boundary (a start inside a
// character goes on at the next one), and the pieces overlap by the most bytes a match can
// take, so that a match across the end of a piece lies whole in the next.
int64_t FindInUtf8File(DosFiles& files, std::string_view fileName, std::u32string_view pattern,
                       int64_t startOffset, int32_t bufferSize);
int64_t FindInUtf8File(DosFiles& files, std::string_view fileName, std::u32string_view pattern,
                       int64_t startOffset, int32_t bufferSize, LineMarks& passed,
                       ArrivingFile* arriving = nullptr);

// The search backwards: the 1-based offset of the first byte of the last match of `pattern`
// that begins before `beforeOffset` (1-based; an offset beyond the end of the file asks for the
// file's last match), 0 when there is none, or -1 as FindInFile gives it. The file is read from
// its end towards its start in pieces of `bufferSize` bytes, each piece ending the pattern's
// length less one byte after the start of the piece read before it, so that a match across the
// start of a piece lies whole in the next.
int64_t FindInFileBackward(DosFiles& files, std::string_view fileName, std::string_view pattern,
                           int64_t beforeOffset, int32_t bufferSize);
// The same in a UTF-8 text file, for a pattern of characters as FindInUtf8File matches it; the
// pieces overlap by the most bytes a match can take, less one.
int64_t FindInUtf8FileBackward(DosFiles& files, std::string_view fileName,
                               std::u32string_view pattern, int64_t beforeOffset,
                               int32_t bufferSize);

// The same search over the text as the window shows it with the marks other programs write for a
// terminal (as SequenceReader reads them, in `encoding`): SGR sequences are left out and an
// overstruck character is one character, so that a word in bold in a manual page, or one that a
// colour change cuts in two, is found. The result is the file's 1-based offset of the first byte
// of the match's first character. `pattern` is matched as its characters in UTF-8 text, as their
// code page 437 bytes in a PC file (where a character without such a byte is never found).
int64_t FindInShownText(DosFiles& files, std::string_view fileName, std::u32string_view pattern,
                        TextEncoding encoding, int64_t startOffset, int32_t bufferSize,
                        LineMarks& passed);
// The same backwards, as FindInFileBackward goes: the last match that begins before
// `beforeOffset`.
int64_t FindInShownTextBackward(DosFiles& files, std::string_view fileName,
                                std::u32string_view pattern, TextEncoding encoding,
                                int64_t beforeOffset, int32_t bufferSize);

}  // namespace drk
