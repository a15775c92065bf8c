/*
 * Turns numeric error codes, errno values and float faults into exceptions that already carry
 * their display text. A failed system call enters through FromErrno, which maps errno to a table
 * code and picks the text; CannotOpenError borrows that text and puts the path in front. The text
 * is fixed at construction, so a later change of errno cannot alter it.
 */
#include "common/errors.h"

#include <cerrno>

namespace velmora {

namespace {
std::string NumberedIoErrorText(int n) { return "I/O エラー (" + std::to_string(n) + ")"; }
}  // namespace

std::string IoErrorText(int code) {
  switch (code) {
    case IoError::kFileNotFound: return "ファイルが見つかりません";
    case IoError::kBadFileName: return "ファイル名の指定が間違っています";
    case IoError::kTooManyOpenFiles: return "オープンしたファイルが多すぎます";
    case IoError::kAccessDenied: return "ファイルへのアクセスが拒否されました";
    case IoError::kDiskFull: return "ディスクがいっぱいです";
    // kReadPastEnd has no text of its own and lands here, showing its number, 100.
    default: return NumberedIoErrorText(code);
  }
}

IoError::IoError(int code) : AppError(IoErrorText(code)), code_(code) {}

IoError::IoError(int code, int err, const std::string& text) : AppError(text), code_(code), errno_(err) {}

namespace {
int TableCodeOf(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return IoError::kFileNotFound;
    case ENAMETOOLONG:
    case ELOOP:
    case EILSEQ:
      return IoError::kBadFileName;
    case EMFILE:
    case ENFILE:
      return IoError::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return IoError::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return IoError::kDiskFull;
    default:
      return IoError::kSystemError;
  }
}
}  // namespace

IoError IoError::FromErrno(int err) {
  // ENOSPC becomes code 101 with the disk-full text. EIO is 5 on Linux, the same number as
  // kAccessDenied, yet it shows as a numbered error.
  const int code = TableCodeOf(err);
  // A system error the table has no code for shows the system's own number,
  // even where it equals one of the table's codes.
  return IoError(code, err, code == kSystemError ? NumberedIoErrorText(err) : IoErrorText(code));
}

CannotOpenError::CannotOpenError(const std::string& path, int err)
    : AppError("ファイル \"" + path + "\". " + IoError::FromErrno(err).what() + " は開けません"), errno_(err) {}

namespace {
const char* FloatFaultText(FloatFault fault) {
  switch (fault) {
    case FloatFault::ZeroDivide: return "0 による浮動小数点数除算";
    case FloatFault::InvalidOp: return "不正な浮動小数点数演算命令";
    case FloatFault::Overflow: return "浮動小数点数のオーバーフロー";
  }
  // Reached only by a value outside the enumerators; the AppError text is built from this pointer,
  // so it must not be null.
  return "";
}
}  // namespace

FloatError::FloatError(FloatFault fault) : AppError(FloatFaultText(fault)), fault_(fault) {}

OutOfMemoryError::OutOfMemoryError() : AppError("メモリが不足しています") {}

}  // namespace velmora
