#pragma once

#include <string>
#include <string_view>

#include "system/win32/wide.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {

// The causes a desktop user meets when a file or the registry cannot be
// read or written, or a program cannot be started, in Japanese whatever
// the system's language (Wine has no text at all for some of them, such as
// ERROR_FILE_READ_ONLY).
struct ErrorCauseText {
  DWORD code;
  std::u16string_view text;
};
inline constexpr ErrorCauseText kErrorCauses[] = {
    {ERROR_FILE_NOT_FOUND, u"ファイルが見つかりません。"},
    {ERROR_PATH_NOT_FOUND, u"パスが見つかりません。"},
    {ERROR_TOO_MANY_OPEN_FILES, u"開いているファイルが多すぎます。"},
    {ERROR_ACCESS_DENIED, u"アクセスが拒否されました。"},
    {ERROR_NOT_ENOUGH_MEMORY, u"メモリが足りません。"},
    {ERROR_OUTOFMEMORY, u"メモリが足りません。"},
    {ERROR_INVALID_DRIVE, u"ドライブが見つかりません。"},
    {ERROR_WRITE_PROTECT, u"メディアが書き込み禁止になっています。"},
    {ERROR_NOT_READY, u"デバイスの準備ができていません。"},
    {ERROR_CRC, u"データ エラー (CRC) が起きました。"},
    {ERROR_SHARING_VIOLATION, u"ファイルは別のプログラムが使用中です。"},
    {ERROR_LOCK_VIOLATION, u"ファイルの一部が別のプログラムによってロックされています。"},
    {ERROR_HANDLE_DISK_FULL, u"ディスクの空き領域が足りません。"},
    {ERROR_DISK_FULL, u"ディスクの空き領域が足りません。"},
    {ERROR_BAD_NETPATH, u"ネットワーク パスが見つかりません。"},
    {ERROR_NETNAME_DELETED, u"ネットワーク名が使えなくなりました。"},
    {ERROR_FILE_EXISTS, u"ファイルが既にあります。"},
    {ERROR_ALREADY_EXISTS, u"ファイルが既にあります。"},
    {ERROR_CANNOT_MAKE, u"ファイルまたはフォルダーを作成できません。"},
    {ERROR_INVALID_NAME, u"ファイル名、フォルダー名、またはボリューム ラベルの構文が正しくありません。"},
    {ERROR_BAD_EXE_FORMAT, u"有効なアプリケーションではありません。"},
    {ERROR_FILENAME_EXCED_RANGE, u"ファイル名が長すぎます。"},
    {ERROR_DIRECTORY, u"フォルダー名が正しくありません。"},
    {ERROR_DELETE_PENDING, u"ファイルは削除の途中です。"},
    {740 /* ERROR_ELEVATION_REQUIRED */, u"この操作には管理者の権限が必要です。"},
    {ERROR_IO_DEVICE, u"入出力エラーが起きました。"},
    {ERROR_USER_MAPPED_FILE, u"ファイルが別のプログラムに割り当てられているため、操作できません。"},
    {1295 /* ERROR_DISK_QUOTA_EXCEEDED */, u"ディスクの使用量の上限を超えています。"},
    {ERROR_CANT_RESOLVE_FILENAME, u"ファイル名を解決できません。"},
    {ERROR_FILE_READ_ONLY, u"ファイルが読み取り専用です。"},
};

// The description of an error code: the table's Japanese text; else the
// system's own in Japanese, or in the system's language when it has no
// Japanese one; else "Windows のエラー N". No trailing line end.
inline std::u16string SystemErrorText(DWORD code) {
  for (const ErrorCauseText& cause : kErrorCauses) {
    if (cause.code == code) return std::u16string(cause.text);
  }
  for (const DWORD language :
       {static_cast<DWORD>(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN)), DWORD{0}}) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length != 0 && buffer != nullptr) text.assign(buffer, length);
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
      text.pop_back();
    if (!text.empty()) return FromWide(text);
  }
  const std::wstring number = std::to_wstring(code);
  return u"Windows のエラー " + std::u16string(number.begin(), number.end());
}

}  // namespace ostrel::win32
