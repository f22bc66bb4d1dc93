#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {

// "description|pattern|..." as GetSaveFileNameW wants it: every bar a NUL,
// and the list closed by two NULs.
std::wstring SaveDialogFilter(std::u16string_view filter);

// GetSaveFileNameW with the filter, opening on `file_name`, asking nothing
// before an existing file is replaced. Returns the chosen path as the user
// gave it; nullopt after Cancel or when the dialog cannot be shown.
std::optional<std::u16string> RunSaveDialog(HWND owner, std::u16string_view filter,
                                            std::u16string_view file_name);

// GetOpenFileNameW with the filter, opening in `folder`, taking only an
// existing file. Returns the chosen path; nullopt after Cancel or when the
// dialog cannot be shown.
std::optional<std::u16string> RunOpenDialog(HWND owner, std::u16string_view filter, std::u16string_view folder);

}  // namespace ostrel::win32
