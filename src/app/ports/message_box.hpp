#pragma once

#include <optional>
#include <string_view>

namespace ostrel {

// Message-box flags and answers in the Windows convention.
inline constexpr int kMbOk = 0x00;
inline constexpr int kMbYesNo = 0x04;
inline constexpr int kMbIconInformation = 0x40;
inline constexpr int kMbInfoOk = kMbIconInformation | kMbOk;        // 0x40
inline constexpr int kMbInfoYesNo = kMbIconInformation | kMbYesNo;  // 0x44, Yes the default
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// The modal message box. Without a title it shows the application title of
// its program: "Tamsarin" in the main program, "OstrelUnReg" in the remover.
class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Returns the button pressed: kIdOk, kIdYes or kIdNo.
  virtual int MessageBox(std::u16string_view text, int flags, std::optional<std::u16string_view> title) = 0;
};

}  // namespace ostrel
