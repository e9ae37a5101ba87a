// The machine layer: the one seam between Dorsik and the outside world.
//
// Everything the viewer needs from DOS, the video BIOS (with its data area, video memory and
// status ports), the keyboard BIOS and the mouse driver is one call here. The calls carry the
// meaning of the registers they stand for, and nothing more: what each subsystem makes of them
// lives in that subsystem. Two sides implement the layer: the host machine (POSIX files and the
// user's terminal) and the scripted machine (in-memory video and queued input, for tests). Code
// above the layer holds a `Machine&` and never asks which one it is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace drk {

// ---------------------------------------------------------------------------------------------
// DOS services (int 21h) and the critical-error interrupt (int 24h)

// Carry flag and AX of a finished DOS service. With carry set, AX is a DOS error code.
struct DosReply {
  bool carry = false;
  uint16_t ax = 0;
};

// Function 42h. DOS returns the new position in DX:AX; positions here are 64 bits wide so that
// files beyond 4 GiB can be viewed.
struct DosSeekReply {
  bool carry = false;
  uint16_t error = 0;     // DOS error code when carry is set
  uint64_t position = 0;  // new position from the start of the file when carry is clear
};

// The int 24h handler. DOS calls it in the middle of a service that met a device failure
// (drive not ready, unreadable sector, ...). `code` is the critical-error code (low byte of
// DI). The handler answers with the action for DOS; 0 means ignore, after which DOS completes
// the service with a failure (carry set).
class CriticalErrorHandler {
 public:
  virtual uint8_t OnCriticalError(uint8_t code) = 0;

 protected:
  ~CriticalErrorHandler() = default;
};

// The disk transfer area that find-first fills: the standard 43-byte record.
inline constexpr size_t kFindAreaSize = 43;
using FindArea = std::array<uint8_t, kFindAreaSize>;
inline constexpr size_t kFindAttribute = 0x15;  // attribute byte
inline constexpr size_t kFindTime = 0x16;       // DOS time word, little-endian
inline constexpr size_t kFindDate = 0x18;       // DOS date word, little-endian
inline constexpr size_t kFindSize = 0x1A;       // 32-bit size, little-endian
inline constexpr size_t kFindName = 0x1E;       // NUL-terminated 8.3 name

// DOS file attribute bits.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// Access codes of function 3Dh: the access in bits 0 to 2, the sharing mode in bits 4 to 6.
inline constexpr uint8_t kOpenReadOnly = 0x00;
inline constexpr uint8_t kOpenReadOnlyDenyWrite = 0x20;
inline constexpr uint8_t kOpenReadWriteDenyWrite = 0x22;

// The DOS name of what standard input sends when it is not the console. The host keeps it in
// a file of its own as it arrives; find-first and open reach that file by this name.
inline constexpr char kStandardInputName[] = "(STDIN)";

// The DOS name of the file a Unix command line named (`dorsik PATH`). The host leads it to that
// path byte for byte, of any length the host allows, so that no rule of DOS names applies to it.
inline constexpr char kGivenFileName[] = "(FILE)";

// Bits of the device information word of function 44h, subfunction 00h.
inline constexpr uint16_t kDeviceConsoleInput = 0x0001;
inline constexpr uint16_t kDeviceConsoleOutput = 0x0002;
inline constexpr uint16_t kDeviceIsDevice = 0x0080;

// Methods of function 42h.
inline constexpr uint8_t kSeekFromStart = 0;
inline constexpr uint8_t kSeekFromCurrent = 1;
inline constexpr uint8_t kSeekFromEnd = 2;

// Error codes that the file functions return in AX with carry set.
inline constexpr uint16_t kDosInvalidFunction = 1;
inline constexpr uint16_t kDosFileNotFound = 2;
inline constexpr uint16_t kDosPathNotFound = 3;
inline constexpr uint16_t kDosTooManyOpenFiles = 4;
inline constexpr uint16_t kDosAccessDenied = 5;
inline constexpr uint16_t kDosInvalidHandle = 6;
inline constexpr uint16_t kDosInvalidAccessCode = 12;
inline constexpr uint16_t kDosInvalidDrive = 15;

class Dos {
 public:
  virtual ~Dos() = default;

