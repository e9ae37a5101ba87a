// A file whose reads never come back, as a stalled network or FUSE file gives: the viewer waits
// in its read with the terminal in its hands, and the signals a user has at hand still work. A
// termination signal ends the run with the terminal restored; the suspend key gives the shell
// its terminal back, and the shell's kill then ends the job.
//
// The file is served by a small FUSE file system of this test's own, mounted in a mount
// namespace of its own (as root, or in a user namespace where the user may open /dev/fuse):
// every read of its one file waits until the reader is interrupted, and is then answered with
// EINTR, as a file system that honours interrupts answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hostile/viewer_session.h"
#include "support/temp_dir.h"

namespace drk::test {
namespace {

constexpr uint64_t kRootNode = 1;
constexpr uint64_t kFileNode = 2;
constexpr const char* kFileName = "stalled.txt";

class StalledFileSystem {
 public:
  // Mounts the file system on `dir`; the reason when this host does not allow it.
  std::string Mount(const std::string& dir) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0) {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return "no user namespace";
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    } else if (::unshare(CLONE_NEWNS) != 0) {
      return "no mount namespace";
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "no private /";
    fd_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd_ < 0) return "/dev/fuse cannot be opened";
    const std::string options = "fd=" + std::to_string(fd_) +
                                ",rootmode=40000,user_id=" + std::to_string(::geteuid()) +
                                ",group_id=" + std::to_string(::getegid());
    if (::mount("stalled", dir.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      return std::string("no FUSE mount: ") + std::strerror(errno);
    }
    dir_ = dir;
    server_ = std::thread([this] { Serve(); });
    return "";
  }

  ~StalledFileSystem() {
    stop_ = true;
    if (server_.joinable()) server_.join();
    if (!dir_.empty()) ::umount2(dir_.c_str(), MNT_DETACH);
    if (fd_ >= 0) ::close(fd_);
  }

  // Waits up to 30 s (a sanitized run on a loaded machine) for a read to be held.
  bool WaitForHeldRead() const {
    for (int i = 0; i < 3000 && held_ == 0; ++i) usleep(10 * 1000);
    return held_ != 0;
  }

 private:
  static fuse_attr Attr(uint64_t node) {
    fuse_attr attr{};
    attr.ino = node;
    attr.mode = node == kRootNode ? S_IFDIR | 0755 : S_IFREG | 0644;
    attr.nlink = 1;
    attr.size = node == kRootNode ? 0 : 100000;
    attr.uid = ::geteuid();
    attr.gid = ::getegid();
    attr.blksize = 4096;
    return attr;
  }

  void Reply(uint64_t unique, int error, const void* body = nullptr, size_t size = 0) {
    std::vector<char> out(sizeof(fuse_out_header) + size);
    fuse_out_header header{static_cast<uint32_t>(out.size()), error, unique};
    std::memcpy(out.data(), &header, sizeof header);
    if (size > 0) std::memcpy(out.data() + sizeof header, body, size);
    (void)!::write(fd_, out.data(), out.size());
  }

