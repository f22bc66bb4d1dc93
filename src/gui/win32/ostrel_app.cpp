#include "gui/win32/ostrel_app.hpp"

#include <commctrl.h>

#include "app/data/program_titles.hpp"
#include "app/frm_main.hpp"
#include "core/address_file.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/text_codec.hpp"
#include "gui/win32/guard.hpp"
#include "system/system_services.hpp"

namespace ostrel::win32 {
void InitCommonControlsForOstrel() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
}

OstrelApp::OstrelApp(HINSTANCE instance, OstrelAppOptions options)
    : settings_(options.registry_root), services_(std::u16string(kOstrelTitle)) {
  InitCommonControlsForOstrel();
  window_ = std::make_unique<Win32MainWindow>(instance, list_);
  services_.SetOwner(window_->hwnd());
  const std::filesystem::path address_file =
      options.address_file.empty() ? AddressFilePath(ExecutableDirectory()) : options.address_file;
  handlers_ = std::make_unique<FrmMain>(
      FrmMainContext{list_, *window_, services_, settings_, SystemFileOps(), SystemCodec(), address_file,
                     SystemClock()});
  window_->Bind(handlers_.get());
}

OstrelApp::~OstrelApp() {
  window_->Bind(nullptr);
  handlers_.reset();
  window_.reset();
}

int OstrelApp::Run(int show_command) {
  // The window is placed and filled before anyone sees it.
  Guard([&] { handlers_->Form_Load(); });
  ShowWindow(window_->hwnd(), show_command);
  UpdateWindow(window_->hwnd());
  // The program ends when the main window is gone: the loop looks at the
  // window itself rather than waiting for WM_QUIT alone, which Wine can
  // swallow while it cleans up a thread's last window.
  MSG message{};
  while (window_->hwnd() != nullptr) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 1;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace ostrel::win32
