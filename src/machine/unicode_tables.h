// The generated tables of code points behind the character rules of machine/unicode.h. Each
// table is sorted and its ranges do not overlap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace drk::unicode_tables {

struct CodeRange {
  char32_t first;
  char32_t last;
};

// Every `step`-th code point from `first` to `last` folds to itself plus `delta`.
struct FoldRun {
  char32_t first;
  char32_t last;
  int8_t step;
  int32_t delta;
};

extern const CodeRange kWide[];  // East Asian wide and fullwidth, emoji presentation
extern const size_t kWideCount;
extern const CodeRange kZeroWidth[];  // combining marks
extern const size_t kZeroWidthCount;
extern const CodeRange kFormat[];  // format characters: they shape the text, show nothing
extern const size_t kFormatCount;
extern const FoldRun kFolds[];  // the simple case folding
extern const size_t kFoldsCount;

}  // namespace drk::unicode_tables
