#include "shell/viewer.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "browse/browse_file.h"
#include "dialogs/confirm_exit.h"
#include "dialogs/dialog_context.h"
#include "dialogs/go_to_line.h"
#include "dialogs/search_dialog.h"
#include "dialogs/show_about.h"
#include "dialogs/show_help.h"
#include "dosfile/dosfile.h"
#include "screen/input.h"
#include "screen/keys.h"
#include "screen/main_layout.h"
#include "screen/palette.h"
#include "screen/sequence_reader.h"
#include "screen/window.h"
#include "search/find_pattern.h"
#include "search/utf8_pattern.h"
#include "shell/main_screen.h"
#include "shell/pager_keys.h"

namespace drk {
namespace {

// The horizontal scroll is a 16-bit signed field: Tab and the right corners stop at its
// largest value instead of wrapping to a negative scroll.
constexpr int kMaxColOffset = INT16_MAX;

int16_t BoundColOffset(int value) {
  return static_cast<int16_t>(std::clamp(value, 0, kMaxColOffset));
}

// The shell's variables for one viewer run: start-up, the main loop and its two exits.
class Viewer {
 public:
  Viewer(Machine& machine, Screen& screen, const ViewerArguments& args)
      : notices_(machine.notices()),
        screen_(screen),
        input_(machine, screen),
        files_(machine.dos()),
        engine_(machine, screen, input_, files_),
        args_(args) {}

  ViewerEnd Run() {
    StartUp();
    while (Turn()) {
    }
    return end_;
  }

 private:
  void StartUp() {
    palette_ = LoadPalette(args_.colorScheme);
    state_.TextAttr = palette_[6];
    state_.TopRow = kWindowTopRow;
    state_.LeftCol = kWindowLeftCol;
    state_.BottomRow = kWindowBottomRow;
    state_.RightCol = kWindowRightCol;
    state_.TabWidth = 8;
    state_.TabCol = 0;

    files_.FileStamp(args_.fileName, stamp_);
    shownSize_ = stamp_.size;
    screen_.SetCursorPosition(1, 1);
    screen_.SetCursorVisible(0);
    MainScreenTexts texts{args_.title, args_.fileName, StampDate(stamp_), StampTime(stamp_),
                          StampSize(stamp_)};
    if (args_.pager) {
      texts.fileName = args_.pager->shownName;
      texts.nameAsGiven = true;
      startLinePending_ = args_.pager->startLine > 1;
      if (args_.pager->marks) {
        engine_.ShowMarks(SchemeMarkupColours(args_.colorScheme == "MONO", palette_[6] & 0xFF));
        search_.Marks = true;
      }
    }
    PaintMainScreen(screen_, palette_, texts);

    engineFileName_ = args_.fileName;
    key_ = 0;
    action_ = BrowseOpen;

    int16_t present = 0;
    input_.MouseInit(present);
    if (present == 0) mouseStatus_ = "NO";
    input_.SetMousePointer(-2, -2);
  }

  // One turn of the main loop; false when the run has ended.
  bool Turn() {
    if (files_.DosErrorFlag()) {
      const std::string text = files_.DosErrorText(files_.DosErrorCode());
      ShowMessageAndLeave(text);
      return false;
    }
    input_.MouseShow();
    engine_.BrowseFile(engineFileName_, key_, action_, state_, buffer_);
    if (action_ == BrowseOpen && !files_.DosErrorFlag()) {
      // The engine could not open what start-up found: a directory, or a file that went away
      // or that the system refused. Say so and leave rather than wait on a screen that
      // ignores the keyboard.
      ShowMessageAndLeave((stamp_.attribute & kAttrDirectory) != 0
                              ? "Path Is A Directory, Not A File"
                              : "File Cannot Be Opened For Viewing");
      return false;
    }
    screen_.PrintAt(CounterText(state_.LineNo), kFileLineRow, kLineCounterCol, palette_[0]);
    screen_.PrintAt(CounterText(state_.ColOffset), kFileLineRow, kColumnCounterCol, palette_[0]);
    ShowFileNews();
    if (!inputFailureShown_) ShowInputFailure();
    mouse_ = input_.GetMouseState();

    ApplyMouseRules();
    ApplyKeyRules();
    if (startLinePending_) GoToStartLine();
    if (action_ == BrowseQuit) {
      action_ = BrowseClose;
      engine_.BrowseFile(engineFileName_, key_, action_, state_, buffer_);
      input_.WaitMouseRelease();
      input_.MouseHide();
      screen_.ClearScreen(-1);
      return false;
    }
    return true;
  }

