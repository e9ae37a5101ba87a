// The keyboard BIOS's type-ahead buffer, bounded as on a PC: it takes no key while it is full.
// A side whose keys must not be lost holds them back until one has been taken.
#pragma once

#include <cstddef>
#include <deque>

#include "machine/machine.h"

namespace drk {

class KeyBuffer {
 public:
  // A PC holds 15 keys; this one holds a little more so that a pasted word survives.
  static constexpr size_t kCapacity = 32;

  // False when the key was lost.
  bool Put(KeyPair key) {
    if (keys_.size() >= kCapacity) return false;
    keys_.push_back(key);
    return true;
  }
  bool empty() const { return keys_.empty(); }
  size_t size() const { return keys_.size(); }
  // The oldest key, left in the buffer; the buffer must not be empty.
  KeyPair Front() const { return keys_.front(); }
  // The oldest key; the buffer must not be empty.
  KeyPair Take() {
    const KeyPair key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  std::deque<KeyPair> keys_;
};

}  // namespace drk