  void Serve() {
    std::vector<char> buffer(1 << 18);
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n < static_cast<ssize_t>(sizeof(fuse_in_header))) {
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT)) continue;
        return;  // unmounted
      }
      fuse_in_header in;
      std::memcpy(&in, buffer.data(), sizeof in);
      const char* body = buffer.data() + sizeof in;
      Answer(in, body);
    }
  }

  void Answer(const fuse_in_header& in, const char* body) {
    switch (in.opcode) {
      case FUSE_INIT: {
        fuse_init_in init;
        std::memcpy(&init, body, sizeof init);
        fuse_init_out out{};
        out.major = FUSE_KERNEL_VERSION;
        out.minor = std::min<uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
        out.max_readahead = init.max_readahead;
        out.max_write = 4096;
        out.time_gran = 1;
        Reply(in.unique, 0, &out, sizeof out);
        return;
      }
      case FUSE_LOOKUP: {
        if (in.nodeid != kRootNode || std::strcmp(body, kFileName) != 0) {
          Reply(in.unique, -ENOENT);
          return;
        }
        fuse_entry_out out{};
        out.nodeid = kFileNode;
        out.generation = 1;
        out.entry_valid = out.attr_valid = 3600;
        out.attr = Attr(kFileNode);
        Reply(in.unique, 0, &out, sizeof out);
        return;
      }
      case FUSE_GETATTR: {
        fuse_attr_out out{};
        out.attr_valid = 3600;
        out.attr = Attr(in.nodeid);
        Reply(in.unique, 0, &out, sizeof out);
        return;
      }
      case FUSE_OPEN: {
        fuse_open_out out{};
        out.fh = 1;
        out.open_flags = FOPEN_DIRECT_IO;  // every read reaches this server
        Reply(in.unique, 0, &out, sizeof out);
        return;
      }
      case FUSE_READ:
        held_ = in.unique;  // never answered, unless interrupted
        return;
      case FUSE_INTERRUPT: {
        fuse_interrupt_in interrupt;
        std::memcpy(&interrupt, body, sizeof interrupt);
        if (interrupt.unique == held_) held_ = 0;
        Reply(interrupt.unique, -EINTR);
        return;
      }
      case FUSE_FORGET:
      case FUSE_BATCH_FORGET:
        return;
      case FUSE_FLUSH:
      case FUSE_RELEASE:
        Reply(in.unique, 0);
        return;
      default:
        Reply(in.unique, -ENOSYS);
        return;
    }
  }

  int fd_ = -1;
  std::string dir_;
  std::thread server_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> held_{0};
};

class StalledFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string reason = files_.Mount(dir_.path().string());
    if (!reason.empty()) GTEST_SKIP() << "no FUSE file system here: " << reason;
    file_ = (dir_.path() / kFileName).string();
  }

  TempDir dir_;
  StalledFileSystem files_;
  std::string file_;
};

TEST_F(StalledFile, TerminationSignalsDuringAReadEndTheRunWithTheTerminalRestored) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    PtySession s(kXterm, {DRK_PROGRAM, DosField(file_)});
    ASSERT_TRUE(files_.WaitForHeldRead());
    ASSERT_TRUE(s.WaitFor([&] { return s.altScreen; })) << ScreenText(s);
    ::kill(s.pid(), signal);
    const int status = s.WaitExit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    ExpectRestored(s);
  }
}

// In a shell with job control, as a user at a hung screen has it.
TEST_F(StalledFile, SuspendKeyDuringAReadGivesTheShellItsTerminalAndKillEndsTheJob) {
  PtySession s({{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"PS1", "shell$ "}},
               {"/bin/bash", "--norc", "--noprofile", "-i"});
  ASSERT_TRUE(s.WaitForRow(1, "shell$ ")) << s.Picture();
  s.Send(std::string(DRK_PROGRAM) + " '" + DosField(file_) + "'\r");
  ASSERT_TRUE(files_.WaitForHeldRead());
  ASSERT_TRUE(s.WaitFor([&] { return s.altScreen; })) << s.Picture();

  s.Send("\x1a");  // Ctrl+Z
  ASSERT_TRUE(s.WaitFor([&] { return s.Picture().find("Stopped") != std::string::npos; }))
      << s.Picture();
  EXPECT_FALSE(s.altScreen);
  EXPECT_TRUE(s.cursorVisible);
  EXPECT_EQ(s.mouseMode, VTERM_PROP_MOUSE_NONE);

  const std::string stopped = s.Picture();
  s.Send("kill %1\r");
  // The shell tells of the job's end when it next looks.
  EXPECT_TRUE(s.WaitFor([&] {
    s.Send("jobs\r");
    return s.WaitFor([&] { return s.Picture().find("Terminated") != std::string::npos; }, 300);
  })) << s.Picture();
  EXPECT_NE(s.Picture().find(stopped.substr(0, stopped.find("shell$"))), std::string::npos)
      << "the shell's screen was cleared:\n"
      << s.Picture();
  s.Send("exit\r");
  s.WaitExit();
}

}  // namespace
}  // namespace drk::test