  // A pager's key becomes what it stands for before any key rule sees it, so that the rules and
  // the engine act on the viewer's own keys alone.
  void ApplyPagerKey() {
    const std::optional<PagerKey> alias = PagerKeyFor(key_);
    if (!alias) return;
    key_ = alias->key;
    if (alias->action == PagerAction::kLeave) action_ = BrowseQuit;
    if (alias->action == PagerAction::kNextMatch) NextMatch();
  }

  // The next match of the last search text, or the search dialog when there is no such text.
  // A match is left for the key rules' match step, as the dialog's is.
  void NextMatch() {
    if (search_.SearchSpec.empty()) {
      Search();
    } else {
      if (SearchAgain(dialogs_, files_, args_.fileName, ShownFileSearch())) action_ = BrowseRedraw;
    }
  }

  // The line the run was asked to open at comes to the top on the first turn that leaves no key
  // for the engine and no redraw, so that it replaces nothing the user typed: the next call
  // brings it to the top as Go To Line does, or shows the end page when the file has no such
  // line.
  void GoToStartLine() {
    if (key_ != 0 || action_ != BrowseContinue) return;
    startLinePending_ = false;
    state_.TargetLine = static_cast<uint64_t>(args_.pager->startLine);
  }

  // The mouse rules, in the order of their numbers; a button held repeats its rule each turn.
  // Right means the right button alone, left the left button alone.
  void ApplyMouseRules() {
    if (mouse_.buttons == kRightButton) ExitDialog();
    if (mouse_.buttons != kLeftButton) return;
    const int row = mouse_.row;
    const int col = mouse_.col;
    const bool besideWindow = row >= kWindowTopRow && row <= kWindowBottomRow;
    const bool acrossWindow = col >= kWindowLeftCol && col <= kWindowRightCol;
    if (OnDefaultTitle(row, col)) About();
    if (OnLabel(kExitLabel, row, col)) action_ = BrowseQuit;
    if (OnLabel(kHelpLabel, row, col)) Help();
    if (OnLabel(kSearchLabel, row, col) && Search()) ShowMatch();
    if (OnLabel(kAboutLabel, row, col)) About();
    if (col == kFrameLeftCol && besideWindow) key_ = kKeyLeft;
    if (col == kFrameRightCol && besideWindow) key_ = kKeyRight;
    if (row == kTitleLineRow && acrossWindow) key_ = kKeyUp;
    if (row == kFrameBottomRow && acrossWindow) key_ = kKeyDown;
    if ((row == kFrameBottomRow || row == kTitleLineRow) &&
        (col == kFrameRightCol || col == kFrameLeftCol)) {  // the four corners
      key_ = row == kFrameBottomRow ? kKeyDown : kKeyUp;
      state_.ColOffset = BoundColOffset(state_.ColOffset + (col == kFrameRightCol ? 1 : -1));
      action_ = BrowseRedraw;
    }
  }

  // The key rules the loop claims for itself, in the order of their numbers; every other key
  // stays for the engine.
  void ApplyKeyRules() {
    // The move to a match reads the keyboard once more: an Esc, F5 or F3 typed while the search
    // ran goes through the rules before it again, not to the engine, which would close the
    // file on the Esc before the exit rule saw it and drop the other two. Each further pass
    // follows a search the user confirmed, so the passes end with the user's keys.
    for (;;) {
      if (args_.pager) ApplyPagerKey();
      ApplyExitKeyRule();
      if (key_ == kKeyF5) About();
      if (key_ == kKeyF3) Search();
      if (key_ == kKeyShiftF3) SearchBack();
      if (search_.FoundOffset <= 0) break;
      ShowMatch();
    }
    if (key_ == kKeyF1) Help();
    if (key_ == kKeyCtrlG) GoToLine();
    if (key_ == kKeyTab) {
      state_.ColOffset = BoundColOffset(state_.ColOffset + 8);
      action_ = BrowseRedraw;
    }
    if (key_ == kKeyShiftTab) {
      state_.ColOffset = BoundColOffset(state_.ColOffset - 8);
      action_ = BrowseRedraw;
    }
  }

