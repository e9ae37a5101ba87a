// The scripted machine: the layer's side for tests.
//
// It runs the product's PC (machine/pc): its video BIOS on video memory the test reads and
// writes, with every adapter kind and mode the test sets, its mouse driver and its keyboard
// buffer; keys and mouse reports are queued by the test; DOS works on real files
// (usually in a temporary directory) with faults the test can inject. Input is paced by the same
// turn rule as on the host (machine/turn_clock.h), on a virtual clock: each wait at a turn's
// start hands out the next queued step. A program that polls for input nobody queued gets a
// ScriptExhausted exception instead of hanging.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/pc/key_buffer.h"
#include "machine/pc/mouse_driver.h"
#include "machine/pc/text_video.h"
#include "machine/scripted/scripted_dos.h"
#include "machine/turn_clock.h"

namespace drk {

// Thrown when the program waits for input and the script has nothing more to give.
class ScriptExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One step of input, handed out in the wait at the start of a turn (or while the program reads
// a key with none waiting): keys enter the keyboard buffer, a mouse report becomes the driver's
// state. So the main loop takes one step per turn, except that the turn after a key was found
// begins at once and takes none; a loop on the mouse alone takes one step per reading.
struct InputStep {
  std::vector<KeyPair> keys;
  // Mouse reports, handed out one per state call in order, as a driver hands out button changes
  // that came together (a press and its release); the last one then stays the driver's state.
  std::vector<MouseReport> mouse;
};

// The (character, scan code) pair of a KeyCode: 1 to 255 as a character, a negative value as an
// extended key with that scan code.
KeyPair KeyPairFor(int keyCode);

class ScriptedMachine;

// The scripted side's video memory, kept ahead of the BIOS that works on it.
struct ScriptedVideoMemory {
  std::array<uint8_t, kVideoRegionSize> memory{};                      // from B000:0000
  std::vector<PlaneCell> plane = std::vector<PlaneCell>(kPlaneCells);  // beside `memory`
};

// The PC's text-video BIOS on memory the test reads, counting what a test may want to see.
class ScriptedVideo : public ScriptedVideoMemory, public TextVideoBios {
 public:
  ScriptedVideo()
      : TextVideoBios(memory, std::span<PlaneCell, kPlaneCells>(plane.data(), kPlaneCells),
                      AdapterProfileFor(kAdapterVgaColour)) {}

  EgaInfo EgaInformation() override;
  DisplayCombination ReadDisplayCombination() override;
  uint8_t ReadPort(uint16_t port) override;
  void DisableInterrupts() override;
  void EnableInterrupts() override;

  // --- what the test reads
  int portReads = 0;           // readings of the two status ports
  int biosDetectionCalls = 0;  // calls of 12h and 1A00h
  int retraceWaits = 0;        // accesses made with interrupts disabled
  bool interruptsEnabled = true;

  // Page 0 of the screen segment (B000h on the monochrome controller, B800h otherwise): the
  // character and the attribute of a cell, 1-based.
  uint8_t Char(int row, int col) const;
  uint8_t Attr(int row, int col) const;
  // The characters of `count` cells from (row, col) on, as code page 437 bytes.
  std::string Text(int row, int col, int count) const;
  // A whole row as UTF-8 glyphs, for comparing with a picture.
  std::string RowGlyphs(int row) const;
  // The characters `count` cells from (row, col) on show, as UTF-8: a cell that holds the
  // stand-in shows its plane entry (a wide character once for its two cells, its right cell
  // nothing), every other cell its byte's glyph.
  std::string Characters(int row, int col, int count) const;
  // Fills every cell of page 0 with a character and an attribute.
  void Fill(uint8_t character, uint8_t attr);
  size_t CellOffset(int row, int col) const;
};

class ScriptedKeyboard : public KeyboardBios {
 public:
  explicit ScriptedKeyboard(ScriptedMachine& owner) : owner_(owner) {}
  bool KeyWaiting() override;
  KeyPair WaitingKey() const override { return buffer.Front(); }
  KeyPair ReadKey() override;

  KeyBuffer buffer;  // the BIOS type-ahead buffer

 private:
  ScriptedMachine& owner_;
};

// The PC's mouse driver, installed unless the test says otherwise, with the calls counted.
class ScriptedMouse : public PointerMouseDriver {
 public:
  explicit ScriptedMouse(ScriptedMachine& owner) : owner_(owner) {}
  uint16_t Reset() override;
  void ShowPointer() override;
  void HidePointer() override;
  MouseReport State() override;

  bool installed = true;
  MouseReport current;
  int shows = 0;
  int hides = 0;
  int resets = 0;
  std::deque<MouseReport> pending;  // reports of a step not yet handed out

 private:
  bool Installed() override { return installed; }
  ScriptedMachine& owner_;
};

// The host's notices as the test sets them.
class ScriptedNotices : public HostNotices {
 public:
  uint16_t InputFailure() override { return inputFailure; }
  bool InputArriving() override { return inputArriving; }
  uint16_t inputFailure = 0;
  bool inputArriving = false;
};

class ScriptedMachine : public Machine {
 public:
  // `commandTail` is what DOS passes after the program name.
  explicit ScriptedMachine(std::string commandTail = "");

  Dos& dos() override { return dos_; }
  VideoBios& video() override { return video_; }
  KeyboardBios& keyboard() override { return keyboard_; }
  MouseDriver& mouse() override { return mouse_; }
  HostNotices& notices() override { return notices_; }

  ScriptedDos& scriptedDos() { return dos_; }
  ScriptedVideo& screen() { return video_; }
  ScriptedKeyboard& keys() { return keyboard_; }
  ScriptedMouse& pointer() { return mouse_; }
  ScriptedNotices& hostNotices() { return notices_; }

  // Keys already in the BIOS buffer (typed ahead).
  void TypeAhead(int keyCode);
  // Input that arrives later, one step per wait.
  void Later(InputStep step);
  void LaterKey(int keyCode) { Later({{KeyPairFor(keyCode)}, {}}); }
  void LaterKeyPair(KeyPair pair) { Later({{pair}, {}}); }
  void LaterMouse(uint16_t buttons, int row, int col);  // 1-based cell, 80-column units
  // A step that brings no input: what another program does meanwhile (a file appended to, cut
  // short, renamed), done when the step is handed out.
  void LaterChange(std::function<void()> change);
  bool ScriptDone() const { return steps_.empty(); }
  // How many turns in a row may begin without a step before the script counts as exhausted.
  int idleTurnLimit = 20000;
  // The virtual time in milliseconds: it passes only in waits.
  int64_t nowMs() const { return nowMs_; }

  // The two polling calls and the wait for a key, under the turn rule.
  bool PollKey();
  MouseReport PollMouse();
  void AwaitKey();

 private:
  void AwaitTurn(TurnClock::Poll poll);
  // Hands out the next step; false when the script holds none.
  bool DeliverStep();

  ScriptedDos dos_;
  ScriptedVideo video_;
  ScriptedKeyboard keyboard_;
  ScriptedMouse mouse_;
  ScriptedNotices notices_;
  std::deque<InputStep> steps_;
  uint64_t stepsQueued_ = 0;
  uint64_t stepsDelivered_ = 0;
  std::deque<std::pair<uint64_t, std::function<void()>>> changes_;  // by the step's number
  TurnClock turns_;
  int64_t nowMs_ = 0;
  int idleTurns_ = 0;
};

}  // namespace drk
