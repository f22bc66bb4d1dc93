// The real Ostrel window, driven in-process: the composition of Ostrel.exe
// with a scratch address file and registry root, input posted as the user
// would give it, and the results read back from the controls, the file
// and the registry.
// windows.h first, then the system headers that need its types.
#include "system/win32/windows_api.hpp"
// (end of the windows.h group)

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/ports/edit_form_data.hpp"
#include "app/ports/main_window_data.hpp"
#include "core/address_list.hpp"
#include "core/ports/file_ops.hpp"
#include "gui/win32/entry_dialog_win.hpp"
#include "gui/win32/input_prompt_win.hpp"
#include "gui/win32/ostrel_app.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"
#include "ui_script.hpp"
#include "win32_test_support.hpp"

namespace ostrel::testing {
namespace {

using win32::OstrelApp;

// Three entries in code page 932: Yahoo! JAPAN/検索/ポータル,
// Google/検索/検索エンジン, 朝日新聞/ニュース/新聞社.
constexpr char kFixture[] =
    "Yahoo! JAPAN,http://www.yahoo.co.jp/,\x8C\x9F\x8D\xF5,\x83\x7C\x81\x5B\x83\x5E\x83\x8B\r\n"
    "Google,http://www.google.co.jp/,\x8C\x9F\x8D\xF5,\x8C\x9F\x8D\xF5\x83\x47\x83\x93\x83\x57\x83\x93\r\n"
    "\x92\xA9\x93\xFA\x90\x56\x95\xB7,http://www.asahi.com/,\x83\x6A\x83\x85\x81\x5B\x83\x58,"
    "\x90\x56\x95\xB7\x8E\xD0\r\n";

// What Exit writes: the rows in the order of the URL column (the header
// click), the added row (テスト, http://example.jp/) first.
constexpr char kExpectedAtExit[] =
    "\x83\x65\x83\x58\x83\x67,http://example.jp/,\x8A\x4A\x94\xAD,\x83\x81\x83\x82\r\n"
    "\x92\xA9\x93\xFA\x90\x56\x95\xB7,http://www.asahi.com/,\x83\x6A\x83\x85\x81\x5B\x83\x58,"
    "\x90\x56\x95\xB7\x8E\xD0\r\n"
    "Google,http://www.google.co.jp/,\x8C\x9F\x8D\xF5,\x8C\x9F\x8D\xF5\x83\x47\x83\x93\x83\x57\x83\x93\r\n"
    "Yahoo! JAPAN,http://www.yahoo.co.jp/,\x8C\x9F\x8D\xF5,\x83\x7C\x81\x5B\x83\x5E\x83\x8B\r\n";

std::wstring CellText(HWND list, int row, int column) {
  wchar_t buffer[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = 512;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return buffer;
}

std::vector<std::wstring> NameColumn(HWND list) {
  std::vector<std::wstring> names;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) names.push_back(CellText(list, row, 0));
  return names;
}

POINT RowPoint(HWND list, int row) {
  RECT rect{};
  rect.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
  return {rect.left + 30, (rect.top + rect.bottom) / 2};
}

int SelectedRow(HWND list) {
  return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

std::wstring MenuString(HMENU menu, int position) {
  wchar_t buffer[128] = {};
  GetMenuStringW(menu, static_cast<UINT>(position), buffer, 128, MF_BYPOSITION);
  return buffer;
}

// Records the messages sent to the main window, to see the move request.
std::vector<std::pair<UINT, WPARAM>> g_sent;
HWND g_watched = nullptr;
LRESULT CALLBACK WatchSent(int code, WPARAM wparam, LPARAM lparam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && message->hwnd == g_watched && message->message == WM_NCLBUTTONDOWN) {
    g_sent.emplace_back(message->message, message->wParam);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

HWND EditDialog(std::wstring_view caption) { return FindThreadWindow(L"#32770", caption); }

HWND DialogControl(HWND dialog, std::string_view name) {
  for (std::size_t i = 0; i < kEditControls.size(); ++i) {
    if (kEditControls[i].name == name) return GetDlgItem(dialog, win32::EntryDialogWin::ControlId(i));
  }
  return nullptr;
}

std::wstring ScreenshotPath(const char* name) {
  const char* dir = std::getenv("OSTREL_SCREENSHOT_DIR");
  if (dir == nullptr) return {};
  return (std::filesystem::path(dir) / name).wstring();
}

TEST(MainWindowTest, ARunFromLoadToExit) {
  OSTREL_REQUIRE_CP932();
  Sandbox sandbox;
  ScratchRegistryRoot registry(L"MainWindow");
  const std::filesystem::path address_file = sandbox / "Address.adr";
  WriteBytes(address_file, kFixture);
  const std::filesystem::path probe_output = sandbox / "probe.txt";
  const std::wstring probe = (ExecutableDirectory() / L"ostrel_cmdline_probe.exe").wstring();
  SetEnvironmentVariableW(L"OSTREL_PROBE_OUTPUT", probe_output.wstring().c_str());

  OstrelApp app(GetModuleHandleW(nullptr), {address_file, registry.root()});
  const HWND window = app.window().hwnd();
  const HWND list = app.window().list_hwnd();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(list, nullptr);
  g_watched = window;
  g_sent.clear();
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &WatchSent, nullptr, GetCurrentThreadId());
  RECT placed{};
  POINT pointer{};

  UiScript script;
  script
      .Then(
          "the window is shown", [&] { return IsWindowVisible(window) != FALSE; },
          [&] {
            const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
            const LONG_PTR ex_style = GetWindowLongPtrW(window, GWL_EXSTYLE);
            EXPECT_TRUE(style & WS_POPUP);
            EXPECT_TRUE(style & WS_THICKFRAME) << "a sizing border";
            EXPECT_NE(style & WS_CAPTION, WS_CAPTION) << "no title bar";
            EXPECT_FALSE(style & WS_SYSMENU) << "no control box";
            EXPECT_TRUE(ex_style & WS_EX_TOOLWINDOW) << "no taskbar button";
            EXPECT_FALSE(ex_style & WS_EX_TOPMOST) << "not on top before the toggle";
            EXPECT_NE(GetClassLongPtrW(window, GCLP_HICON), 0) << "its own icon";
            EXPECT_EQ(WindowText(window), L"");
            // First start: 100, 100, 3000 x 4000 twips at 96 DPI.
            GetWindowRect(window, &placed);
            EXPECT_EQ(placed.left, 7);
            EXPECT_EQ(placed.top, 7);
            EXPECT_EQ(placed.right - placed.left, 200);
            EXPECT_EQ(placed.bottom - placed.top, 267);
            // The list covers the client area and is a virtual list.
            RECT client{}, list_rect{};
            GetClientRect(window, &client);
            GetWindowRect(list, &list_rect);
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&list_rect), 2);
            EXPECT_EQ(list_rect.left, 0);
            EXPECT_EQ(list_rect.top, 0);
            EXPECT_EQ(list_rect.right, client.right);
            EXPECT_EQ(list_rect.bottom, client.bottom);
            EXPECT_TRUE(GetWindowLongPtrW(list, GWL_STYLE) & LVS_OWNERDATA);
            EXPECT_TRUE(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT);
            // The fixture's rows, by name, as the control asks for them.
            EXPECT_EQ(NameColumn(list), (std::vector<std::wstring>{L"Google", L"Yahoo! JAPAN", L"朝日新聞"}));
            EXPECT_EQ(CellText(list, 2, 1), L"http://www.asahi.com/");
            EXPECT_EQ(CellText(list, 2, 2), L"ニュース");
            EXPECT_EQ(CellText(list, 0, 3), L"検索エンジン");
            // The columns of the shared data, twips at 96 DPI.
            const int widths[] = {66, 113, 67, 107};
            for (int c = 0; c < 4; ++c) {
              EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0), widths[c]) << c;
            }
            if (const std::wstring shot = ScreenshotPath("main-window.bmp"); !shot.empty())
              SaveScreenBmp(shot);
            // A click on the header URL (the second).
            HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
            RECT column{};
            SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&column));
            PostPress(header, WM_LBUTTONDOWN,
                      {(column.left + column.right) / 2, (column.top + column.bottom) / 2});
          })
      .Then(
          "the header click sorted by URL", [&] { return app.list().SortKey() == 1; },
          [&] {
            EXPECT_EQ(NameColumn(list), (std::vector<std::wstring>{L"朝日新聞", L"Google", L"Yahoo! JAPAN"}));
            // A left press on a row selects it and hands the window to
            // the system's move loop; released at once, it stays put.
            PostPress(list, WM_LBUTTONDOWN, RowPoint(list, 1));
          })
      .Then(
          "the left press asked for the move", [&] { return !g_sent.empty(); },
          [&] {
            EXPECT_EQ(g_sent.front().second, static_cast<WPARAM>(HTCAPTION));
            EXPECT_EQ(SelectedRow(list), 1);
            ASSERT_NE(app.list().SelectedItem(), nullptr);
            EXPECT_EQ(app.list().SelectedItem()->Text(), u"Google");
            g_sent.clear();
            PostPress(list, WM_MBUTTONDOWN, RowPoint(list, 0));
          })
      .Then(
          "the middle press asked for the move too", [&] { return !g_sent.empty(); },
          [&] {
            RECT now{};
            GetWindowRect(window, &now);
            EXPECT_TRUE(EqualRect(&now, &placed)) << "a press without a drag leaves the window where it was";
            EXPECT_EQ(FindThreadWindow(L"#32768"), nullptr) << "no menu for the middle button";
            // Wine's move loop, started without the left button, runs
            // until a left release; Windows' ends at once.
            PostMessageW(list, WM_LBUTTONUP, 0, 0);
          })
      .Do("the move loop ended",
          [&] {
            g_sent.clear();
            // The right press on row 3 selects it, then the menu opens at
            // the pointer.
            pointer = RowPoint(list, 2);
            ClientToScreen(list, &pointer);
            SetCursorPos(pointer.x, pointer.y);
            PostPress(list, WM_RBUTTONDOWN, RowPoint(list, 2));
          })
      .Then(
          "the menu is open", [&] { return FindThreadWindow(L"#32768") != nullptr; },
          [&] {
            EXPECT_TRUE(g_sent.empty()) << "the right button does not move the window";
            RECT menu_rect{};
            GetWindowRect(FindThreadWindow(L"#32768"), &menu_rect);
            EXPECT_EQ(menu_rect.left, pointer.x) << "the menu opens at the pointer";
            EXPECT_EQ(menu_rect.top, pointer.y);
            EXPECT_EQ(SelectedRow(list), 2);
            ASSERT_NE(app.list().SelectedItem(), nullptr);
            EXPECT_EQ(app.list().SelectedItem()->Text(), u"Yahoo! JAPAN");
            HMENU menu = app.window().popup_menu();
            ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(kPopupMenu.size()));
            for (std::size_t i = 0; i < kPopupMenu.size(); ++i) {
              const MenuEntry& entry = kPopupMenu[i];
              const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
              if (entry.IsSeparator()) {
                EXPECT_TRUE(state & MF_SEPARATOR) << entry.name;
                continue;
              }
              EXPECT_EQ(GetMenuItemID(menu, static_cast<int>(i)), static_cast<UINT>(entry.id)) << entry.name;
              EXPECT_EQ(MenuString(menu, static_cast<int>(i)),
                        std::wstring(entry.caption.begin(), entry.caption.end()))
                  << entry.name;
              EXPECT_FALSE(state & (MF_GRAYED | MF_DISABLED)) << entry.name;
              EXPECT_FALSE(state & MF_CHECKED) << entry.name;
            }
            if (const std::wstring shot = ScreenshotPath("popup-menu.bmp"); !shot.empty())
              SaveScreenBmp(shot);
            PostChar(window, L't');  // 常時最前面表示(&T)
          })
      .Then(
          "always on top is on",
          [&] {
            return FindThreadWindow(L"#32768") == nullptr &&
                   app.window().MenuChecked(MenuItem::mnuAlwaysTopWindow);
          },
          [&] {
            EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
            PostPress(list, WM_RBUTTONDOWN, RowPoint(list, 0));
          })
      .Then(
          "the menu shows the check mark", [&] { return FindThreadWindow(L"#32768") != nullptr; },
          [&] {
            const UINT state = GetMenuState(app.window().popup_menu(),
                                            static_cast<UINT>(MenuItem::mnuAlwaysTopWindow), MF_BYCOMMAND);
            EXPECT_TRUE(state & MF_CHECKED);
            PostChar(window, L'a');  // 追加(&A)
          })
      .Then(
          "frmEdit is open for adding", [&] { return EditDialog(L"アドレス追加") != nullptr; },
          [&] {
            HWND dialog = EditDialog(L"アドレス追加");
            EXPECT_FALSE(IsWindowEnabled(window)) << "modal: the main window takes no input";
            EXPECT_EQ(GetFocus(), DialogControl(dialog, "txtName"));
            SetWindowTextW(DialogControl(dialog, "txtName"), L"テスト");
            SetWindowTextW(DialogControl(dialog, "txtURL"), L"http://example.jp/");
            SetWindowTextW(DialogControl(dialog, "txtCategory"), L"開発");
            SetWindowTextW(DialogControl(dialog, "txtComment"), L"メモ");
            PostKey(DialogControl(dialog, "txtName"), VK_ESCAPE);
          })
      .Then(
          "Escape was ignored", [] { return true; },
          [&] {
            HWND dialog = EditDialog(L"アドレス追加");
            ASSERT_NE(dialog, nullptr) << "Escape closed the dialog";
            if (const std::wstring shot = ScreenshotPath("entry-dialog.bmp"); !shot.empty())
              SaveScreenBmp(shot);
            EXPECT_EQ(WindowText(DialogControl(dialog, "txtName")), L"テスト");
            PostKey(DialogControl(dialog, "txtComment"), VK_RETURN);
          })
      .Then(
          "Enter added the entry",
          [&] { return EditDialog(L"アドレス追加") == nullptr && app.list().Count() == 4; },
          [&] {
            EXPECT_TRUE(IsWindowEnabled(window));
            EXPECT_EQ(NameColumn(list),
                      (std::vector<std::wstring>{L"テスト", L"朝日新聞", L"Google", L"Yahoo! JAPAN"}));
            EXPECT_EQ(CellText(list, 0, 2), L"開発");
            PostPress(list, WM_RBUTTONDOWN, RowPoint(list, 0));
          })
      .Then(
          "the menu is open again", [&] { return FindThreadWindow(L"#32768") != nullptr; },
          [&] { PostChar(window, L'a'); })
      .Then(
          "frmEdit is open again", [&] { return EditDialog(L"アドレス追加") != nullptr; },
          [&] {
            HWND dialog = EditDialog(L"アドレス追加");
            EXPECT_EQ(WindowText(DialogControl(dialog, "txtName")), L"") << "every showing starts empty";
            SetWindowTextW(DialogControl(dialog, "txtName"), L"捨てる");
            PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box
          })
      .Then(
          "the close box discarded it", [&] { return EditDialog(L"アドレス追加") == nullptr; },
          [&] {
            EXPECT_EQ(app.list().Count(), 4);
            PostPress(list, WM_RBUTTONDOWN, RowPoint(list, 1));
          })
      .Then(
          "the menu for Delete", [&] { return FindThreadWindow(L"#32768") != nullptr; },
          [&] { PostChar(window, L'd'); })
      .Then(
          "the delete question", [&] { return FindThreadWindow(L"#32770", L"Tamsarin") != nullptr; },
          [&] {
            HWND box = FindThreadWindow(L"#32770", L"Tamsarin");
            EXPECT_EQ(MessageBoxText(box), L"データ：朝日新聞　を削除してよろしいですか？");
            PostMessageW(box, WM_COMMAND, IDNO, 0);
          })
      .Then(
          "No kept the row", [&] { return FindThreadWindow(L"#32770", L"Tamsarin") == nullptr; },
          [&] {
            EXPECT_EQ(app.list().Count(), 4);
            PostPress(list, WM_RBUTTONDOWN, RowPoint(list, 1));
          })
      .Then(
          "the menu for Option", [&] { return FindThreadWindow(L"#32768") != nullptr; },
          [&] { PostChar(window, L'o'); })
      .Then(
          "the input prompt", [&] { return FindThreadWindow(L"#32770", L"Tamsarin") != nullptr; },
          [&] {
            HWND prompt = FindThreadWindow(L"#32770", L"Tamsarin");
            EXPECT_EQ(WindowText(GetDlgItem(prompt, win32::kPromptTextId)),
                      L"ブラウザのパスを入力してください。");
            EXPECT_EQ(WindowText(GetDlgItem(prompt, win32::kPromptEditId)), L"") << "no browser path yet";
            SetWindowTextW(GetDlgItem(prompt, win32::kPromptEditId), probe.c_str());
            PostMessageW(prompt, WM_COMMAND, IDOK, 0);
          })
      .Then(
          "the path is saved", [&] { return FindThreadWindow(L"#32770", L"Tamsarin") == nullptr; },
          [&] {
            EXPECT_EQ(RegistryString(registry.path() + L"\\Tamsarin\\Browse", L"Path"), probe);
            PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON,
                         MAKELPARAM(RowPoint(list, 0).x, RowPoint(list, 0).y));
          })
      .Then(
          "the double click started the browser", [&] { return std::filesystem::exists(probe_output); },
          [&] {
            // Window style 1; the path, one blank and the row's URL.
            std::string record = ReadBytes(probe_output);
            const std::wstring text(reinterpret_cast<const wchar_t*>(record.data()), record.size() / 2);
            EXPECT_EQ(text.substr(0, text.find(L'\n', 2)), L"1\n" + probe + L" http://example.jp/");
            PostPress(list, WM_RBUTTONDOWN, RowPoint(list, 0));
          })
      .Then(
          "the menu for the version box", [&] { return FindThreadWindow(L"#32768") != nullptr; },
          [&] { PostChar(window, L'v'); })
      .Then(
          "the version box", [&] { return FindThreadWindow(L"#32770", L"Tamsarin") != nullptr; },
          [&] {
            HWND box = FindThreadWindow(L"#32770", L"Tamsarin");
            const std::wstring text = MessageBoxText(box);
            EXPECT_EQ(text.substr(0, text.find(L'\r')), L"Ostrel Ver.1.1.0");
            PostMessageW(box, WM_COMMAND, IDOK, 0);
          })
      .Then(
          "the version box is closed", [&] { return FindThreadWindow(L"#32770", L"Tamsarin") == nullptr; },
          [&] { PostPress(list, WM_RBUTTONDOWN, RowPoint(list, 0)); })
      .Then(
          "the menu for Exit", [&] { return FindThreadWindow(L"#32768") != nullptr; },
          [&] {
            if (const std::wstring shot = ScreenshotPath("after-add.bmp"); !shot.empty()) SaveScreenBmp(shot);
            PostChar(window, L'x');
          });

  script.Run([&] { EXPECT_EQ(app.Run(SW_SHOWNORMAL), 0); });
  UnhookWindowsHookEx(hook);
  SetEnvironmentVariableW(L"OSTREL_PROBE_OUTPUT", nullptr);
  EXPECT_TRUE(script.done());

  EXPECT_FALSE(IsWindow(window)) << "Exit closed the window";
  // Exit wrote the list in code page 932 in its order at the close ...
  EXPECT_EQ(ReadBytes(address_file), kExpectedAtExit);
  // ... and the settings as REG_SZ values under <root>\Tamsarin\Window.
  const std::wstring section = registry.path() + L"\\Tamsarin\\Window";
  EXPECT_EQ(RegistryString(section, L"Top"), L"105");
  EXPECT_EQ(RegistryString(section, L"Left"), L"105");
  EXPECT_EQ(RegistryString(section, L"Width"), L"3000");
  EXPECT_EQ(RegistryString(section, L"Height"), L"4005");
  EXPECT_EQ(RegistryString(section, L"AlwaysTop"), L"True");
}

