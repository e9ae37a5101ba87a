#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "screen/sequence_reader.h"
#include "search/find_in_file.h"
#include "search/find_pattern.h"
#include "search/utf8_pattern.h"

namespace drk {

namespace {

constexpr size_t npos = std::string::npos;

// How far before the bytes searched the reading begins, so that a sequence or an overstrike that
// begins before them is read as a whole, as the window shows it: more than the longest sequence.
constexpr uint64_t kLeadIn = 2 * SequenceReader::kMaxSequence;

bool IsContinuation(char b) {
  return (static_cast<uint8_t>(b) & 0xC0) == 0x80;
}

// The text as it shows, piece after piece, each byte beside the file offset it came from.
class ShownText {
 public:
  ShownText(TextEncoding encoding, uint64_t from) : reader_({true, encoding, {}}), from_(from) {}

  // The units of a piece of the file that begins at file offset `at`; `last`: the file ends
  // with it. Units that begin before `from` are read and left out.
  void Add(std::string_view piece, uint64_t at, bool last) {
    ShownUnit unit;
    for (size_t i = 0; i < piece.size(); ++i) {
      while (reader_.Next(unit)) Append(unit);
      reader_.Feed(static_cast<uint8_t>(piece[i]), at + i);
    }
    if (last) reader_.Finish();
    while (reader_.Next(unit)) Append(unit);
  }

  // Keeps the last `count` bytes (fewer, from the next character's start, in UTF-8 text), where
  // a match may begin that the next piece completes.
  void KeepLast(size_t count, bool utf8) {
    size_t cut = text_.size() > count ? text_.size() - count : 0;
    for (int i = 0; utf8 && i < 3 && cut < text_.size() && IsContinuation(text_[cut]); ++i) ++cut;
    text_.erase(0, cut);
    offsets_.erase(offsets_.begin(), offsets_.begin() + static_cast<long>(cut));
  }

  const std::string& text() const { return text_; }
  uint64_t OffsetOf(size_t index) const { return offsets_[index]; }
  // How many of the bytes come from file offset `at` or later.
  size_t BytesFrom(uint64_t at) const {
    return static_cast<size_t>(offsets_.end() -
                               std::lower_bound(offsets_.begin(), offsets_.end(), at));
  }

 private:
  void Append(const ShownUnit& unit) {
    if (unit.offset < from_) return;
    text_ += unit.text();
    for (uint8_t i = 0; i < unit.length; ++i) offsets_.push_back(unit.offset + i);
  }

  SequenceReader reader_;
  const uint64_t from_;
  std::string text_;
  std::vector<uint64_t> offsets_;
};

// The pattern as the file's encoding matches it: its bytes in a PC file, its characters in UTF-8
// text. A character that code page 437 has no byte for is in no PC file.
class ShownMatcher {
 public:
  ShownMatcher(std::u32string_view pattern, TextEncoding encoding)
      : utf8_(encoding == TextEncoding::kUtf8),
        bytes_(Cp437Bytes(pattern)),
        pc_(bytes_ ? *bytes_ : std::string()),
        characters_(pattern) {}

  bool Possible() const { return utf8_ || bytes_.has_value(); }
  bool utf8() const { return utf8_; }
  // The most bytes of shown text a match takes.
  size_t Longest() const { return utf8_ ? characters_.MaxMatchBytes() : pc_.size(); }
  // The first match at or after `from` (a character's start), or npos.
  size_t Find(const std::string& text, size_t from) const {
    return utf8_ ? characters_.Find(text, from, true) : pc_.Find(text, from);
  }
  // The start of the character after the one at `at`.
  size_t After(const std::string& text, size_t at) const {
    ++at;
    while (utf8_ && at < text.size() && IsContinuation(text[at])) ++at;
    return at;
  }

