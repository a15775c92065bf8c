// The errors a command can raise. Each carries the Japanese text that the
// error box shows; the command that raised it ends there.
#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

class AppError : public std::runtime_error {
 public:
  explicit AppError(const std::string& text) : std::runtime_error(text) {}
};

// An I/O failure. Code() is the error table's code: 2 file not found,
// 3 bad file name, 4 too many open files, 5 access denied, 100 read past the
// end, 101 disk full, or kSystemError for a system error the table has no
// code for. Errno() is the system's error number it came from (0 if none);
// a kSystemError shows that number in its text.
class IoError : public AppError {
 public:
  explicit IoError(int code);
  int Code() const { return code_; }
  int Errno() const { return errno_; }

  // The I/O error for a failed system call, from its errno.
  static IoError FromErrno(int err);

  static constexpr int kSystemError = 0;
  static constexpr int kFileNotFound = 2;
  static constexpr int kBadFileName = 3;
  static constexpr int kTooManyOpenFiles = 4;
  static constexpr int kAccessDenied = 5;
  static constexpr int kReadPastEnd = 100;
  static constexpr int kDiskFull = 101;

 private:
  IoError(int code, int err, const std::string& text);
  int code_;
  int errno_ = 0;
};

std::string IoErrorText(int code);

// A text file that could not be opened: its full path and the reason, from
// the errno of the failed open.
class CannotOpenError : public AppError {
 public:
  CannotOpenError(const std::string& path, int err);
  int Errno() const { return errno_; }

 private:
  int errno_;
};

enum class FloatFault { ZeroDivide, InvalidOp, Overflow };

class FloatError : public AppError {
 public:
  explicit FloatError(FloatFault fault);
  FloatFault Fault() const { return fault_; }

 private:
  FloatFault fault_;
};

// Out of memory for a file's records.
class OutOfMemoryError : public AppError {
 public:
  OutOfMemoryError();
};

}  // namespace velmora