  // Key rule 1: Esc asks whether to leave, and the engine never sees that Esc. After a yes the
  // Esc stays in Key; the normal exit closes the file without looking at it.
  void ApplyExitKeyRule() {
    if (key_ != kKeyEsc) return;
    if (!ExitDialog()) key_ = 0;
  }

  // The exit confirmation; true when the user chose to leave.
  bool ExitDialog() {
    const bool leave = ConfirmExit(dialogs_, args_.title) == 1;
    action_ = leave ? BrowseQuit : BrowseRedraw;
    return leave;
  }

  // The default title's cells (columns 36 to 41) open the About screen; another title's cells
  // do nothing.
  bool OnDefaultTitle(int row, int col) const {
    const int length = static_cast<int>(kDefaultTitle.size());
    const int first = TitleColumn(length);
    return args_.title == kDefaultTitle && row == kTitleRow && col >= first && col < first + length;
  }

  // The help and the About screen draw over the window, which the engine then draws again.
  void Help() {
    ShowHelp(dialogs_, mouseStatus_);
    action_ = BrowseRedraw;
  }
  void About() {
    ShowAbout(dialogs_, kNoticeLine);
    action_ = BrowseRedraw;
  }

  // The search state readied for the file shown now: its text is matched as the engine reads the
  // file (characters in UTF-8 text, bytes in a PC file), and the file may have been opened
  // afresh since the last search. Every way into a search takes the state from here.
  SearchState& ShownFileSearch() {
    search_.Encoding = engine_.encoding();
    return search_;
  }

  // The search dialog; true when it found a match, which the match step then shows.
  bool Search() {
    if (SearchDialog(dialogs_, files_, args_.fileName, ShownFileSearch())) action_ = BrowseRedraw;
    return search_.FoundOffset > 0;
  }

  // Shift+F3: the previous match, which the match step then shows as it shows a forward one.
  void SearchBack() {
    const auto top = static_cast<int64_t>(TopLinePosition(state_)) + 1;
    if (SearchPrevious(dialogs_, files_, args_.fileName, ShownFileSearch(), top)) {
      action_ = BrowseRedraw;
    }
  }

  // Ctrl+G: the line asked for comes to the top on the next call, which draws the window over
  // the box; with no line to go to, the window is drawn again as it was.
  void GoToLine() {
    state_.TargetLine = GoToLineDialog(dialogs_);
    action_ = state_.TargetLine != 0 ? BrowseContinue : BrowseRedraw;
  }

  // The match step: the line holding the match becomes the window's top line, and the first
  // place on its row that matches the search text is shown in palette slot 1 until the window
  // is next drawn. The row is the top row unless the window could not move that far (the end
  // page, a short file), when the line shows further down. Nothing is highlighted when the row
  // shows no match (it lies right of the columns shown, or runs across a line end or a tab's
  // cells), rather than cells that are not the match.
  void ShowMatch() {
    state_.TargetOffset = static_cast<uint64_t>(search_.FoundOffset);
    action_ = BrowseContinue;
    engine_.KnowLines(search_.LinesPassed);
    engine_.BrowseFile(engineFileName_, key_, action_, state_, buffer_);
    const int row = kWindowTopRow + std::max(engine_.TargetRow(), 0);
    if (search_.Encoding == TextEncoding::kUtf8) {
      ShowUtf8Match(row);
    } else {
      ShowPcMatch(row);
    }
    search_.FoundOffset = 0;
  }

  void ShowPcMatch(int rowOnScreen) {
    std::string row(kWindowRightCol - kWindowLeftCol + 1, ' ');
    screen_.ReadScreenText(rowOnScreen, kWindowLeftCol, row);
    const std::optional<std::string> pattern = Cp437Bytes(Utf8Characters(search_.SearchPattern));
    const int at = pattern ? FindPattern(1, row, *pattern) : 0;
    if (at > 0) {
      const std::string match = row.substr(at - 1, pattern->size());
      input_.MouseHide();
      screen_.PrintAt(match, rowOnScreen, kWindowLeftCol + at - 1, palette_[1]);
      input_.MouseShow();
    }
  }

