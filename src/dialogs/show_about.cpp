#include "dialogs/show_about.h"

#include <string>

#include "dialogs/about_logo.h"
#include "screen/keys.h"
#include "screen/main_layout.h"
#include "screen/window.h"

namespace drk {
namespace {

constexpr std::string_view kPrompt = "Press Any Key To Continue...";

// The first page's box, rows 4 to 18 and columns 9 to 72, and its three lines of text.
constexpr int kTop = 4, kLeft = 9, kBottom = 18, kRight = 72;
constexpr int kMoreRow = 15, kMoreCol = 26, kMoreLastCol = 55;
constexpr std::string_view kMore = "Press F5 For More About Dorsik";
static_assert(kMoreLastCol - kMoreCol + 1 == kMore.size());
constexpr std::string_view kTagLine = "\xF9 A Program For Viewing Text Files \xF9";
constexpr int kNoticeRow = 17, kNoticeCol = 13;
constexpr int kBiographyCol = 34, kBiographyLastCol = 45;  // on the notice line

// The box of both further pages, rows 7 to 15 and columns 15 to 66, over the first page.
constexpr int kPageTop = 7, kPageLeft = 15, kPageBottom = 15, kPageRight = 66;

// The page about who makes the program: Dorsik has no single author, so it tells of the team
// and of where to reach it.
constexpr std::string_view kBiography[] = {
    "Dorsik is built by a small team of developers",
    "who each take one part of DRK at a time, test",
    "it on real files and real terminals, and then",
    "merge it into one tree. Reports and wishes go",
    "to the Dorsik repository's issue tracker.",
};

enum class Page { kInstallation, kBiography, kNone };

// What follows the first page, by the first rule that applies. A key never matches a click
// rule: its row and column are 0.
Page NextPage(const KeyOrClick& in) {
  const bool click = in.key == kLeftClick || in.key == kRightClick || in.key == kMiddleClick;
  if (in.key == kKeyF5) return Page::kInstallation;
  if (in.key == kLeftClick && in.row == kMoreRow && in.col >= kMoreCol && in.col <= kMoreLastCol) {
    return Page::kInstallation;
  }
  if (click && OnLabel(kAboutLabel, in.row, in.col) && in.col != kAboutLabel.firstCol) {
    return Page::kInstallation;
  }
  if (in.key == kLeftClick && in.row == kNoticeRow && in.col >= kBiographyCol &&
      in.col <= kBiographyLastCol) {
    return Page::kBiography;
  }
  return Page::kNone;
}

// The shadow (in both layouts), the cleared box and its double frame of a further page.
void DrawPageBox(const DialogContext& ui) {
  const int attr = ui.palette[1];
  PaintWindow(ui.screen, kPageTop + 1, kPageLeft + 2, kPageBottom + 1, kPageRight + 2, kShadowAttr);
  ClearWindow(ui.screen, kPageTop, kPageLeft, kPageBottom, kPageRight, attr);
  DrawBox(ui.screen, kPageTop, kPageLeft, kPageBottom, kPageRight, 2, attr);
}

void ShowInstallation(const DialogContext& ui) {
  Screen& screen = ui.screen;
  const int attr = ui.palette[1];
  DrawPageBox(ui);
  screen.PrintAt("Dorsik Installation Information", 8, 25, attr);
  screen.PrintAt(std::string(31, '\xC4'), 9, 25, attr);
  screen.PrintAt("Type Of Installation: Non Memory Resident", 10, 18, attr);
  screen.PrintAt("The Hot Key Is: Not Applicable", 11, 18, attr);
  screen.PrintAt("The Session Number Is: Not Applicable", 12, 18, attr);
  screen.PrintAt("Swap File: Not Applicable", 13, 18, attr);
  ui.input.MouseShow();
  ui.input.WaitKeyOrClick();
  ui.input.MouseHide();
  ui.input.WaitMouseRelease();
}

// The pointer stays hidden while this page waits: it was hidden once more before the page was
// drawn, and the closing shows it again.
void ShowBiography(const DialogContext& ui) {
  ui.input.MouseHide();
  DrawPageBox(ui);
  int row = 9;
  for (std::string_view line : kBiography) ui.screen.PrintAt(line, row++, 18, ui.palette[1]);
  ui.input.MouseShow();
  ui.input.WaitKeyOrClick();
  ui.input.WaitMouseRelease();
}

}  // namespace

void ShowAbout(const DialogContext& ui, std::string_view noticeLine) {
  Screen& screen = ui.screen;
  Input& input = ui.input;
  const Palette& palette = ui.palette;

  input.MouseHide();
  screen.PrintAt(kPrompt, kMessageRow, 1, palette[4]);
  if (!ui.mono) PaintWindow(screen, kTop + 1, kLeft + 2, kBottom + 1, kRight + 2, kShadowAttr);
  ClearWindow(screen, kTop, kLeft, kBottom, kRight, palette[2]);
  DrawLogo(screen, ui.mono, palette[2]);
  screen.PrintAt(kMore, kMoreRow, kMoreCol, palette[2]);
  screen.PrintAt(kTagLine, 16, 23, palette[5]);
  screen.PrintAt(noticeLine, kNoticeRow, kNoticeCol, palette[5]);

  input.MouseShow();
  const KeyOrClick in = input.WaitKeyOrClick();
  input.MouseHide();
  input.WaitMouseRelease();
  switch (NextPage(in)) {
    case Page::kInstallation:
      ShowInstallation(ui);
      break;
    case Page::kBiography:
      ShowBiography(ui);
      break;
    case Page::kNone:
      break;
  }

  screen.PrintAt(std::string(30, ' '), kMessageRow, 1, palette[4]);
  input.MouseShow();
}

}  // namespace drk
