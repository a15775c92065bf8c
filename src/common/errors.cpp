#include "common/errors.h"

#include <cerrno>

namespace velmora {

std::string IoErrorText(int code) {
  switch (code) {
    case IoError::kFileNotFound: return "ファイルが見つかりません";
    case IoError::kBadFileName: return "ファイル名の指定が間違っています";
    case IoError::kTooManyOpenFiles: return "オープンしたファイルが多すぎます";
    case IoError::kAccessDenied: return "ファイルへのアクセスが拒否されました";
    case IoError::kDiskFull: return "ディスクがいっぱいです";
    default: return "I/O エラー (" + std::to_string(code) + ")";
  }
}

IoError::IoError(int code) : AppError(IoErrorText(code)), code_(code) {}

IoError::IoError(int code, const std::string& text) : AppError(text), code_(code) {}

IoError IoError::FromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return IoError(kFileNotFound);
    case ENAMETOOLONG:
    case ELOOP:
    case EILSEQ:
      return IoError(kBadFileName);
    case EMFILE:
    case ENFILE:
      return IoError(kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return IoError(kAccessDenied);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return IoError(kDiskFull);
    default:
      // The system's own number, even where it equals one of the codes above.
      return IoError(err, "I/O エラー (" + std::to_string(err) + ")");
  }
}

namespace {
const char* FloatFaultText(FloatFault fault) {
  switch (fault) {
    case FloatFault::ZeroDivide: return "0 による浮動小数点数除算";
    case FloatFault::InvalidOp: return "不正な浮動小数点数演算命令";
    case FloatFault::Overflow: return "浮動小数点数のオーバーフロー";
  }
  return "";
}
}  // namespace

FloatError::FloatError(FloatFault fault) : AppError(FloatFaultText(fault)), fault_(fault) {}

OutOfMemoryError::OutOfMemoryError() : AppError("メモリが不足しています") {}

}  // namespace velmora