  // The command tail of the program segment prefix: at most 127 bytes, as DOS passes them.
  virtual std::string CommandTail() = 0;
  // 40h: write bytes to a handle (1 is standard output, 2 standard error; either may be
  // redirected).
  virtual DosReply Write(uint16_t handle, std::span<const uint8_t> bytes) = 0;
  // 1Ah: find-first fills this area from now on.
  virtual void SetDiskTransferArea(FindArea* area) = 0;
  // 35h / 25h for vector 24h.
  virtual CriticalErrorHandler* GetCriticalErrorVector() = 0;
  virtual void SetCriticalErrorVector(CriticalErrorHandler* handler) = 0;
  // 30h: AL, the major version.
  virtual uint8_t MajorVersion() = 0;
  // 3Dh: `path` is NUL-terminated. AX = handle, or the error code with carry set.
  virtual DosReply Open(const char* path, uint8_t access) = 0;
  // 3Eh.
  virtual DosReply Close(uint16_t handle) = 0;
  // 3Fh: AX = bytes read, fewer at the end of the file. Handle 0, where it is read, is standard
  // input, which gives what has come so far, and 0 bytes at its end.
  virtual DosReply Read(uint16_t handle, uint8_t* buffer, uint16_t count) = 0;
  // 42h.
  virtual DosSeekReply Seek(uint16_t handle, uint8_t method, int64_t offset) = 0;
  // 4Eh: `path` is NUL-terminated; fills the disk transfer area. Carry set and AX = 2 or 18
  // when nothing matches.
  virtual DosReply FindFirst(const char* path, uint16_t attributeMask) = 0;
  // 59h with BX = 0: AX, the extended error (32 sharing violation, 33 lock violation).
  virtual uint16_t ExtendedError() = 0;
  // 44h, subfunction 00h: AX = the device information word of the handle (DX), or the error
  // code with carry set.
  virtual DosReply DeviceInformation(uint16_t handle) = 0;
};

// ---------------------------------------------------------------------------------------------
// Video BIOS (int 10h), BIOS data area, video memory and status ports

struct VideoModeInfo {     // 0Fh
  uint8_t mode = 3;        // AL
  uint8_t columns = 80;    // AH
  uint8_t activePage = 0;  // BH
};

struct CursorInfo {       // 03h
  uint8_t startLine = 0;  // CH; bit 5 hides the cursor
  uint8_t endLine = 0;    // CL
  uint8_t row = 0;        // DH, 0-based
  uint8_t col = 0;        // DL, 0-based
};

struct EgaInfo {  // 12h with BL = 10h; BL comes back 10h without an EGA
  uint8_t bh = 0;
  uint8_t bl = 0x10;
  uint8_t ch = 0;
  uint8_t cl = 0;
};

struct DisplayCombination {  // AX = 1A00h; AL = 1Ah when supported
  uint8_t al = 0;
  uint8_t bl = 0;
};

// Offsets in the BIOS data area (segment 0040h).
inline constexpr uint16_t kBiosPageLength = 0x4C;    // word: page length in bytes
inline constexpr uint16_t kBiosCrtPort = 0x63;       // byte: low byte of the CRT controller port
inline constexpr uint16_t kBiosRowsMinusOne = 0x84;  // byte: rows on screen minus 1

// Text video memory: segment B000h (monochrome) and B800h (colour) of one 64 KiB region.
inline constexpr uint16_t kMonoSegment = 0xB000;
inline constexpr uint16_t kColorSegment = 0xB800;
inline constexpr size_t kVideoRegionSize = 0x10000;

// The character plane: beside each cell of video memory (each word from B000:0000 on), the
// character the cell shows while its byte is the stand-in. It lets the screen show characters
// that code page 437 has no glyph for, while video memory keeps one byte a cell for everything
// that reads and writes the screen as the PC does: a cell written over with another byte shows
// that byte, and the entry left beside it is never looked at again.
inline constexpr uint8_t kPlaneStandIn = 0xFE;  // a small square: what a reader of the bytes sees
inline constexpr size_t kPlaneCells = kVideoRegionSize / 2;
// The base of the right cell of a wide character, whose left cell holds the character.
inline constexpr char32_t kPlaneWideTail = 0x110000;

struct PlaneCell {
  char32_t base = 0;                // 0: none, the cell shows its byte's glyph
  std::array<char32_t, 2> marks{};  // combining marks drawn on the base; 0 when unused
  friend bool operator==(const PlaneCell&, const PlaneCell&) = default;
};

// Status ports.
inline constexpr uint16_t kHerculesStatusPort = 0x3BA;  // bit 7 changes on a Hercules card
inline constexpr uint16_t kCgaStatusPort = 0x3DA;       // bit 0 is 1 during a retrace

class VideoBios {
 public:
  virtual ~VideoBios() = default;

