#include "machine/posix/read_ahead_dos.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "machine/posix/posix_dos.h"
#include "machine/scripted/scripted_dos.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

// The host's files, counting the reads and moves that reach them.
class CountingDos : public ScriptedDos {
 public:
  CountingDos() : ScriptedDos("") {}
  DosReply Read(uint16_t handle, uint8_t* buffer, uint16_t count) override {
    ++reads;
    return ScriptedDos::Read(handle, buffer, count);
  }
  DosSeekReply Seek(uint16_t handle, uint8_t method, int64_t offset) override {
    ++seeks;
    return ScriptedDos::Seek(handle, method, offset);
  }
  int reads = 0;
  int seeks = 0;
};

class ReadAhead : public ::testing::Test {
 protected:
  test::TempDir dir;
  CountingDos host;
  ReadAheadDos dos{host};
};

std::string RandomBytes(std::mt19937& random, size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Every read and move answers as the host's own would, in any order of small and large reads
// and moves of every method.
TEST_F(ReadAhead, AnswersAsTheHostDoes) {
  std::mt19937 random(3);
  const std::string path = dir.Write("random.bin", RandomBytes(random, 300000));
  PosixDos plain("");
  const uint16_t ours = dos.Open(path.c_str(), kOpenReadOnly).ax;
  const uint16_t theirs = plain.Open(path.c_str(), kOpenReadOnly).ax;
  std::vector<uint8_t> a(40000), b(40000);
  for (int step = 0; step < 3000; ++step) {
    const int what = static_cast<int>(random() % 10);
    if (what < 6) {
      const auto count =
          static_cast<uint16_t>(what < 5 ? 1 + random() % 16383 : 16384 + random() % 23616);
      const DosReply x = dos.Read(ours, a.data(), count);
      const DosReply y = plain.Read(theirs, b.data(), count);
      ASSERT_EQ(x.carry, y.carry) << step;
      ASSERT_EQ(x.ax, y.ax) << step;
      ASSERT_EQ(std::vector<uint8_t>(a.begin(), a.begin() + x.ax),
                std::vector<uint8_t>(b.begin(), b.begin() + y.ax))
          << step;
    } else {
      const auto method = static_cast<uint8_t>(random() % 3);
      const int64_t offset = method == kSeekFromStart
                                 ? random() % 310000
                                 : static_cast<int64_t>(random() % 20000) - 10000;
      const DosSeekReply x = dos.Seek(ours, method, offset);
      const DosSeekReply y = plain.Seek(theirs, method, offset);
      ASSERT_EQ(x.carry, y.carry) << step << " method " << int(method) << " offset " << offset;
      ASSERT_EQ(x.position, y.position) << step;
    }
  }
  EXPECT_FALSE(dos.Close(ours).carry);
  EXPECT_TRUE(dos.Close(ours).carry);  // closed: the host says so
}

// Pieces of 4 KiB as the search reads them, forwards each beginning a few bytes before the
// last one ended, or backwards each ending a few bytes after the last one began: a few host
// calls for a whole mebibyte either way.
TEST_F(ReadAhead, SmallReadsComeFromBlocksEitherWay) {
  std::mt19937 random(4);
  const std::string bytes = RandomBytes(random, 1 << 20);
  const std::string path = dir.Write("pieces.bin", bytes);
  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(backwards ? "backwards" : "forwards");
    host.reads = host.seeks = 0;
    const uint16_t handle = dos.Open(path.c_str(), kOpenReadOnlyDenyWrite).ax;
    std::vector<uint8_t> piece(4096);
    for (int64_t step = 0; step < (1 << 20) / (4096 - 5); ++step) {
      const int64_t position = backwards ? (1 << 20) - 4096 - step * (4096 - 5) : step * (4096 - 5);
      ASSERT_FALSE(dos.Seek(handle, kSeekFromStart, position).carry);
      const DosReply reply = dos.Read(handle, piece.data(), 4096);
      ASSERT_FALSE(reply.carry);
      ASSERT_EQ(std::string(piece.begin(), piece.begin() + reply.ax), bytes.substr(position, 4096));
    }
    EXPECT_LE(host.reads, 20);
    EXPECT_LE(host.seeks, 40);
    dos.Close(handle);
  }
}

// A failing device fails the read that meets it, through the installed handler, and the reads
// after it go on from where the program moves.
TEST_F(ReadAhead, AFailedReadFailsAndTheNextOneWorks) {
  const std::string path = dir.Write("notes.txt", "0123456789");
  struct Recorder : CriticalErrorHandler {
    uint8_t OnCriticalError(uint8_t code) override {
      codes.push_back(code);
      return 0;
    }
    std::vector<uint8_t> codes;
  } handler;
  dos.SetCriticalErrorVector(&handler);
  const uint16_t handle = dos.Open(path.c_str(), kOpenReadOnly).ax;
  uint8_t buffer[4] = {};
  host.FailNext(DosService::Read, 11);
  EXPECT_TRUE(dos.Read(handle, buffer, 4).carry);
  EXPECT_EQ(handler.codes, std::vector<uint8_t>{11});
  ASSERT_FALSE(dos.Seek(handle, kSeekFromStart, 6).carry);
  const DosReply reply = dos.Read(handle, buffer, 4);
  EXPECT_EQ(reply.ax, 4);
  EXPECT_EQ(std::string(buffer, buffer + 4), "6789");
  dos.Close(handle);
}

TEST_F(ReadAhead, ClosingLetsTheBlockGo) {
  const std::string path = dir.Write("notes.txt", "first");
  uint8_t buffer[5] = {};
  uint16_t handle = dos.Open(path.c_str(), kOpenReadOnly).ax;
  dos.Read(handle, buffer, 5);
  dos.Close(handle);
  dir.Write("notes.txt", "again");
  handle = dos.Open(path.c_str(), kOpenReadOnly).ax;
  EXPECT_EQ(dos.Read(handle, buffer, 5).ax, 5);
  EXPECT_EQ(std::string(buffer, buffer + 5), "again");
  dos.Close(handle);
}

}  // namespace
}  // namespace drk
