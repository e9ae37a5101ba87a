// DOS with read-ahead for small reads, on top of the host's file services.
//
// The search reads a file in pieces of 4 KiB, front to back with each piece beginning a little
// before the last one ended, or back to front with each ending a little after the last began.
// Straight on the host that is one call to move the file pointer and one to read for every piece,
// and those calls, not the reading, take most of the time. Here a read of less than 16 KiB comes
// from a block of 60 KiB read at once, and a move of the file pointer within the block costs no
// host call. Larger reads (the viewer engine's halves of 16 KiB) go to the host as they are, from
// the position the program has moved to. A read gives what the file held when its block was read;
// closing the file lets its block go, so the memory taken is one block for each file open with
// small reads, whatever the file's size.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "machine/machine.h"

namespace drk {

class ReadAheadDos : public Dos {
 public:
  static constexpr uint16_t kSmallRead = 16384;  // reads below this come from a block
  static constexpr uint16_t kBlockSize = 61440;

  explicit ReadAheadDos(Dos& host) : host_(host) {}

  std::string CommandTail() override { return host_.CommandTail(); }
  DosReply Write(uint16_t handle, std::span<const uint8_t> bytes) override {
    return host_.Write(handle, bytes);
  }
  void SetDiskTransferArea(FindArea* area) override { host_.SetDiskTransferArea(area); }
  CriticalErrorHandler* GetCriticalErrorVector() override { return host_.GetCriticalErrorVector(); }
  void SetCriticalErrorVector(CriticalErrorHandler* handler) override {
    host_.SetCriticalErrorVector(handler);
  }
  uint8_t MajorVersion() override { return host_.MajorVersion(); }
  DosReply FindFirst(const char* path, uint16_t attributeMask) override {
    return host_.FindFirst(path, attributeMask);
  }
  uint16_t ExtendedError() override { return host_.ExtendedError(); }
  DosReply DeviceInformation(uint16_t handle) override { return host_.DeviceInformation(handle); }

  DosReply Open(const char* path, uint8_t access) override;
  DosReply Close(uint16_t handle) override;
  DosReply Read(uint16_t handle, uint8_t* buffer, uint16_t count) override;
  DosSeekReply Seek(uint16_t handle, uint8_t method, int64_t offset) override;

 private:
  // The bytes of the file from `start` on, as read at once; the position the program has moved
  // to; and where the host's own file pointer stands, when that is known.
  struct Block {
    std::vector<uint8_t> bytes;
    uint64_t start = 0;
    uint64_t position = 0;
    std::optional<uint64_t> host;
    bool Holds(uint64_t at) const { return at >= start && at - start <= bytes.size(); }
  };

  // Reads the block afresh from file position `from`, at or before the program's position.
  DosReply Refill(uint16_t handle, Block& block, uint64_t from);

  Dos& host_;
  std::unordered_map<uint16_t, Block> blocks_;
};

}  // namespace drk
