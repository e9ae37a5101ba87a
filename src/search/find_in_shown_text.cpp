#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "machine/cp437.h"
#include "machine/unicode.h"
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

// The start of the first character of UTF-8 text at or after byte `at`: `at` itself, unless a
// well-formed character begins before it and ends after it. An ill-formed byte is a character.
size_t CharacterStart(const std::string& text, size_t at) {
  const auto* t = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t back = 1; back <= 3 && back <= at; ++back) {
    const size_t p = at - back;
    if (IsContinuation(text[p])) continue;
    const Utf8Char c = DecodeUtf8(t + p, text.size() - p);
    return c.wellFormed && p + static_cast<size_t>(c.length) > at
               ? p + static_cast<size_t>(c.length)
               : at;
  }
  return at;
}

// The text as it shows, piece after piece, each byte beside the file offset it came from. The
// offsets are kept as breaks: where a byte does not come from the offset after the one before.
class ShownText {
 public:
  ShownText(TextEncoding encoding, uint64_t from)
      : reader_({true, encoding, {}}), utf8_(encoding == TextEncoding::kUtf8), from_(from) {}

  // The units of a piece of the file that begins at file offset `at`; `last`: the file ends
  // with it. Units that begin before `from` are read and left out. The runs of bytes that hold
  // no mark go to the reader a run at a time.
  void Add(std::string_view piece, uint64_t at, bool last) {
    const auto unit = [this](const ShownUnit& u) {
      if (u.offset >= from_) Append(u.text(), u.offset);
    };
    const auto plain = [this](std::string_view bytes, uint64_t offset) {
      if (offset >= from_) Append(bytes, offset);
    };
    // A run ends at a mark's byte, and at `from`, so that no run of plain bytes begins before it
    // and ends after it (where a character may begin before `from` and end after it).
    const uint64_t cut = from_ > at ? from_ - at : 0;
    for (size_t i = 0; i < piece.size();) {
      size_t j = i;
      while (j < piece.size() && !Special(static_cast<uint8_t>(piece[j])) && (j != cut || j == i)) {
        ++j;
      }
      if (j == i) ++j;  // a mark's byte alone
      reader_.FeedRun(piece.substr(i, j - i), at + i, unit, plain);
      i = j;
    }
    ShownUnit u;
    while (reader_.Next(u)) unit(u);
    if (last) reader_.Finish();
    while (reader_.Next(u)) unit(u);
  }

  // Keeps the last `count` bytes (fewer, from the next character's start, in UTF-8 text), where
  // a match may begin that the next piece completes.
  void KeepLast(size_t count) {
    size_t cut = text_.size() > count ? text_.size() - count : 0;
    if (utf8_) cut = CharacterStart(text_, cut);
    if (cut == 0) return;
    std::vector<Break> kept;
    if (cut < text_.size()) kept.push_back({0, OffsetOf(cut)});
    for (const Break& b : breaks_) {
      if (b.index > cut) kept.push_back({b.index - cut, b.offset});
    }
    breaks_ = std::move(kept);
    text_.erase(0, cut);
  }

  const std::string& text() const { return text_; }
  uint64_t OffsetOf(size_t index) const {
    const auto b = std::upper_bound(breaks_.begin(), breaks_.end(), index,
                                    [](size_t i, const Break& x) { return i < x.index; }) -
                   1;
    return b->offset + (index - b->index);
  }
  // How many of the bytes come from file offset `at` or later.
  size_t BytesFrom(uint64_t at) const {
    size_t low = 0;
    size_t high = text_.size();
    while (low < high) {
      const size_t mid = low + (high - low) / 2;
      if (OffsetOf(mid) < at) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    return text_.size() - low;
  }

 private:
  struct Break {
    size_t index;
    uint64_t offset;
  };

  static bool Special(uint8_t b) { return b == 0x1B || b == 0x08; }

  void Append(std::string_view bytes, uint64_t offset) {
    if (!utf8_) {
      AppendBytes(bytes, offset);
      return;
    }
    // In UTF-8 text an ill-formed byte goes in as the character the screen shows for it, its
    // code page 437 glyph, so that it can never join the bytes after it into a character.
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t plain = 0;  // the bytes from here on that go in as they are
    for (size_t i = 0; i < bytes.size();) {
      if (b[i] < 0x80) {
        ++i;
        continue;
      }
      const Utf8Char c = DecodeUtf8(b + i, bytes.size() - i);
      if (c.wellFormed) {
        i += static_cast<size_t>(c.length);
        continue;
      }
      AppendBytes(bytes.substr(plain, i - plain), offset + plain);
      std::string glyph;
      AppendUtf8(glyph, Cp437Glyph(b[i]));
      AppendBytes(glyph, offset + i);
      plain = ++i;
    }
    AppendBytes(bytes.substr(plain), offset + plain);
  }

  void AppendBytes(std::string_view bytes, uint64_t offset) {
    if (bytes.empty()) return;
    if (text_.empty() || next_ != offset) breaks_.push_back({text_.size(), offset});
    text_ += bytes;
    next_ = offset + bytes.size();
  }

  SequenceReader reader_;
  const bool utf8_;
  const uint64_t from_;
  std::string text_;
  std::vector<Break> breaks_;
  uint64_t next_ = 0;  // the offset the byte after the text's last would come from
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
  // The most bytes of shown text a match takes.
  size_t Longest() const { return utf8_ ? characters_.MaxMatchBytes() : pc_.size(); }
  // The first match at or after `from` (a character's start), or npos.
  size_t Find(const std::string& text, size_t from) const {
    return utf8_ ? characters_.Find(text, from, true) : pc_.Find(text, from);
  }
  // The start of the character after the one at `at`.
  size_t After(const std::string& text, size_t at) const {
    if (!utf8_) return at + 1;
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    return at + static_cast<size_t>(std::max(1, DecodeUtf8(t + at, text.size() - at).length));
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
    shown.KeepLast(matcher.Longest() - 1);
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
