#include "dialogs/search_dialog.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "dialogs/field_answer.h"
#include "screen/edit_field.h"
#include "screen/keys.h"
#include "screen/main_layout.h"
#include "search/find_in_file.h"
#include "search/utf8_pattern.h"

namespace drk {

namespace {

// The box, rows 4 to 8 and columns 10 to 70 in a double line, with its shadow in the colour
// scheme.
constexpr int kTop = 4, kLeft = 10, kBottom = 8, kRight = 70;

// The input field: row 6, columns 32 to 68, inside its own single-line frame in the box.
constexpr int kFieldRow = 6;
constexpr int kFieldCol = 32;
constexpr size_t kFieldWidth = 37;
constexpr int kLabelCol = 11;

constexpr std::string_view kPrompt = "Enter Your Search Spec Or Press Escape To Cancel...";
constexpr std::string_view kLabel = " Enter Search Spec: ";
constexpr std::string_view kNoMatchPrompt =
    "Press Any Key To Continue...                         ";  // covers the prompt
constexpr std::string_view kNoMatchLabel = "    No Match Found: ";
constexpr std::string_view kDiskError =
    "Error - Disk Error, Invalid Path, Drive, Or Filename! Press Any Key...";

void DrawSearchBox(const DialogContext& ui) {
  DrawFieldBox(ui, kTop, kLeft, kBottom, kRight, kFieldRow, kFieldCol,
               static_cast<int>(kFieldWidth));
}

// Standard input while it is still arriving, for a search that reads on past what had come when
// it began. Each look at the keyboard lets the host take in what the pipe has ready, as every
// look of the viewer's does; an Esc found waiting is taken and stops the search. Any other key
// stays for the viewer, which acts on it after the search.
class ArrivingInput final : public ArrivingFile {
 public:
  ArrivingInput(HostNotices& notices, Input& input) : notices_(notices), input_(input) {}
  bool StillArriving() override { return notices_.InputArriving(); }
  bool LetArrive() override {
    if (!input_.KeyWaiting() || input_.WaitingKey() != kKeyEsc) return true;
    input_.ReadKey();
    stopped_ = true;
    return false;
  }
  // An Esc stopped a search: the search from the start that would follow finds nothing either.
  bool stopped() const { return stopped_; }

 private:
  HostNotices& notices_;
  Input& input_;
  bool stopped_ = false;
};

// A UTF-8 text file is searched for the field's characters, a PC file for their bytes. A
// character that code page 437 has no byte for cannot be in a PC file: nothing is found.
int64_t Find(DosFiles& files, std::string_view fileName, SearchState& search, int64_t start,
             ArrivingFile* arriving) {
  const std::u32string characters = Utf8Characters(search.SearchPattern);
  if (search.Marks) {
    return FindInShownText(files, fileName, characters, search.Encoding, start,
                           search.SearchBufferSize, search.LinesPassed);
  }
  if (search.Encoding == TextEncoding::kUtf8) {
    return FindInUtf8File(files, fileName, characters, start, search.SearchBufferSize,
                          search.LinesPassed, arriving);
  }
  const std::optional<std::string> bytes = Cp437Bytes(characters);
  if (!bytes) return 0;
  return FindInFile(files, fileName, *bytes, start, search.SearchBufferSize, search.LinesPassed,
                    arriving);
}

// The search backwards, for the file's text as the forward search reads it.
int64_t FindBackward(DosFiles& files, std::string_view fileName, const SearchState& search,
                     int64_t before) {
  const std::u32string characters = Utf8Characters(search.SearchPattern);
  if (search.Marks) {
    return FindInShownTextBackward(files, fileName, characters, search.Encoding, before,
                                   search.SearchBufferSize);
  }
  if (search.Encoding == TextEncoding::kUtf8) {
    return FindInUtf8FileBackward(files, fileName, characters, before, search.SearchBufferSize);
  }
  const std::optional<std::string> bytes = Cp437Bytes(characters);
  if (!bytes) return 0;
  return FindInFileBackward(files, fileName, *bytes, before, search.SearchBufferSize);
}

// The plane entries beside the field's cells, for the editor to take up with them.
void PutFieldPlane(const DialogContext& ui, const std::vector<PlaneCell>& plane) {
  const std::span<PlaneCell> entries =
      ui.screen.PlaneCellsAt(ui.screen.CellAddress(kFieldRow, kFieldCol), kFieldWidth);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i] = i < plane.size() ? plane[i] : PlaneCell{};
  }
}

void ShowNoMatch(const DialogContext& ui, SearchState& search) {
  ui.screen.PrintAt(kNoMatchPrompt, kMessageRow, 1, ui.palette[4]);
  DrawSearchBox(ui);
  ui.screen.PrintAt(kNoMatchLabel, kFieldRow, kLabelCol, ui.palette[1]);
  ui.screen.PrintTextAt(search.SearchPattern, kFieldRow, kFieldCol, ui.palette[1]);
  ui.input.MouseShow();
  ui.input.WaitKeyOrClick();
  ui.input.MouseHide();
  search.LastFoundOffset = 0;
  search.SearchSpec.clear();
}

