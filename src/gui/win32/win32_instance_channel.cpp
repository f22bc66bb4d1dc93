#include "gui/win32/win32_instance_channel.hpp"

namespace ostrel::win32 {
namespace {

constexpr wchar_t kClassName[] = L"OstrelInstance";
constexpr UINT kAnswerTimeoutMs = 5000;
// The answer of a running copy that showed its window.
constexpr LRESULT kShown = 0x4F53;  // "OS"

UINT ShowMessage() {
  static const UINT message = RegisterWindowMessageW(L"Ostrel.ShowWindow");
  return message;
}

}  // namespace

Win32InstanceChannel::Win32InstanceChannel(const std::string& name) : name_(name.begin(), name.end()) {}

Win32InstanceChannel::~Win32InstanceChannel() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool Win32InstanceChannel::Claim() {
  if (mutex_ != nullptr) return true;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + name_).c_str());
  // Without a mutex there is no channel: every start runs, and the merge at
  // the close keeps every copy's entries.
  if (mutex == nullptr) return true;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  mutex_ = mutex;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &Win32InstanceChannel::WindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClassName;
  RegisterClassExW(&window_class);  // fails harmlessly when registered already
  window_ = CreateWindowExW(0, kClassName, name_.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (window_ != nullptr) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

bool Win32InstanceChannel::AskToShow() {
  HWND first = FindWindowExW(HWND_MESSAGE, nullptr, kClassName, name_.c_str());
  if (first == nullptr) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(first, &process);
  // This start is the user's, so it may hand the foreground on.
  if (process != 0) AllowSetForegroundWindow(process);
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutW(first, ShowMessage(), 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerTimeoutMs, &answer) ==
      0) {
    return false;
  }
  return answer == static_cast<DWORD_PTR>(kShown);
}

LRESULT CALLBACK Win32InstanceChannel::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == ShowMessage()) {
    auto* channel = reinterpret_cast<Win32InstanceChannel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (channel != nullptr && channel->show_) channel->show_();
    return kShown;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace ostrel::win32