// The fixture as a close writes it, sorted by name.
constexpr char kFixtureByName[] =
    "Google,http://www.google.co.jp/,\x8C\x9F\x8D\xF5,\x8C\x9F\x8D\xF5\x83\x47\x83\x93\x83\x57\x83\x93\r\n"
    "Yahoo! JAPAN,http://www.yahoo.co.jp/,\x8C\x9F\x8D\xF5,\x83\x7C\x81\x5B\x83\x5E\x83\x8B\r\n"
    "\x92\xA9\x93\xFA\x90\x56\x95\xB7,http://www.asahi.com/,\x83\x6A\x83\x85\x81\x5B\x83\x58,"
    "\x90\x56\x95\xB7\x8E\xD0\r\n";

TEST(MainWindowTest, AnUnloadThatKeepsTheWindowOpenIsHonoured) {
  OSTREL_REQUIRE_CP932();
  Sandbox sandbox;
  ScratchRegistryRoot registry(L"KeepOpen");
  const std::filesystem::path address_file = sandbox / "Address.adr";
  WriteBytes(address_file, kFixture);
  OstrelApp app(GetModuleHandleW(nullptr), {address_file, registry.root()});
  const HWND window = app.window().hwnd();

  // Someone else changes the file while the window is open; a close by the
  // platform (WM_CLOSE, as Alt+F4 sends it) asks first. No keeps the window
  // and the other writer's file; the next close, answered Yes, writes.
  UiScript script;
  script
      .Then(
          "the window is shown", [&] { return IsWindowVisible(window) != FALSE; },
          [&] {
            WriteBytes(address_file, "changed,,,\r\n");
            PostMessageW(window, WM_CLOSE, 0, 0);
          })
      .Then(
          "the question", [&] { return FindThreadWindow(L"#32770", L"Tamsarin") != nullptr; },
          [&] { PostMessageW(FindThreadWindow(L"#32770", L"Tamsarin"), WM_COMMAND, IDNO, 0); })
      .Then(
          "No kept the window", [&] { return FindThreadWindow(L"#32770", L"Tamsarin") == nullptr; },
          [&] {
            EXPECT_TRUE(IsWindowVisible(window));
            EXPECT_EQ(ReadBytes(address_file), "changed,,,\r\n");
            PostMessageW(window, WM_CLOSE, 0, 0);
          })
      .Then(
          "the question again", [&] { return FindThreadWindow(L"#32770", L"Tamsarin") != nullptr; },
          [&] { PostMessageW(FindThreadWindow(L"#32770", L"Tamsarin"), WM_COMMAND, IDYES, 0); });
  script.Run([&] { EXPECT_EQ(app.Run(SW_SHOWNORMAL), 0); });
  EXPECT_TRUE(script.done());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(ReadBytes(address_file), kFixtureByName);
  EXPECT_EQ(RegistryString(registry.path() + L"\\Tamsarin\\Window", L"AlwaysTop"), L"False");
}