  virtual VideoModeInfo GetVideoMode() = 0;                                    // 0Fh
  virtual void SetCursorShape(uint8_t startLine, uint8_t endLine) = 0;         // 01h
  virtual void SetCursorPosition(uint8_t page, uint8_t row, uint8_t col) = 0;  // 02h, 0-based
  virtual CursorInfo ReadCursor(uint8_t page) = 0;                             // 03h
  // 06h: scroll the rectangle up by `lines` (0 blanks it) with the fill attribute.
  virtual void ScrollUp(uint8_t lines, uint8_t fillAttr, uint8_t top, uint8_t left, uint8_t bottom,
                        uint8_t right) = 0;
  virtual EgaInfo EgaInformation() = 0;                     // 12h, BL = 10h
  virtual DisplayCombination ReadDisplayCombination() = 0;  // 1Ah, AL = 00h

  virtual uint8_t BiosDataByte(uint16_t offset) = 0;
  virtual uint16_t BiosDataWord(uint16_t offset) = 0;

  // Video memory from `segment` (B000h or above) to the end of the region. What is stored
  // there shows on the screen.
  virtual std::span<uint8_t> VideoMemory(uint16_t segment) = 0;
  // The character plane from the cell at `segment` on, beside VideoMemory(segment): entry i
  // belongs to the cell of bytes 2i and 2i + 1 there. Empty on a side that keeps no plane,
  // where the stand-ins show as they are.
  virtual std::span<PlaneCell> CharacterPlane(uint16_t /*segment*/) { return {}; }

  virtual uint8_t ReadPort(uint16_t port) = 0;
  // The single access under a CGA retrace runs between these two.
  virtual void DisableInterrupts() = 0;
  virtual void EnableInterrupts() = 0;
};

// ---------------------------------------------------------------------------------------------
// Keyboard BIOS (int 16h)

struct KeyPair {
  uint8_t character = 0;  // AL; 0 for an extended key
  uint8_t scan = 0;       // AH
  // Beside the pair, as the character plane is beside video memory: a character typed that
  // code page 437 has no byte for, whose AL is then the plane's stand-in; 0 for every other key.
  char32_t typed = 0;
};

class KeyboardBios {
 public:
  virtual ~KeyboardBios() = default;
  // 01h: is a key waiting? The key stays in the buffer.
  virtual bool KeyWaiting() = 0;
  // What 01h gives in AX: the key a KeyWaiting that answered true found, still in the buffer.
  // Not a poll: it neither waits nor takes anything in.
  virtual KeyPair WaitingKey() const = 0;
  // 00h: waits for a key and takes it from the buffer.
  virtual KeyPair ReadKey() = 0;
};

// ---------------------------------------------------------------------------------------------
// Mouse driver (int 33h)

// The button bits of BX.
inline constexpr uint16_t kLeftButton = 1;
inline constexpr uint16_t kRightButton = 2;
inline constexpr uint16_t kMiddleButton = 4;

struct MouseReport {     // 03h
  uint16_t buttons = 0;  // BX: kLeftButton, kRightButton, kMiddleButton
  uint16_t x = 0;        // CX, driver units
  uint16_t y = 0;        // DX, driver units
};

class MouseDriver {
 public:
  virtual ~MouseDriver() = default;
  // The segment word of the int 33h vector: 0 means no driver, and int 33h must not be called.
  virtual uint16_t VectorSegment() = 0;
  virtual uint16_t Reset() = 0;     // 00h: AX = FFFFh when a driver answered
  virtual void ShowPointer() = 0;   // 01h
  virtual void HidePointer() = 0;   // 02h
  virtual MouseReport State() = 0;  // 03h
  // 0Ah with BX = 0: the cell under the pointer shows as (cell AND screen) XOR cursor.
  virtual void SetTextPointer(uint16_t screenMask, uint16_t cursorMask) = 0;
};

// ---------------------------------------------------------------------------------------------
// Host notices: what the machine that stands in for the PC has to tell the user and no PC
// service reports.

class HostNotices {
 public:
  virtual ~HostNotices() = default;
  // What standard input sends, kept under kStandardInputName, stopped arriving short: the code
  // of the failure, as the file services map their own conditions (21 for a full disk). 0 while
  // it goes on, once all has arrived, and in a run that does not view it.
  virtual uint16_t InputFailure() = 0;
  // What standard input sends is still coming: its copy goes on taking it in (in the host's
  // waits and looks at the keyboard). False once all has arrived, after a failure, and in a run
  // that does not view it.
  virtual bool InputArriving() = 0;
};

// ---------------------------------------------------------------------------------------------

class Machine {
 public:
  virtual ~Machine() = default;
  virtual Dos& dos() = 0;
  virtual VideoBios& video() = 0;
  virtual KeyboardBios& keyboard() = 0;
  virtual MouseDriver& mouse() = 0;
  virtual HostNotices& notices() = 0;
};

}  // namespace drk