void ShowDiskError(const DialogContext& ui) {
  ui.screen.PrintAt(kDiskError, kMessageRow, 1, ui.palette[4]);
  ui.input.WaitKeyOrClick();  // the pointer stays hidden
  ui.screen.PrintAt(std::string(79, ' '), kMessageRow, 1, ui.palette[0]);
}

void CloseSearch(const DialogContext& ui) {
  ui.input.WaitMouseRelease();
  ui.screen.PrintAt(std::string(60, ' '), kMessageRow, 1, ui.palette[4]);
  ui.input.MouseShow();
}

// Where a search goes: `backward` from before the last match, or from before the window's top
// line (1-based offset `topOffset`) when there is none; forward otherwise.
struct Direction {
  bool backward = false;
  int64_t topOffset = 1;
};

// The search for `text` once it is asked for, and what the user is shown when it finds nothing
// or meets a disk error. The same text again (byte for byte, so a change of case is a new text)
// goes on from the last match, and makes one second pass when nothing lies beyond it: forward
// from the start of the file, backward from its end.
bool LookFor(const DialogContext& ui, DosFiles& files, std::string_view fileName, std::string text,
             SearchState& search, Direction direction) {
  search.SearchPattern = std::move(text);
  const bool again = search.SearchPattern == search.SearchSpec;
  search.SearchSpec = search.SearchPattern;
  int64_t found = 0;
  if (direction.backward) {
    constexpr int64_t kFileEnd = INT64_MAX;
    const int64_t before =
        again && search.LastFoundOffset > 0 ? search.LastFoundOffset : direction.topOffset;
    found = FindBackward(files, fileName, search, before);
    if (found == 0) found = FindBackward(files, fileName, search, kFileEnd);
    search.LinesPassed = {};
  } else {
    // A file still arriving is read on by the first pass; the second, from the start, reads
    // only what the first passed over, and none after an Esc stopped the first.
    int64_t start = again ? search.LastFoundOffset + 1 : 1;
    std::optional<ArrivingInput> stream;
    if (search.Arriving != nullptr) stream.emplace(*search.Arriving, ui.input);
    found = Find(files, fileName, search, start, stream ? &*stream : nullptr);
    if (found == 0 && start > 1 && !(stream && stream->stopped())) {
      start = 1;
      found = Find(files, fileName, search, start, nullptr);
    }
  }
  search.FoundOffset = search.LastFoundOffset = found;

  if (found == 0) ShowNoMatch(ui, search);
  if (found < 0) ShowDiskError(ui);
  CloseSearch(ui);
  return found <= 0;
}

// The dialog: the field, then the search in `direction`.
bool AskAndLookFor(const DialogContext& ui, DosFiles& files, std::string_view fileName,
                   SearchState& search, Direction direction) {
  ui.input.WaitMouseRelease();
  ui.input.MouseHide();
  ui.screen.PrintAt(kPrompt, kMessageRow, 1, ui.palette[4]);
  DrawSearchBox(ui);
  ui.screen.PrintAt(kLabel, kFieldRow, kLabelCol, ui.palette[1]);

  // The field holds characters as the screen does: its cells, and the plane beside them.
  const TextCells spec = CellsOfText(search.SearchSpec);
  std::string field = spec.bytes;
  field.resize(kFieldWidth, ' ');
  PutFieldPlane(ui, spec.plane);
  const KeyCode key = EditUntilAnswer(ui, field, 0, kFieldRow, kFieldCol);
  if (key == kKeyEsc || key == kRightClick || TrimmedLength(field) == 0) {
    CloseSearch(ui);
    return true;
  }
  const std::string typed = ui.screen.ReadScreenCharacters(kFieldRow, kFieldCol, kFieldWidth).text;
  return LookFor(ui, files, fileName, std::string(TrimBlanks(typed)), search, direction);
}

}  // namespace

bool SearchDialog(const DialogContext& ui, DosFiles& files, std::string_view fileName,
                  SearchState& search) {
  return AskAndLookFor(ui, files, fileName, search, {});
}

bool SearchAgain(const DialogContext& ui, DosFiles& files, std::string_view fileName,
                 SearchState& search) {
  ui.input.WaitMouseRelease();
  ui.input.MouseHide();
  return LookFor(ui, files, fileName, search.SearchSpec, search, {});
}

bool SearchPrevious(const DialogContext& ui, DosFiles& files, std::string_view fileName,
                    SearchState& search, int64_t topOffset) {
  const Direction backward{true, topOffset};
  if (search.SearchSpec.empty()) return AskAndLookFor(ui, files, fileName, search, backward);
  ui.input.WaitMouseRelease();
  ui.input.MouseHide();
  return LookFor(ui, files, fileName, search.SearchSpec, search, backward);
}

}  // namespace drk
