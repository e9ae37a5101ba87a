#include "dosfile/dosfile.h"

#include <algorithm>
#include <limits>

#include "dosfile/error_messages.h"

namespace drk {

namespace {

// Codes handed to RecordDosError: 0 to 18 as DOS returns them, 19 and up the file services'
// own conditions.
constexpr uint16_t kCodeInvalidHandle = 6;
constexpr uint16_t kCodeBadName = 19;
constexpr uint16_t kCodeShortRead = 23;
constexpr uint16_t kCodeEmptyBuffer = 27;
constexpr uint16_t kCodeLockViolation = 30;
constexpr uint16_t kCodeSharingViolation = 31;

constexpr uint16_t kExtendedSharingViolation = 32;
constexpr uint16_t kExtendedLockViolation = 33;

constexpr uint16_t kStampMask = kAttrHidden | kAttrSystem | kAttrDirectory;                 // 16h
constexpr uint16_t kExistsMask = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;  // 27h

constexpr size_t kLongestName = 78;

// DosErrorMap: code (0 to 33, larger codes read as 33) to error number.
constexpr std::array<int16_t, 34> kDosErrorMap{
    0,  127, 53, 76, 78, 75, 52, 127, 127, 127, 127, 127, 127, 127, 127, 77, 75,
    74, 53,  64, 58, 61, 67, 62, 80,  81,  82,  83,  84,  73,  85,  86,  87, 127};

// CriticalErrorMap: critical-error code (0 to 13, larger codes read as 13) to error number.
constexpr std::array<int16_t, 14> kCriticalErrorMap{70, 68, 71, 57, 57, 57, 57,
                                                    72, 57, 27, 25, 57, 57, 127};

uint16_t Word(const FindArea& area, size_t at) {
  return static_cast<uint16_t>(area[at] | (area[at + 1] << 8));
}

}  // namespace

class DosFiles::Handler final : public drk::CriticalErrorHandler {
 public:
  explicit Handler(DosFiles& owner) : owner_(owner) {}
  uint8_t OnCriticalError(uint8_t code) override { return owner_.CriticalErrorHandler(code); }

 private:
  DosFiles& owner_;
};

// The frame of every file operation: the program's handler is in force from its start to its
// end, whichever way the operation leaves.
class DosFiles::Operation {
 public:
  explicit Operation(DosFiles& files) : files_(files) { files_.BeginDosOperation(); }
  ~Operation() { files_.EndDosOperation(); }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

