#include "ui_script.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace ostrel::testing {
namespace {

constexpr UINT kTickMilliseconds = 30;
constexpr int kGiveUpTicks = 30000 / kTickMilliseconds;  // a step that waits 30 s waits for ever
UiScript* g_running = nullptr;

struct FindRequest {
  std::wstring_view window_class;
  std::wstring_view caption;
  HWND found = nullptr;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto& request = *reinterpret_cast<FindRequest*>(param);
  if (!IsWindowVisible(window)) return TRUE;
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (request.window_class != name) return TRUE;
  if (!request.caption.empty() && WindowText(window) != request.caption) return TRUE;
  request.found = window;
  return FALSE;
}

}  // namespace

UiScript& UiScript::Then(std::string name, std::function<bool()> ready, std::function<void()> act) {
  steps_.push_back({std::move(name), std::move(ready), std::move(act)});
  return *this;
}

UiScript& UiScript::Do(std::string name, std::function<void()> act) {
  return Then(
      std::move(name), [] { return true; }, std::move(act));
}

void UiScript::Run(const std::function<void()>& body) {
  g_running = this;
  const UINT_PTR timer = SetTimer(nullptr, 0, kTickMilliseconds, &Tick);
  body();
  KillTimer(nullptr, timer);
  g_running = nullptr;
  // A WM_QUIT left over from giving up must not end the next test's loops.
  MSG message;
  while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  if (!steps_.empty() && !gave_up_)
    ADD_FAILURE() << "the program ended before the step: " << steps_.front().name;
}

void CALLBACK UiScript::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_running != nullptr) g_running->OnTick();
}

void UiScript::OnTick() {
  if (busy_ || steps_.empty() || gave_up_) return;
  busy_ = true;
  Step& step = steps_.front();
  if (step.ready()) {
    // The step leaves the queue first: its action may open a modal loop
    // in which the following steps run.
    Step current = std::move(step);
    steps_.pop_front();
    waited_ticks_ = 0;
    busy_ = false;
    std::fprintf(stderr, "  [ui] %s\n", current.name.c_str());  // where a hang stopped, in the log
    current.act();
    return;
  }
  if (++waited_ticks_ > kGiveUpTicks) {
    ADD_FAILURE() << "gave up waiting for the step: " << step.name;
    gave_up_ = true;
    PostQuitMessage(99);  // ends every modal loop and the message loop
  }
  busy_ = false;
}

HWND FindThreadWindow(std::wstring_view window_class, std::wstring_view caption) {
  FindRequest request{window_class, caption};
  EnumThreadWindows(GetCurrentThreadId(), &MatchWindow, reinterpret_cast<LPARAM>(&request));
  return request.found;
}

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

std::wstring MessageBoxText(HWND box) {
  // The message box shows its text in the static control with id 0xFFFF.
  return WindowText(GetDlgItem(box, 0xFFFF));
}

void PostPress(HWND window, UINT down_message, POINT client_point) {
  const LPARAM where = MAKELPARAM(client_point.x, client_point.y);
  const WPARAM buttons = down_message == WM_RBUTTONDOWN   ? MK_RBUTTON
                         : down_message == WM_MBUTTONDOWN ? MK_MBUTTON
                                                          : MK_LBUTTON;
  PostMessageW(window, down_message, buttons, where);
  // The right press opens the menu, whose loop takes the release; the
  // others get theirs, which also ends the system's move loop.
  if (down_message != WM_RBUTTONDOWN) PostMessageW(window, down_message + 1, 0, where);
}

void PostChar(HWND window, wchar_t c) { PostMessageW(window, WM_CHAR, c, 1); }

void PostKey(HWND window, UINT virtual_key) {
  PostMessageW(window, WM_KEYDOWN, virtual_key, 1);
  PostMessageW(window, WM_KEYUP, virtual_key, static_cast<LPARAM>(0xC0000001u));
}

bool SaveScreenBmp(const std::filesystem::path& path) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const bool copied = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != FALSE;
  GdiFlush();
  const DWORD row_bytes = static_cast<DWORD>((width * 3 + 3) & ~3);
  const DWORD image_bytes = row_bytes * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + image_bytes;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits), image_bytes);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return copied && out.good();
}

}  // namespace ostrel::testing
