#pragma once

#include <functional>
#include <string>

#include "app/ports/instance_channel.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {

// The channel of one address file on Windows: the claim is a named mutex
// "Local\<name>" of the user's session, which the system closes with the
// process however it ends; the way in is a message-only window of the
// class "OstrelInstance" named <name>, which a later start finds and sends
// the registered message "Ostrel.ShowWindow", after letting the running
// copy take the foreground (AllowSetForegroundWindow).
class Win32InstanceChannel final : public InstanceChannel {
 public:
  explicit Win32InstanceChannel(const std::string& name);
  ~Win32InstanceChannel() override;
  Win32InstanceChannel(const Win32InstanceChannel&) = delete;
  Win32InstanceChannel& operator=(const Win32InstanceChannel&) = delete;

  bool Claim() override;
  bool AskToShow() override;

  // What a later start's request does (the window is shown then).
  void OnShow(std::function<void()> show) { show_ = std::move(show); }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  std::wstring name_;
  HANDLE mutex_ = nullptr;
  HWND window_ = nullptr;
  std::function<void()> show_;
};

}  // namespace ostrel::win32
