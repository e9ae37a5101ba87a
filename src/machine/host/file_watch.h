// Word of changes to the files the viewer holds open, without polling: a wait that includes
// `fd()` ends when one of them is written or cut short, or when a file is made or moved under
// the name it was opened by (log rotation). Where the system offers no such word (no inotify),
// nothing is watched, `fd()` is -1, and a change is found at the next key instead.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace drk {

class FileWatch {
 public:
  FileWatch();
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Watches the file that host descriptor `fd` has open under `handle`, and its name in its
  // directory. A file that cannot be watched (a kept copy with no name) is left out.
  void Add(uint16_t handle, int fd);
  void Remove(uint16_t handle);

  // The descriptor to wait on while something is watched, else -1.
  int fd() const { return watched_.empty() ? -1 : fd_; }
  // Takes in the word that has come; true when it concerned a watched file.
  bool TakeChanges();

 private:
  struct Watched {
    int file = -1;       // the watch on the file itself
    int directory = -1;  // the watch on its directory, for what comes under its name
    std::string name;    // its last component
  };
  int AddWatch(const std::string& path, uint32_t mask);
  void Release(int watch);

  int fd_ = -1;
  std::map<uint16_t, Watched> watched_;
  std::map<int, int> uses_;  // a file or directory watched twice shares one watch
};

}  // namespace drk