TEST(MainWindowTest, TheEndOfTheSessionSavesAsExitDoes) {
  OSTREL_REQUIRE_CP932();
  Sandbox sandbox;
  ScratchRegistryRoot registry(L"EndSession");
  const std::filesystem::path address_file = sandbox / "Address.adr";
  WriteBytes(address_file, kFixture);
  OstrelApp app(GetModuleHandleW(nullptr), {address_file, registry.root()});
  const HWND window = app.window().hwnd();

  const HWND list = app.window().list_hwnd();
  UiScript script;
  script
      .Then(
          "the window is shown", [&] { return IsWindowVisible(window) != FALSE; },
          [&] { PostPress(list, WM_RBUTTONDOWN, RowPoint(list, 0)); })
      .Then(
          "the menu is open", [&] { return FindThreadWindow(L"#32768") != nullptr; },
          [&] { PostKey(window, VK_ESCAPE); })
      .Then(
          "Escape closed the menu choosing nothing", [&] { return FindThreadWindow(L"#32768") == nullptr; },
          [&] {
            EXPECT_EQ(app.list().Count(), 3);
            EXPECT_TRUE(IsWindow(window));
            // The keyboard moves the selection, and the list follows.
            ASSERT_NE(app.list().SelectedItem(), nullptr);
            EXPECT_EQ(app.list().SelectedItem()->Index(), 1);
            PostKey(list, VK_DOWN);
          })
      .Then(
          "the selection moved", [&] { return SelectedRow(list) == 1; },
          [&] {
            ASSERT_NE(app.list().SelectedItem(), nullptr);
            EXPECT_EQ(app.list().SelectedItem()->Text(), u"Yahoo! JAPAN");
          })
      .Do("the session ends", [&] {
        // Log-off: the system asks, then ends the session; the
        // process is ended afterwards without a WM_CLOSE.
        EXPECT_NE(SendMessageW(window, WM_QUERYENDSESSION, 0, 0), 0);
        SendMessageW(window, WM_ENDSESSION, TRUE, 0);
        EXPECT_EQ(ReadBytes(address_file), kFixtureByName);
        EXPECT_EQ(RegistryString(registry.path() + L"\\Tamsarin\\Window", L"Width"), L"3000");
        DestroyWindow(window);
      });
  script.Run([&] { static_cast<void>(app.Run(SW_SHOWNORMAL)); });
  EXPECT_TRUE(script.done());
}

}  // namespace
}  // namespace ostrel::testing
