#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/version.hpp"

namespace ostrel {

// Every message text of the main window, defined once. A text shown with a
// file or program name is built by the function beside it, so the wording
// lives only here.

// The version box: the first line comes from the build's version numbers,
// the second is the build's credit line.
inline constexpr std::u16string_view kVersionPrefix = u"Ostrel Ver.";
inline constexpr std::u16string_view kVersionCredit = version::kCredit;

// Browser option and launch.
inline constexpr std::u16string_view kBrowserPrompt = u"ブラウザのパスを入力してください。";
inline constexpr std::u16string_view kNoBrowser = u"ブラウザが指定されていません。";
inline constexpr std::u16string_view kUrlLooksLikeOption =
    u"URLが「-」で始まっているため、ブラウザを起動しません。";
inline constexpr std::u16string_view kUrlLooksLikeSwitch =
    u"URLが「/」で始まっているため、ブラウザを起動しません。";
inline constexpr std::u16string_view kBrowserStartFailed = u"ブラウザを起動できませんでした。";
// Why a browser path gives no program to start.
inline constexpr std::u16string_view kBrowserPathBlank = u"ブラウザのパスが空白だけです。";
inline constexpr std::u16string_view kBrowserPathUnterminated = u"ブラウザのパスの引用符が閉じていません。";

// Settings that could not be saved.
inline constexpr std::u16string_view kBrowserPathSaveFailed = u"ブラウザのパスを保存できませんでした。";
inline constexpr std::u16string_view kWindowSettingsSaveFailed = u"ウィンドウの設定を保存できませんでした。";

// The address file at start and at close.
inline constexpr std::u16string_view kNoHomeFolder =
    u"ホームフォルダーがわからないため、アドレスファイルの場所を決められません。"
    u"環境変数 HOME を設定してから起動してください。";
inline constexpr std::u16string_view kAddressReadFailed = u"アドレスファイルを読み込めませんでした。";
inline constexpr std::u16string_view kAddressUnreadOverwrite =
    u"起動時に読み込めなかったアドレスファイルを、現在のデータで上書きしますか？";
// The file changed by someone else since it was read could not be read
// whole at the close: it stays, and the list goes to a file beside it.
inline constexpr std::u16string_view kAddressNotMerged =
    u"アドレスファイルが他で変更されていて、読み込めなかったため、そのままにしました。";
inline constexpr std::u16string_view kAddressChangingWhileRead = u"読み込み中に変更され続けています。";
inline constexpr std::u16string_view kAddressEmptiedElsewhere = u"ファイルが空になっています。";
inline constexpr std::u16string_view kAddressSavedBeside = u"現在のデータは次のファイルに保存しました。";
inline constexpr std::u16string_view kAddressWriteFailed = u"アドレスファイルを保存できませんでした。";
inline constexpr std::u16string_view kCloseWithoutSaving = u"保存せずに終了しますか？";
inline constexpr std::u16string_view kNoTemporaryFileInFolder =
    u"次のフォルダーに一時ファイルを作成できませんでした。";

// The open dialog of バックアップから読み込む.
inline constexpr std::u16string_view kBackupFilter =
    u"アドレスファイル (*.adr)|*.adr|すべてのファイル (*.*)|*.*";

// Exports.
inline constexpr std::u16string_view kExportOntoAddressFile =
    u"アドレスファイルには変換できません。別のファイルを選んでください。";
inline constexpr std::u16string_view kExportFailed = u"変換したファイルを保存できませんでした。";

// Causes that come from the program rather than the system.
inline constexpr std::u16string_view kOutOfMemory = u"メモリが足りません。";
inline constexpr std::u16string_view kUnexpectedError = u"予期しないエラーが起きました。";
// What the user is told when a command or event ends early: an allocation
// that failed, or any other failure that reached the edge of the event.
inline constexpr std::u16string_view kOutOfMemoryInHandler =
    u"メモリが足りないため、操作を完了できませんでした。";
inline constexpr std::u16string_view kFailedInHandler = u"エラーが起きたため、操作を完了できませんでした。";

// The find field's count: rows shown, "/", rows in the list, with commas
// between groups of three digits ("12/2,200").
inline std::u16string FindCountText(std::int32_t shown, std::int32_t total) {
  const auto grouped = [](std::int32_t n) {
    const std::string digits = std::to_string(n < 0 ? 0 : n);
    std::u16string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) out += u',';
      out += static_cast<char16_t>(digits[i]);
    }
    return out;
  };
  return grouped(shown) + u"/" + grouped(total);
}

// Lines joined by CR LF, empty pieces left out.
inline std::u16string JoinLines(std::initializer_list<std::u16string_view> lines) {
  std::u16string text;
  for (std::u16string_view line : lines) {
    if (line.empty()) continue;
    if (!text.empty()) text += u"\r\n";
    text += line;
  }
  return text;
}

inline std::u16string BrowserStartFailedText(std::u16string_view path, std::u16string_view cause) {
  return JoinLines({kBrowserStartFailed, path, cause});
}
inline std::u16string SettingsSaveFailedText(std::u16string_view what, std::u16string_view cause) {
  return JoinLines({what, cause});
}
inline std::u16string AddressReadFailedText(std::u16string_view file, std::u16string_view cause) {
  return JoinLines({kAddressReadFailed, file, cause});
}
// Why a data file too large to hold was not read: its size and the limit,
// in bytes with thousands separators.
inline std::u16string AddressFileTooLargeCause(std::uint64_t size, std::uint64_t limit) {
  const auto grouped = [](std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::u16string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) text += u',';
      text += static_cast<char16_t>(digits[i]);
    }
    return text;
  };
  return u"ファイルが大きすぎます（" + grouped(size) + u" バイト。読み込めるのは " + grouped(limit) +
         u" バイトまでです）。";
}
inline std::u16string AddressUnreadOverwriteText(std::u16string_view file) {
  return JoinLines({kAddressUnreadOverwrite, file});
}
// `cause`: why the file could not be read, or kAddressChangingWhileRead,
// or kAddressEmptiedElsewhere.
inline std::u16string AddressNotMergedText(std::u16string_view file, std::u16string_view cause,
                                           std::u16string_view copy) {
  return JoinLines({kAddressNotMerged, file, cause, kAddressSavedBeside, copy});
}
// `folder`, when not empty, is the folder in which the save could not make
// its temporary file: the folder is named as what failed.
inline std::u16string AddressWriteFailedText(std::u16string_view file, std::u16string_view cause,
                                             std::u16string_view folder = {}) {
  const std::u16string_view blame = folder.empty() ? std::u16string_view() : kNoTemporaryFileInFolder;
  return JoinLines({kAddressWriteFailed, file, blame, folder, cause, kCloseWithoutSaving});
}

inline std::u16string ExportOntoAddressFileText(std::u16string_view file) {
  return JoinLines({kExportOntoAddressFile, file});
}
// `folder` as for AddressWriteFailedText.
inline std::u16string ExportFailedText(std::u16string_view file, std::u16string_view cause,
                                       std::u16string_view folder = {}) {
  const std::u16string_view blame = folder.empty() ? std::u16string_view() : kNoTemporaryFileInFolder;
  return JoinLines({kExportFailed, file, blame, folder, cause});
}

}  // namespace ostrel
