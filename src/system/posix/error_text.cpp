#include "system/posix/error_text.hpp"

#include <locale.h>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace ostrel {
namespace {

struct Cause {
  int error;
  std::u16string_view text;
};

// The causes a desktop user meets when a file cannot be read or saved, or a
// program cannot be started.
constexpr Cause kCauses[] = {
    {EACCES, u"アクセスが拒否されました。"},
    {EPERM, u"アクセスが拒否されました。"},
    {ENOSPC, u"ディスクの空き領域が足りません。"},
    {EDQUOT, u"ディスクの使用量の上限を超えています。"},
    {EROFS, u"読み取り専用のファイルシステムです。"},
    {EISDIR, u"ファイルではなくフォルダーです。"},
    {ENOENT, u"ファイルまたはフォルダーが見つかりません。"},
    {ENOTDIR, u"パスの途中にフォルダーでないものがあります。"},
    {EFBIG, u"ファイルが大きすぎます。"},
    {EIO, u"入出力エラーが起きました。"},
    {ENAMETOOLONG, u"ファイル名が長すぎます。"},
    {ELOOP, u"シンボリックリンクの参照が多すぎます。"},
    {EMFILE, u"開いているファイルが多すぎます。"},
    {ENFILE, u"開いているファイルが多すぎます。"},
    {EEXIST, u"ファイルが既にあります。"},
    {EBUSY, u"ファイルが使用中です。"},
    {ETXTBSY, u"ファイルが実行中のため使用できません。"},
    {ENOMEM, u"メモリが足りません。"},
    {EXDEV, u"別のファイルシステムへは移せません。"},
    // And when a program cannot be started.
    {ENOEXEC, u"実行できる形式のファイルではありません。"},
    {E2BIG, u"引数が長すぎます。"},
};

std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

std::u16string ErrorCause(int error) {
  for (const Cause& c : kCauses) {
    if (c.error == error) return std::u16string(c.text);
  }
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (c_locale == static_cast<locale_t>(nullptr)) return u"error " + Widen(std::to_string(error));
  return Widen(::strerror_l(error, c_locale));
}

}  // namespace ostrel
