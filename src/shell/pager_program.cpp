// dorsik's run: the conventions of a Unix pager around the same viewer.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dosfile/dosfile.h"
#include "machine/cp437.h"
#include "machine/unicode.h"
#include "screen/text_rules.h"
#include "screen/video.h"
#include "search/utf8_pattern.h"
#include "shell/command_line.h"
#include "shell/program.h"
#include "shell/viewer.h"

namespace drk {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr uint16_t kStandardInput = 0;
constexpr uint16_t kStandardOutput = 1;
constexpr uint16_t kStandardError = 2;

bool Write(Dos& dos, uint16_t handle, std::string_view text) {
  return !dos.Write(handle, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))
              .carry;
}

// Unix line ends: the texts are for Unix terminals and scripts.
void WriteLines(Dos& dos, uint16_t handle, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) Write(dos, handle, line + "\n");
}

// The words Unix programs use for the failures a user meets first; the file services' own
// message for the rest. A find-first refuses what cannot be viewed (a FIFO, a device) in the
// same words as a search permission it lacks, so only a refused open means permission alone.
std::string Reason(DosFiles& files, bool opening) {
  const int16_t number = files.DosErrorCode();
  if (number == DosErrorNumber(kDosFileNotFound) || number == DosErrorNumber(kDosPathNotFound) ||
      number == DosErrorNumber(kDosInvalidDrive)) {
    return "No such file or directory";
  }
  if (number == DosErrorNumber(kDosAccessDenied)) {
    return opening ? "Permission denied" : "Permission denied, or not a regular file";
  }
  if (number == DosErrorNumber(kDosTooManyOpenFiles)) return "Too many open files";
  return files.DosErrorText(number);
}

// Why the named file cannot be viewed; nothing when it can. Nothing has been drawn yet.
std::optional<std::string> CannotView(DosFiles& files) {
  FileStampRecord stamp;
  files.FileStamp(kGivenFileName, stamp);
  if (files.DosErrorFlag()) return Reason(files, false);
  if ((stamp.attribute & kAttrDirectory) != 0) return "Is a directory";
  int16_t handle = -1;
  files.FileOpenReadOnly(kGivenFileName, handle);
  if (handle == -1) return Reason(files, true);
  files.FileClose(handle);
  return std::nullopt;
}

// The path as the file line shows it, in the screen's code page 437: a path in UTF-8, as the
// system's names mostly are, shows its characters (one the code page lacks as "?"); any other
// path shows its bytes.
std::string FileLineName(const std::string& path) {
  const std::span bytes(reinterpret_cast<const uint8_t*>(path.data()), path.size());
  if (!LooksLikeUtf8(bytes, false)) return path;
  std::string shown;
  for (char32_t c : Utf8Characters(path))
    shown += static_cast<char>(Cp437FromUnicode(c).value_or('?'));
  return shown;
}

// The file, or standard input, copied to standard output unchanged, as a pager does when its
// output is not a terminal. Reads of standard input give what has come, so a slow pipe flows.
int PassThrough(Dos& dos, DosFiles& files, const PagerCommand& command) {
  uint16_t handle = kStandardInput;
  if (command.path) {
    int16_t opened = -1;
    files.FileOpenReadOnly(kGivenFileName, opened);
    if (opened == -1) {
      Write(dos, kStandardError,
            "dorsik: " + ShownInMessage(*command.path) + ": " + Reason(files, true) + "\n");
      return kExitFailure;
    }
    handle = static_cast<uint16_t>(opened);
  }
  std::vector<uint8_t> piece(32768);
  int status = 0;
  for (;;) {
    const DosReply read = dos.Read(handle, piece.data(), static_cast<uint16_t>(piece.size()));
    if (read.carry) {
      const std::string name = command.path ? ShownInMessage(*command.path) : "standard input";
      Write(dos, kStandardError,
            "dorsik: " + name + ": " + files.DosErrorText(DosErrorNumber(read.ax)) + "\n");
      status = kExitFailure;
      break;
    }
    if (read.ax == 0) break;
    if (dos.Write(kStandardOutput, std::span(piece.data(), read.ax)).carry) {
      Write(dos, kStandardError, "dorsik: standard output: the write failed\n");
      status = kExitFailure;
      break;
    }
  }
  if (handle != kStandardInput) dos.Close(handle);
  return status;
}

}  // namespace

int RunPager(Machine& machine, const PagerCommand& command) {
  Dos& dos = machine.dos();
  switch (command.run) {
    case PagerRun::kHelp:
      WriteLines(dos, kStandardOutput, PagerHelpText());
      return 0;
    case PagerRun::kVersion:
      WriteLines(dos, kStandardOutput, PagerVersionText());
      return 0;
    case PagerRun::kUsageError:
      WriteLines(dos, kStandardError, {PagerUsageErrorLine(command.error)});
      return kExitUsage;
    case PagerRun::kView:
      break;
  }
  if (!command.path && IsConsole(dos, kStandardInput, kDeviceConsoleInput)) {
    WriteLines(dos, kStandardError,
               {PagerUsageErrorLine("no FILE given, and standard input is a terminal")});
    return kExitUsage;
  }

  DosFiles files(dos);
  if (command.path) {
    if (const std::optional<std::string> reason = CannotView(files)) {
      Write(dos, kStandardError,
            "dorsik: " + ShownInMessage(*command.path) + ": " + *reason + "\n");
      return kExitFailure;
    }
  }
  if (!IsConsole(dos, kStandardOutput, kDeviceConsoleOutput)) {
    return PassThrough(dos, files, command);
  }

  ViewerArguments args;
  args.fileName = command.path ? kGivenFileName : kStandardInputName;
  args.title = command.title.empty() ? std::string(kDefaultTitle) : CutWithArrow(command.title, 78);
  args.colorScheme = command.mono ? "MONO" : "COLOR";
  const std::optional<std::string>& shown = command.path ? command.path : command.standardInputName;
  args.pager = PagerConventions{shown ? FileLineName(*shown) : kStandardInputName,
                                command.startLine, !command.raw};
  Screen screen(machine.video());
  const ViewerEnd end = RunViewer(machine, screen, args);
  screen.SetCursorVisible(1);
  return end == ViewerEnd::kError ? kExitFailure : 0;
}

}  // namespace drk
