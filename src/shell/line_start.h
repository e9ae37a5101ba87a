// Where a given line of a file begins, for a run asked to open at that line.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "dosfile/dosfile.h"

namespace drk {

// The 0-based offset of the first byte of line `line` (1 for the first; a line ends after its
// LF, as the viewer's line steps count them), or nothing when the file has no byte on that
// line: it has fewer lines, or cannot be read that far. The file is read front to back in
// pieces of 32 KiB; a failed read counts as the end of the file, as in the viewer. A failed
// open is recorded in `files`.
std::optional<uint64_t> LineStart(DosFiles& files, Dos& dos, std::string_view fileName,
                                  int64_t line);

}  // namespace drk