  // In UTF-8 text the row is read as its characters and the match covers exactly the cells of
  // the characters that matched, both cells of a wide one.
  void ShowUtf8Match(int rowOnScreen) {
    const int width = kWindowRightCol - kWindowLeftCol + 1;
    const ScreenCharacters row = screen_.ReadScreenCharacters(rowOnScreen, kWindowLeftCol, width);
    const Utf8PatternMatcher matcher(Utf8Characters(search_.SearchPattern));
    size_t length = 0;
    const size_t at = matcher.Find(row.text, 0, true, &length);
    if (at == Utf8PatternMatcher::npos || length == 0) return;
    // Every cell but a wide character's right one gives the text a byte at least, so the match
    // ends in the cell before the next character's.
    const int first = row.cellOfByte[at];
    const size_t end = at + length;
    const int last = end < row.text.size() ? row.cellOfByte[end] - 1 : width - 1;
    input_.MouseHide();
    PaintWindow(screen_, rowOnScreen, kWindowLeftCol + first, rowOnScreen, kWindowLeftCol + last,
                palette_[1]);
    input_.MouseShow();
  }

  // A file that changes while it is viewed: the file line's size follows what the engine
  // measured (no more often than the engine looks, once a turn at most), and row 24 names once
  // a change that the window showed by itself.
  void ShowFileNews() {
    const FileChange change = engine_.TakeFileChange();
    const std::optional<uint64_t> size = engine_.FileSize();
    // Sizes on the file line stop at 4 GiB, as the stamp's do.
    const uint32_t shown =
        size ? static_cast<uint32_t>(std::min<uint64_t>(*size, UINT32_MAX)) : shownSize_;
    if (change == FileChange::kNone && shown == shownSize_) return;
    input_.MouseHide();
    if (shown != shownSize_) {
      shownSize_ = shown;
      FileStampRecord stamp = stamp_;
      stamp.size = shown;
      std::string text = StampSize(stamp);
      text.resize(kStampSizeWidth, ' ');
      screen_.PrintAt(text, kFileLineRow, kStampSizeCol, palette_[0]);
    }
    if (change != FileChange::kNone) {
      screen_.PrintAt(std::string(80, ' '), kMessageRow, 1, palette_[0]);
      screen_.PrintAt(change == FileChange::kTruncated
                          ? "File Was Truncated - Its New End Is Shown"
                          : "File Was Replaced - The New File Is Shown",
                      kMessageRow, 1, palette_[4]);
    }
    input_.MouseShow();
  }

  // Standard input stopped arriving early (its copy met a full disk): the view keeps what came
  // before, and row 24 says why, once.
  void ShowInputFailure() {
    const uint16_t code = notices_.InputFailure();
    if (code == 0) return;
    inputFailureShown_ = true;
    screen_.PrintAt(files_.DosErrorText(DosErrorNumber(code)) + " - The Rest Of The Input Is Lost",
                    kMessageRow, 1, palette_[4]);
  }

  // The error exit: the message on row 24 until a key or click, then a clear screen.
  void ShowMessageAndLeave(const std::string& message) {
    end_ = ViewerEnd::kError;
    screen_.PrintAt(message + " - Press Any Key To Continue...", kMessageRow, 1, palette_[4]);
    input_.WaitKeyOrClick();
    screen_.PrintAt(std::string(60, ' '), kMessageRow, 1, palette_[0]);
    input_.MouseShow();
    screen_.ClearScreen(-1);
  }

  HostNotices& notices_;
  Screen& screen_;
  Input input_;
  DosFiles files_;
  BrowseEngine engine_;
  const ViewerArguments args_;

  Palette palette_{};
  FileStampRecord stamp_;
  BrowseState state_;
  ViewBuffer buffer_{};
  std::string engineFileName_;
  KeyCode key_ = 0;
  uint16_t action_ = BrowseOpen;
  std::string mouseStatus_;
  bool inputFailureShown_ = false;
  bool startLinePending_ = false;
  ViewerEnd end_ = ViewerEnd::kLeft;
  uint32_t shownSize_ = 0;  // the size the file line shows
  MouseState mouse_;
  const DialogContext dialogs_{screen_, input_, palette_, args_.colorScheme == "MONO"};
  SearchState search_;
};

}  // namespace

ViewerEnd RunViewer(Machine& machine, Screen& screen, const ViewerArguments& args) {
  return Viewer(machine, screen, args).Run();
}

}  // namespace drk