 private:
  DosFiles& files_;
};

DosFiles::DosFiles(Dos& dos) : dos_(dos), handler_(std::make_unique<Handler>(*this)) {}

DosFiles::~DosFiles() = default;

void DosFiles::BeginDosOperation() {
  savedVector_ = dos_.GetCriticalErrorVector();
  dos_.SetCriticalErrorVector(handler_.get());
  majorVersion_ = dos_.MajorVersion();
  dosErrorCode_ = 0;
  criticalError_ = false;
}

void DosFiles::EndDosOperation() {
  dos_.SetCriticalErrorVector(savedVector_);
}

template <typename Service>
auto DosFiles::DosCall(Service service) -> std::optional<decltype(service())> {
  auto reply = service();
  if (criticalError_) {
    criticalError_ = false;
    return std::nullopt;
  }
  return reply;
}

// Runs inside a DOS service: it records the error and tells DOS to ignore it, so that DOS
// finishes the service with a failure instead of prompting the user.
uint8_t DosFiles::CriticalErrorHandler(uint8_t code) {
  const ExtendedErrorReport report =
      majorVersion_ >= 3 ? QueryExtendedError() : ExtendedErrorReport{};
  if (report.conflict) {
    RecordDosError(report.code);
  } else {
    dosErrorCode_ = kCriticalErrorMap[std::min<uint8_t>(code, 13)];
  }
  criticalError_ = true;
  return 0;
}

DosFiles::ExtendedErrorReport DosFiles::QueryExtendedError() {
  const uint16_t extended = dos_.ExtendedError();
  if (extended == kExtendedSharingViolation) return {true, kCodeSharingViolation};
  if (extended == kExtendedLockViolation) return {true, kCodeLockViolation};
  return {false, extended};
}

int16_t DosErrorNumber(uint16_t code) {
  return kDosErrorMap[std::min<uint16_t>(code, 33)];
}

void DosFiles::RecordDosError(uint16_t code) {
  dosErrorCode_ = DosErrorNumber(code);
}

bool DosFiles::PrepareName(std::string_view name) {
  if (name.empty() || name.size() > kLongestName) {
    RecordDosError(kCodeBadName);
    return false;
  }
  std::copy(name.begin(), name.end(), dosNameBuffer_.begin());
  dosNameBuffer_[name.size()] = '\0';
  return true;
}

// The viewer never writes: asking for write access as well would refuse every file the user
// may not write (a read-only checkout, a package's files) and end the run over it.
void DosFiles::FileOpen(std::string_view name, int16_t& handle) {
  OpenWithAccess(name, kOpenReadOnlyDenyWrite, handle);
}

void DosFiles::FileOpenReadOnly(std::string_view name, int16_t& handle) {
  OpenWithAccess(name, kOpenReadOnly, handle);
}

void DosFiles::OpenWithAccess(std::string_view name, uint8_t access, int16_t& handle) {
  Operation frame(*this);
  handle = -1;  // the failure output, replaced only by a successful open
  if (!PrepareName(name)) return;
  const auto reply = DosCall([&] { return dos_.Open(dosNameBuffer_.data(), access); });
  if (!reply) return;
  if (!reply->carry) {
    handle = static_cast<int16_t>(reply->ax);
    return;
  }
  uint16_t code = reply->ax;
  if (code == kDosAccessDenied && majorVersion_ >= 3) {
    const ExtendedErrorReport report = QueryExtendedError();
    if (report.conflict) code = report.code;
  }
  RecordDosError(code);
}

void DosFiles::FileClose(int16_t handle) {
  Operation frame(*this);
  const auto dosHandle = static_cast<uint16_t>(handle);
  if (dosHandle <= 4) {
    RecordDosError(kCodeInvalidHandle);
    return;
  }
  const auto reply = DosCall([&] { return dos_.Close(dosHandle); });
  if (reply && reply->carry) RecordDosError(reply->ax);
}

// The position is counted from the start of the file.
void DosFiles::FileSeek(int16_t handle, int64_t position) {
  Operation frame(*this);
  if (handle == 0) {
    RecordDosError(kCodeInvalidHandle);
    return;
  }
  const auto reply =
      DosCall([&] { return dos_.Seek(static_cast<uint16_t>(handle), kSeekFromStart, position); });
  if (reply && reply->carry) RecordDosError(reply->error);
}

void DosFiles::FileRead(int16_t handle, std::string& buffer) {
  Operation frame(*this);
  if (buffer.empty()) {
    RecordDosError(kCodeEmptyBuffer);
    return;
  }
  // One DOS read moves at most 65,535 bytes; a longer buffer takes several.
  auto* bytes = reinterpret_cast<uint8_t*>(buffer.data());
  size_t done = 0;
  while (done < buffer.size()) {
    const auto count = static_cast<uint16_t>(std::min<size_t>(buffer.size() - done, 0xFFFF));
    const auto reply =
        DosCall([&] { return dos_.Read(static_cast<uint16_t>(handle), bytes + done, count); });
    if (!reply) return;
    if (reply->carry) {
      RecordDosError(reply->ax);
      return;
    }
    done += reply->ax;
    if (reply->ax < count) {
      RecordDosError(kCodeShortRead);
      return;
    }
  }
}

std::optional<uint64_t> DosFiles::MoveFilePointer(uint16_t handle, uint8_t method, int64_t offset) {
  const auto reply = DosCall([&] { return dos_.Seek(handle, method, offset); });
  if (!reply) return std::nullopt;
  if (reply->carry) {
    RecordDosError(reply->error);
    return std::nullopt;
  }
  return reply->position;
}

int64_t DosFiles::FileSize(int16_t handle) {
  Operation frame(*this);
  const auto dosHandle = static_cast<uint16_t>(handle);
  const auto here = MoveFilePointer(dosHandle, kSeekFromCurrent, 0);
  if (!here) return -1;
  const auto end = MoveFilePointer(dosHandle, kSeekFromEnd, 0);
  if (!end) return -1;
  if (!MoveFilePointer(dosHandle, kSeekFromStart, static_cast<int64_t>(*here))) return -1;
  constexpr uint64_t kLargest = std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(std::min(*end, kLargest));
}

void DosFiles::FileStamp(std::string_view name, FileStampRecord& record) {
  Operation frame(*this);
  dos_.SetDiskTransferArea(&findArea_);
  if (!PrepareName(name)) return;
  record.year = 0;
  const auto reply = DosCall([&] { return dos_.FindFirst(dosNameBuffer_.data(), kStampMask); });
  if (!reply) return;
  if (reply->carry) {
    RecordDosError(reply->ax);
    return;
  }
  const uint16_t date = Word(findArea_, kFindDate);
  const uint16_t time = Word(findArea_, kFindTime);
  record.year = static_cast<uint16_t>(1980 + (date >> 9));
  record.month = (date >> 5) & 0x0F;
  record.day = date & 0x1F;
  record.hour = time >> 11;
  record.minute = (time >> 5) & 0x3F;
  record.second = static_cast<uint16_t>((time & 0x1F) * 2);
  record.size = Word(findArea_, kFindSize) | (uint32_t{Word(findArea_, kFindSize + 2)} << 16);
  record.attribute = findArea_[kFindAttribute];
}

int16_t DosFiles::FileExists(std::string_view name) {
  Operation frame(*this);
  dos_.SetDiskTransferArea(&findArea_);
  if (!PrepareName(name)) return 0;
  const auto reply = DosCall([&] { return dos_.FindFirst(dosNameBuffer_.data(), kExistsMask); });
  if (!reply) return 0;
  if (!reply->carry) return -1;
  if (reply->ax != kDosFileNotFound) RecordDosError(reply->ax);
  return 0;
}

// The text is built in the name buffer, as the callers expect; they copy the result at once.
std::string DosFiles::DosErrorText(int16_t number) {
  const std::string_view text = ErrorMessage(number);
  std::copy(text.begin(), text.end(), dosNameBuffer_.begin());
  dosNameBuffer_[text.size()] = '\0';
  return std::string(dosNameBuffer_.data(), text.size());
}

}  // namespace drk
