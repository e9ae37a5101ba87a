/*
 * Answers small reads from one block per handle, so the program's position and the host's file
 * pointer may stand apart between calls. A read the block can't satisfy goes through Refill, which
 * replaces the whole block; a large read drops the block and first brings the host's pointer to
 * the program's position. Seek moves only the program's position where the block allows. Open and
 * Close drop the block, which ties it to one opening of a file.
 */
#include "machine/posix/read_ahead_dos.h"

#include <algorithm>
#include <cstring>

namespace drk {

DosReply ReadAheadDos::Open(const char* path, uint8_t access) {
  const DosReply reply = host_.Open(path, access);
  if (!reply.carry) blocks_.erase(reply.ax);
  return reply;
}

DosReply ReadAheadDos::Close(uint16_t handle) {
  blocks_.erase(handle);
  return host_.Close(handle);
}

DosReply ReadAheadDos::Read(uint16_t handle, uint8_t* buffer, uint16_t count) {
  auto it = blocks_.find(handle);
  if (count >= kSmallRead) {
    if (it != blocks_.end()) {
      const Block block = std::move(it->second);
      blocks_.erase(it);
      // An unknown host pointer is an empty optional, which equals no position, so it is set
      // afresh here too.
      if (block.host != block.position) {
        const DosSeekReply back =
            host_.Seek(handle, kSeekFromStart, static_cast<int64_t>(block.position));
        if (back.carry) return {true, back.error};
      }
    }
    return host_.Read(handle, buffer, count);
  }

  if (it == blocks_.end()) {
    const DosSeekReply here = host_.Seek(handle, kSeekFromCurrent, 0);
    if (here.carry) return {true, here.error};
    Block block;
    // The new block holds no bytes, so a read of one byte or more goes on to Refill, which finds
    // the host's pointer in place and needs no seek.
    block.start = block.position = here.position;
    block.host = here.position;
    it = blocks_.emplace(handle, std::move(block)).first;
  }
  Block& block = it->second;
  if (!block.Holds(block.position) || block.position + count > block.start + block.bytes.size()) {
    // A reader going backwards (the read ends inside the block or at its start) gets the block
    // that ends where the read ends, so that the reads before it come from the block too.
    const uint64_t readEnd = block.position + count;
    const bool backwards = block.position < block.start && readEnd >= block.start &&
                           readEnd <= block.start + block.bytes.size();
    // With a block from 100000 and a read of 4096 at 96000, the read ends at 100096 and the new
    // block begins at 100096 - 61440 = 38656. A backwards read ending at 61440 or before begins it
    // at 0.
    const uint64_t from = backwards && readEnd > kBlockSize ? readEnd - kBlockSize
                          : backwards                       ? 0
                                                            : block.position;
    const DosReply refilled = Refill(handle, block, from);
    if (refilled.carry) return refilled;
  }
  const size_t offset = block.position - block.start;
  const size_t n = std::min<size_t>(count, block.bytes.size() - offset);
  std::memcpy(buffer, block.bytes.data() + offset, n);
  block.position += n;
  return {false, static_cast<uint16_t>(n)};
}

DosReply ReadAheadDos::Refill(uint16_t handle, Block& block, uint64_t from) {
  if (block.host != from) {
    const DosSeekReply moved = host_.Seek(handle, kSeekFromStart, static_cast<int64_t>(from));
    if (moved.carry) {
      block.host.reset();
      return {true, moved.error};
    }
  }
  block.start = from;
  block.bytes.resize(kBlockSize);
  const DosReply reply = host_.Read(handle, block.bytes.data(), kBlockSize);
  if (reply.carry) {
    // Where a failed read leaves the host's pointer is not known; the next read moves it.
    block.bytes.clear();
    block.host.reset();
    return reply;
  }
  block.bytes.resize(reply.ax);
  block.host = block.start + reply.ax;
  return reply;
}

DosSeekReply ReadAheadDos::Seek(uint16_t handle, uint8_t method, int64_t offset) {
  const auto it = blocks_.find(handle);
  if (it == blocks_.end()) return host_.Seek(handle, method, offset);
  Block& block = it->second;
  if (method == kSeekFromCurrent) {
    method = kSeekFromStart;
    // The host would count from its own pointer, which a refill may have left at 61440 while the
    // program is at 4096; a move by -1024 must give 3072.
    offset += static_cast<int64_t>(block.position);
  }
  if (method == kSeekFromStart && offset >= 0 && block.Holds(static_cast<uint64_t>(offset))) {
    block.position = static_cast<uint64_t>(offset);
    return {false, 0, block.position};
  }
  const DosSeekReply reply = host_.Seek(handle, method, offset);
  // The bytes stay even when the position leaves them, which lets Read recognise a step backwards.
  // After a failure the program's position stands and the host's is unknown.
  if (!reply.carry) block.position = reply.position;
  block.host = reply.carry ? std::nullopt : std::optional<uint64_t>(reply.position);
  return reply;
}

}  // namespace drk