 private:
  bool utf8_;
  std::optional<std::string> bytes_;
  PatternMatcher pc_;
  Utf8PatternMatcher characters_;
};

bool ReadPiece(DosFiles& files, int16_t handle, uint64_t at, std::string& piece) {
  files.FileSeek(handle, static_cast<int64_t>(at));
  if (!files.DosErrorFlag()) files.FileRead(handle, piece);
  return !files.DosErrorFlag();
}

}  // namespace

// The file is read in pieces from a little before the start offset on, each piece added to the
// shown text, which keeps what a match across the pieces' ends needs. The line ends are counted
// in the file's bytes, piece after piece; a match that begins in an earlier piece than the one
// that completes it gives the count up, which only costs the move to the match a count of its
// own. Failures end the search as FindInFile's do.
int64_t FindInShownText(DosFiles& files, std::string_view fileName, std::u32string_view pattern,
                        TextEncoding encoding, int64_t startOffset, int32_t bufferSize,
                        LineMarks& passed) {
  passed = {};
  int16_t handle = -1;
  files.FileOpen(fileName, handle);
  if (files.DosErrorFlag()) return -1;
  const int64_t size = files.FileSize(handle);
  const int64_t start = std::max<int64_t>(startOffset, 1);
  const ShownMatcher matcher(pattern, encoding);
  if (size < 1 || start > size || pattern.empty() || !matcher.Possible()) {
    files.FileClose(handle);
    return 0;
  }

  const auto from = static_cast<uint64_t>(start - 1);
  const auto end = static_cast<uint64_t>(size);
  const auto pieceSize = static_cast<uint64_t>(std::max<int32_t>(bufferSize, 1));
  ShownText shown(encoding, from);
  std::string piece;
  uint64_t position = from - std::min(from, kLeadIn);
  LineMarks counted;
  counted.From = counted.To = from;
  for (;;) {
    piece.resize(static_cast<size_t>(std::min(pieceSize, end - position)));
    if (!ReadPiece(files, handle, position, piece)) {
      files.FileClose(handle);
      return -1;
    }
    const uint64_t pieceStart = position;
    position += piece.size();
    const bool last = position >= end;
    shown.Add(piece, pieceStart, last);
    const size_t found = matcher.Find(shown.text(), 0);
    // Counted up to the piece's start, or to the start offset in the piece that holds it.
    const uint64_t countFrom = std::max(from, pieceStart);
    const auto* raw = reinterpret_cast<const uint8_t*>(piece.data()) + (countFrom - pieceStart);
    if (found != npos) {
      const uint64_t match = shown.OffsetOf(found);
      if (counted.To == countFrom && match >= countFrom) {
        counted.Count(raw, static_cast<size_t>(match + 1 - countFrom), countFrom);
        passed = counted;
      }
      files.FileClose(handle);
      return static_cast<int64_t>(match + 1);
    }
    if (last) break;
    if (position > countFrom) {
      counted.Count(raw, static_cast<size_t>(position - countFrom), countFrom);
    }
    shown.KeepLast(matcher.Longest() - 1, matcher.utf8());
  }
  files.FileClose(handle);
  return 0;
}

// Pieces from the end towards the start: each one read with a lead-in before it and as much
// after it as a match that begins in it can take of the shown text, and its last match taken.
int64_t FindInShownTextBackward(DosFiles& files, std::string_view fileName,
                                std::u32string_view pattern, TextEncoding encoding,
                                int64_t beforeOffset, int32_t bufferSize) {
  int16_t handle = -1;
  files.FileOpen(fileName, handle);
  if (files.DosErrorFlag()) return -1;
  const int64_t size = files.FileSize(handle);
  const ShownMatcher matcher(pattern, encoding);
  if (size < 1 || beforeOffset <= 1 || pattern.empty() || !matcher.Possible()) {
    files.FileClose(handle);
    return 0;
  }
  const auto end = static_cast<uint64_t>(size);
  const uint64_t limit = std::min(static_cast<uint64_t>(beforeOffset - 1), end);
  const auto pieceSize = static_cast<uint64_t>(std::max<int32_t>(bufferSize, 1));
  std::string piece;
  for (uint64_t pieceEnd = limit; pieceEnd > 0;) {
    const uint64_t pieceStart = pieceEnd - std::min(pieceEnd, pieceSize);
    ShownText shown(encoding, pieceStart);
    uint64_t position = pieceStart - std::min(pieceStart, kLeadIn);
    uint64_t readTo = pieceEnd;
    do {
      piece.resize(static_cast<size_t>(std::min(readTo, end) - position));
      if (!ReadPiece(files, handle, position, piece)) {
        files.FileClose(handle);
        return -1;
      }
      shown.Add(piece, position, position + piece.size() >= end);
      position += piece.size();
      readTo = position + kLeadIn;
    } while (position < end && shown.BytesFrom(pieceEnd) < matcher.Longest());
    std::optional<uint64_t> lastMatch;
    const std::string& text = shown.text();
    for (size_t at = matcher.Find(text, 0); at != npos && shown.OffsetOf(at) < pieceEnd;
         at = matcher.Find(text, matcher.After(text, at))) {
      lastMatch = shown.OffsetOf(at);
    }
    if (lastMatch) {
      files.FileClose(handle);
      return static_cast<int64_t>(*lastMatch + 1);
    }
    pieceEnd = pieceStart;
  }
  files.FileClose(handle);
  return 0;
}

}  // namespace drk
