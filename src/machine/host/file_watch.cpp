#include "machine/host/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace drk {
namespace {

constexpr uint32_t kFileChanges = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr uint32_t kNameChanges = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;

// The descriptor's own link, which names its file even when the file has been renamed since
// the open.
std::string LinkOf(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// The path a descriptor was opened by, as the system knows it now; empty when it has none
// (an unnamed file, or no /proc).
std::string PathOf(int fd) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink(LinkOf(fd), error);
  if (error || !path.is_absolute()) return {};
  const std::string text = path.string();
  return text.ends_with(" (deleted)") ? std::string() : text;
}

}  // namespace

FileWatch::FileWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatch::~FileWatch() {
  if (fd_ >= 0) ::close(fd_);
}

int FileWatch::AddWatch(const std::string& path, uint32_t mask) {
  const int watch = ::inotify_add_watch(fd_, path.c_str(), mask | IN_MASK_ADD);
  if (watch >= 0) ++uses_[watch];
  return watch;
}

void FileWatch::Release(int watch) {
  const auto it = uses_.find(watch);
  if (it == uses_.end() || --it->second > 0) return;
  uses_.erase(it);
  ::inotify_rm_watch(fd_, watch);
}

void FileWatch::Add(uint16_t handle, int fd) {
  if (fd_ < 0) return;
  Remove(handle);
  const std::string path = PathOf(fd);
  if (path.empty()) return;
  const std::filesystem::path name(path);
  Watched watched;
  watched.file = AddWatch(LinkOf(fd), kFileChanges);
  watched.directory = AddWatch(name.parent_path().string(), kNameChanges | IN_ONLYDIR);
  watched.name = name.filename().string();
  if (watched.file < 0 && watched.directory < 0) return;
  watched_[handle] = std::move(watched);
}

void FileWatch::Remove(uint16_t handle) {
  const auto it = watched_.find(handle);
  if (it == watched_.end()) return;
  if (it->second.file >= 0) Release(it->second.file);
  if (it->second.directory >= 0) Release(it->second.directory);
  watched_.erase(it);
}

// Word on a directory counts only for the names watched in it, so that a busy directory (the
// system's logs) does not wake the viewer for every file that comes and goes there.
bool FileWatch::TakeChanges() {
  if (fd_ < 0) return false;
  bool changed = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return changed;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_IGNORED) != 0) continue;
      for (const auto& [handle, watched] : watched_) {
        const bool onFile = event->wd == watched.file;
        const bool onName =
            event->wd == watched.directory && event->len > 0 && watched.name == event->name;
        changed = changed || onFile || onName;
      }
    }
  }
}

}  // namespace drk
