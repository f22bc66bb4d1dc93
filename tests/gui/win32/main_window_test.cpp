// The real Ostrel window, driven in-process: the composition of Ostrel.exe
// with a scratch address file and registry root, input posted as the user
// would give it, and the results read back from the controls, the file
// and the registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/data/edit_form_data.hpp"
#include "app/data/main_window_data.hpp"
#include "app/data/twips.hpp"
#include "core/address_list.hpp"
#include "core/ports/file_ops.hpp"
#include "gui/win32/dpi.hpp"
#include "gui/win32/input_prompt.hpp"
#include "gui/win32/ostrel_app.hpp"
#include "gui/win32/win32_entry_dialog.hpp"
#include "support/sandbox.hpp"
#include "support/type_ahead_cases.hpp"
#include "system/system_services.hpp"
#include "system/win32/windows_api.hpp"
// After windows.h, which it needs.
#include <commctrl.h>

#include "test_data_object.hpp"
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

// The fixture as a close writes it: by name, or by URL after a click on
// the URL header.
constexpr char kFixtureByName[] =
    "Google,http://www.google.co.jp/,\x8C\x9F\x8D\xF5,\x8C\x9F\x8D\xF5\x83\x47\x83\x93\x83\x57\x83\x93\r\n"
    "Yahoo! JAPAN,http://www.yahoo.co.jp/,\x8C\x9F\x8D\xF5,\x83\x7C\x81\x5B\x83\x5E\x83\x8B\r\n"
    "\x92\xA9\x93\xFA\x90\x56\x95\xB7,http://www.asahi.com/,\x83\x6A\x83\x85\x81\x5B\x83\x58,"
    "\x90\x56\x95\xB7\x8E\xD0\r\n";
// Each line has the same bytes as in kFixture; only the order differs (asahi, google, yahoo by
// URL). Comparing the whole file with it therefore checks the code page, the commas and the line
// ends together with the sort.
constexpr char kFixtureByUrl[] =
    "\x92\xA9\x93\xFA\x90\x56\x95\xB7,http://www.asahi.com/,\x83\x6A\x83\x85\x81\x5B\x83\x58,"
    "\x90\x56\x95\xB7\x8E\xD0\r\n"
    "Google,http://www.google.co.jp/,\x8C\x9F\x8D\xF5,\x8C\x9F\x8D\xF5\x83\x47\x83\x93\x83\x57\x83\x93\r\n"
    "Yahoo! JAPAN,http://www.yahoo.co.jp/,\x8C\x9F\x8D\xF5,\x83\x7C\x81\x5B\x83\x5E\x83\x8B\r\n";
// The entry the dialog test adds (テスト, http://example.jp/, 開発, メモ).
constexpr char kAddedLine[] =
    "\x83\x65\x83\x58\x83\x67,http://example.jp/,\x8A\x4A\x94\xAD,\x83\x81\x83\x82\r\n";

// The list is virtual and stores no texts of its own, so this message makes the control ask its
// owner window for the cell. The result is what the program supplies for display, cut at 511
// characters. The row travels in WPARAM, which is why the item structure holds only the column.
std::wstring CellText(HWND list, int row, int column) {
  wchar_t buffer[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = 512;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return buffer;
}

// The row count comes from the control and not from the AddressList, so a comparison with this
// result also fails when the control was not told of an added or deleted row.
std::vector<std::wstring> NameColumn(HWND list) {
  std::vector<std::wstring> names;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) names.push_back(CellText(list, row, 0));
  return names;
}

// The rectangle goes both ways: its left field carries LVIR_BOUNDS in, and the row's bounds come
// back. The point lies 30 pixels from the row's left edge at half its height: top 20 and bottom 38
// give y = 29. It is in the list's client coordinates, so a caller that needs screen coordinates
// has to convert it.
POINT RowPoint(HWND list, int row) {
  RECT rect{};
  rect.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
  return {rect.left + 30, (rect.top + rect.bottom) / 2};
}

// Selects a row (-1: none) as the user's keys and clicks do, in the control.
void SelectInControl(HWND list, int row) {
  // The state field stays zero under a mask of both bits, and row -1 means every row, so this
  // first message clears selection and focus everywhere. Without it the earlier row could stay
  // selected beside the new one.
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  if (row < 0) return;
  // The focus moves together with the selection, because the arrow keys start from the focused
  // row.
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
}

// The thread's Shift key as the next key messages see it.
void HoldShift(bool down) {
  // The whole table is read, one entry changed and the table written back, so the other keys keep
  // their state; 0x80 is the bit for "down". Posted key messages do not change this table, so a
  // key held here stays down until a later call releases it.
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

// The thread's Ctrl key (and Shift with it) as the next key messages see it.
void HoldControl(bool down, bool shift = false) {
  // Shift counts only while Ctrl is down. HoldControl(false) therefore releases both keys, and
  // HoldControl(true) without the second argument releases a Shift left from an earlier step.
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  keys[VK_SHIFT] = down && shift ? 0x80 : 0;
  SetKeyboardState(keys);
}

// The result is in screen coordinates, so a popup menu, which is a top-level window, can be
// compared directly with the list inside the main window.
RECT ScreenRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

// The search begins after the row it is given, so -1 lets it include row 0. With nothing selected
// the answer is -1 as well.
int SelectedRow(HWND list) {
  return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The item is addressed by position, and separators count as positions. The text comes back with
// its ampersand and access key, as the menu data spells it.
std::wstring MenuString(HMENU menu, int position) {
  wchar_t buffer[128] = {};
  GetMenuStringW(menu, static_cast<UINT>(position), buffer, 128, MF_BYPOSITION);
  return buffer;
}

// Records the messages sent to the main window, to see the move request.
std::vector<std::pair<UINT, WPARAM>> g_sent;
// A hook procedure gets no pointer of the caller's, so the watched window and the record have to
// be globals. While this one is null no message is recorded.
HWND g_watched = nullptr;
// This hook kind sees messages sent to a window procedure before they arrive, but not posted ones
// as they are taken from the queue. It only looks on: the message reaches the window whether it
// was recorded or not.
LRESULT CALLBACK WatchSent(int code, WPARAM wparam, LPARAM lparam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && message->hwnd == g_watched && message->message == WM_NCLBUTTONDOWN) {
    g_sent.emplace_back(message->message, message->wParam);
  }
  // Passing the call on lets other hooks of the thread run. The system ignores the first argument,
  // so the hook's handle is not needed here.
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// #32770 is the system's class for dialogs, and message boxes have it too. Only the caption tells
// the add dialog and the edit dialog from each other and from a box.
HWND EditDialog(std::wstring_view caption) { return FindThreadWindow(L"#32770", caption); }

// A control's place in kEditControls gives its dialog id, so the tests can name controls without
// knowing the ids. A name that is not in the table gives null.
HWND DialogControl(HWND dialog, std::string_view name) {
  for (std::size_t i = 0; i < kEditControls.size(); ++i) {
    if (kEditControls[i].name == name) return GetDlgItem(dialog, win32::Win32EntryDialog::ControlId(i));
  }
  return nullptr;
}

// Without OSTREL_SCREENSHOT_DIR the path is empty, and the callers take that as "no screenshot".
// An ordinary run thus writes no pictures.
std::wstring ScreenshotPath(const char* name) {
  const char* dir = std::getenv("OSTREL_SCREENSHOT_DIR");
  if (dir == nullptr) return {};
  return (std::filesystem::path(dir) / name).wstring();
}

// The real window of Ostrel.exe over the three-entry fixture and a scratch
// registry root. Each test is one step of what a user does: the script
// starts once the window is shown, the test adds its own steps, and a
// close ends the run.
class MainWindowRunTest : public ::testing::Test {
 protected:
  // The fixture is on disk before the program object is made, so the program finds it whenever it
  // loads its list. The window exists, still hidden, once the constructor returns, so tests may
  // use window_ and list_ before Run shows it.
  void SetUp() override {
    OSTREL_REQUIRE_CP932();
    WriteBytes(address_file_, kFixture);
    app_ = std::make_unique<OstrelApp>(GetModuleHandleW(nullptr),
                                       win32::OstrelAppOptions{address_file_, registry_.root()});
    window_ = app_->window().hwnd();
    list_ = app_->window().list_hwnd();
    ASSERT_NE(window_, nullptr);
    ASSERT_NE(list_, nullptr);
    // This first step does nothing but wait. The steps a test adds are queued behind it, so none
    // of them acts on a window that is still hidden.
    script_.Then(
        "the window is shown", [this] { return IsWindowVisible(window_) != FALSE; }, [] {});
  }

  // #32768 is the system's window class for an open popup menu. The menu's handle exists all the
  // time, but this window only while the menu is shown, so null here means that no menu is open.
  HWND Menu() const { return FindThreadWindow(L"#32768"); }
  // The message boxes and the input prompt for the browser path share this class and caption, so a
  // test has to know from its own steps which of them is open.
  HWND Box() const { return FindThreadWindow(L"#32770", L"Tamsarin"); }

  // A right press on a row, then the item with this access key.
  void PickFromMenu(const std::string& what, int row, wchar_t key) {
    // This only queues two steps; nothing is pressed until Run. The key is posted to the main
    // window because the open menu takes its keys from the thread's queue. The second step does
    // not wait for the menu to close, so the step after it needs a condition that shows the
    // command's effect.
    script_
        .Do("a right press for " + what,
            [this, row] { PostPress(list_, WM_RBUTTONDOWN, RowPoint(list_, row)); })
        .Then(
            "the menu for " + what, [this] { return Menu() != nullptr; },
            [this, key] { PostChar(window_, key); });
  }
  // A close by the platform (as Alt+F4 sends it) once nothing modal is open.
  void Close() {
    // An open dialog or menu runs a message loop of its own, which would hand WM_CLOSE to the main
    // window in the middle of it. The search without a caption covers the message boxes as well as
    // the entry dialogs.
    script_.Then(
        "nothing modal is open",
        [this] { return Menu() == nullptr && FindThreadWindow(L"#32770") == nullptr; },
        [this] { PostMessageW(window_, WM_CLOSE, 0, 0); });
  }
  // Runs the program with the script until the window is gone.
  void Run() {
    // Call this after all steps are queued, and make sure that one of them closes the window, by
    // Close, by Exit or by the end of the session: the program's loop returns only then. The file
    // and the saved settings are compared after this call in most tests, since the close writes
    // them.
    script_.Run([this] { EXPECT_EQ(app_->Run(SW_SHOWNORMAL), 0); });
    EXPECT_TRUE(script_.done());
    EXPECT_FALSE(IsWindow(window_)) << "the run ended with the window gone";
  }
  // The value comes back as text, so the tests compare with strings such as "True" or "4005".
  std::wstring WindowSetting(const wchar_t* value) const {
    return RegistryString(registry_.path() + L"\\Tamsarin\\Window", value);
  }

  // The order of these members matters. They are destroyed from the last to the first, so the
  // program object goes while its file and its registry root still exist, and the address path can
  // be built from the sandbox declared above it.
  Sandbox sandbox_;
  ScratchRegistryRoot registry_{L"MainWindow"};
  const std::filesystem::path address_file_ = sandbox_ / "Address.adr";
  std::unique_ptr<OstrelApp> app_;
  HWND window_ = nullptr;
  HWND list_ = nullptr;
  UiScript script_;
};

// Records the WM_NCLBUTTONDOWN messages sent to the main window, to see
// the move request.
class WatchedMoveTest : public MainWindowRunTest {
 protected:
  // The base comes first, since it creates the window to be watched. The record is a global that
  // outlives a test, so it is emptied here. The hook covers this thread only, and for a procedure
  // in the same program that needs no module handle.
  void SetUp() override {
    MainWindowRunTest::SetUp();
    g_watched = window_;
    g_sent.clear();
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, &WatchSent, nullptr, GetCurrentThreadId());
  }
  // The hook is removed before the watched window is forgotten. The handle is still null when no
  // hook was installed, and then there is nothing to remove.
  void TearDown() override {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    g_watched = nullptr;
  }
  HHOOK hook_ = nullptr;
};

TEST_F(MainWindowRunTest, TheWindowIsShownPlacedAndFilled) {
  script_.Do("the window as shown", [&] {
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    const LONG_PTR ex_style = GetWindowLongPtrW(window_, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_TRUE(style & WS_THICKFRAME) << "a sizing border";
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME. A window may have one of them
    // without a title bar, so the masked value is compared with the whole and not tested for zero.
    EXPECT_NE(style & WS_CAPTION, WS_CAPTION) << "no title bar";
    EXPECT_FALSE(style & WS_SYSMENU) << "no control box";
    EXPECT_TRUE(ex_style & WS_EX_TOOLWINDOW) << "no taskbar button";
    EXPECT_FALSE(ex_style & WS_EX_TOPMOST) << "not on top before the toggle";
    EXPECT_NE(GetClassLongPtrW(window_, GCLP_HICON), 0) << "its own icon";
    EXPECT_EQ(WindowText(window_), L"");
    // First start: 100, 100, 3000 x 4000 twips (7, 7, 200 x 267 pixels at
    // 96 DPI).
    const UINT dpi = win32::WindowDpi(window_);
    RECT placed{};
    GetWindowRect(window_, &placed);
    EXPECT_EQ(placed.left, PixelsFromTwips(100, dpi));
    EXPECT_EQ(placed.top, PixelsFromTwips(100, dpi));
    EXPECT_EQ(placed.right - placed.left, PixelsFromTwips(3000, dpi));
    EXPECT_EQ(placed.bottom - placed.top, PixelsFromTwips(4000, dpi));
    // The checks above use the same conversion as the expected value. This literal ties it down at
    // 96 DPI: 4000 twips are 4000 * 96 / 1440 = 266.67 pixels, rounded to 267 and not cut to 266.
    if (dpi == 96) {
      EXPECT_EQ(placed.bottom - placed.top, 267);
    }
    // The list covers the client area and is a virtual list.
    RECT client{}, list_rect{};
    GetClientRect(window_, &client);
    GetWindowRect(list_, &list_rect);
    // With a count of 2 the rectangle is converted as two points, from the screen to the window's
    // client area. Only then do 0, 0 and the client size mean "covers all of it".
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&list_rect), 2);
    EXPECT_EQ(list_rect.left, 0);
    EXPECT_EQ(list_rect.top, 0);
    EXPECT_EQ(list_rect.right, client.right);
    EXPECT_EQ(list_rect.bottom, client.bottom);
    EXPECT_TRUE(GetWindowLongPtrW(list_, GWL_STYLE) & LVS_OWNERDATA);
    EXPECT_TRUE(SendMessageW(list_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT);
    // The fixture's rows, by name, as the control asks for them.
    EXPECT_EQ(NameColumn(list_), (std::vector<std::wstring>{L"Google", L"Yahoo! JAPAN", L"朝日新聞"}));
    // Row 2 is the third entry by name. Columns 1, 2 and 3 are the URL, the category and the
    // comment, so these three checks tell whether the columns are mixed up.
    EXPECT_EQ(CellText(list_, 2, 1), L"http://www.asahi.com/");
    EXPECT_EQ(CellText(list_, 2, 2), L"ニュース");
    EXPECT_EQ(CellText(list_, 0, 3), L"検索エンジン");
    // The columns of the shared data, twips at the window's DPI (66, 113,
    // 67 and 107 pixels at 96 DPI).
    for (std::size_t c = 0; c < kListColumns.size(); ++c) {
      EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, c, 0),
                PixelsFromTwips(kListColumns[c].width_twips, dpi))
          << c;
    }
    // The picture is taken as the step's last act, before the queued close can take the window
    // away.
    if (const std::wstring shot = ScreenshotPath("main-window.bmp"); !shot.empty()) SaveScreenBmp(shot);
  });
  Close();
  Run();
}

TEST_F(MainWindowRunTest, AHeaderClickSortsByItsColumnAndTheCloseWritesThatOrder) {
  script_
      .Do("a click on the header URL (the second)",
          [&] {
            // The header is a window of its own inside the list. Its item rectangles are in its
            // own coordinates, so the press is posted to the header and not to the list. The
            // middle of the item keeps clear of the dividers, where a press would resize a column.
            HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
            RECT column{};
            SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&column));
            PostPress(header, WM_LBUTTONDOWN,
                      {(column.left + column.right) / 2, (column.top + column.bottom) / 2});
          })
      .Then(
          "the header click sorted by URL", [&] { return app_->list().SortKey() == 1; },
          [&] {
            // SortKey counts from 0, so 1 is the URL column. The names are out of name order here,
            // which shows that the control displays the new sort.
            EXPECT_EQ(NameColumn(list_),
                      (std::vector<std::wstring>{L"朝日新聞", L"Google", L"Yahoo! JAPAN"}));
          });
  Close();
  Run();
  EXPECT_EQ(ReadBytes(address_file_), kFixtureByUrl);
}

TEST_F(WatchedMoveTest, ALeftOrMiddlePressSelectsItsRowAndHandsTheWindowToTheMove) {
  // Two steps share this rectangle by reference. That holds because the steps run inside Run,
  // before the test body returns.
  RECT placed{};
  script_
      .Do("a left press on row 2",
          [&] {
            GetWindowRect(window_, &placed);
            // Released at once, the move leaves the window where it was.
            PostPress(list_, WM_LBUTTONDOWN, RowPoint(list_, 1));
          })
      .Then(
          "the left press asked for the move", [&] { return !g_sent.empty(); },
          [&] {
            // HTCAPTION tells the system that the press hit a title bar. The window has none, and
            // this is how a press on the list can start the system's own move loop.
            EXPECT_EQ(g_sent.front().second, static_cast<WPARAM>(HTCAPTION));
            // The selection is checked twice, in the control and in the program's list, because
            // the commands and the display need the two to agree.
            EXPECT_EQ(SelectedRow(list_), 1);
            ASSERT_NE(app_->list().SelectedItem(), nullptr);
            EXPECT_EQ(app_->list().SelectedItem()->Text(), u"Yahoo! JAPAN");
            // The record is emptied before the second press. Otherwise the next condition would be
            // met at once by the left button's message.
            g_sent.clear();
            PostPress(list_, WM_MBUTTONDOWN, RowPoint(list_, 0));
          })
      .Then(
          "the middle press asked for the move too", [&] { return !g_sent.empty(); },
          [&] {
            RECT now{};
            GetWindowRect(window_, &now);
            EXPECT_TRUE(EqualRect(&now, &placed)) << "a press without a drag leaves the window where it was";
            EXPECT_EQ(Menu(), nullptr) << "no menu for the middle button";
            // Wine's move loop, started without the left button, runs
            // until a left release; Windows' ends at once.
            PostMessageW(list_, WM_LBUTTONUP, 0, 0);
          });
  Close();
  Run();
}

TEST_F(WatchedMoveTest, ARightPressSelectsItsRowAndOpensTheMenuAtThePointer) {
  POINT pointer{};
  script_
      .Do("a right press on row 3",
          [&] {
            // The pointer is really moved to the row, and the posted press names the same spot in
            // client coordinates. The expected corner is the same whichever of the two the menu is
            // placed by. The conversion to the screen is needed for the comparison with the menu's
            // window.
            pointer = RowPoint(list_, 2);
            ClientToScreen(list_, &pointer);
            SetCursorPos(pointer.x, pointer.y);
            PostPress(list_, WM_RBUTTONDOWN, RowPoint(list_, 2));
          })
      .Then(
          "the menu is open", [&] { return Menu() != nullptr; },
          [&] {
            EXPECT_TRUE(g_sent.empty()) << "the right button does not move the window";
            RECT menu_rect{};
            GetWindowRect(Menu(), &menu_rect);
            EXPECT_EQ(menu_rect.left, pointer.x) << "the menu opens at the pointer";
            EXPECT_EQ(menu_rect.top, pointer.y);
            EXPECT_EQ(SelectedRow(list_), 2);
            ASSERT_NE(app_->list().SelectedItem(), nullptr);
            EXPECT_EQ(app_->list().SelectedItem()->Text(), u"朝日新聞");
            HMENU menu = app_->window().popup_menu();
            // The counts must agree before the loop, since it uses one index for both the table
            // and the menu.
            ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(kPopupMenu.size()));
            for (std::size_t i = 0; i < kPopupMenu.size(); ++i) {
              const MenuEntry& entry = kPopupMenu[i];
              const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
              if (entry.IsSeparator()) {
                EXPECT_TRUE(state & MF_SEPARATOR) << entry.name;
                // A separator has no command and no caption, so the checks below do not apply to
                // it.
                continue;
              }
              EXPECT_EQ(GetMenuItemID(menu, static_cast<int>(i)), static_cast<UINT>(entry.id)) << entry.name;
              EXPECT_EQ(MenuString(menu, static_cast<int>(i)),
                        std::wstring(entry.caption.begin(), entry.caption.end()))
                  << entry.name;
              // Either bit makes an item unavailable, so both count as greyed. The expectation is
              // taken from the same table entry as the id and the caption.
              EXPECT_EQ((state & (MF_GRAYED | MF_DISABLED)) != 0, entry.greyed_at_start)
                  << entry.name << ": only the undo item starts greyed";
              EXPECT_FALSE(state & MF_CHECKED) << entry.name;
            }
            if (const std::wstring shot = ScreenshotPath("popup-menu.bmp"); !shot.empty())
              SaveScreenBmp(shot);
            // The menu has to be closed again, because the closing step waits until no menu is
            // open.
            PostKey(window_, VK_ESCAPE);
          });
  Close();
  Run();
}

TEST_F(MainWindowRunTest, AlwaysOnTopFromTheMenuIsItsCheckMarkAndIsSaved) {
  PickFromMenu("always on top", 0, L't');  // 常時最前面表示(&T)
  script_
      .Then(
          "always on top is on",
          [&] { return Menu() == nullptr && app_->window().MenuChecked(MenuItem::mnuAlwaysTopWindow); },
          [&] {
            // The previous condition looked at the program's check mark; this looks at the window
            // itself. Both have to follow the command.
            EXPECT_TRUE(GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST);
            PostPress(list_, WM_RBUTTONDOWN, RowPoint(list_, 0));
          })
      .Then(
          "the menu shows the check mark", [&] { return Menu() != nullptr; },
          [&] {
            // The item is found by its command id here, so the check does not depend on its place
            // in the menu.
            const UINT state = GetMenuState(app_->window().popup_menu(),
                                            static_cast<UINT>(MenuItem::mnuAlwaysTopWindow), MF_BYCOMMAND);
            EXPECT_TRUE(state & MF_CHECKED);
            PostKey(window_, VK_ESCAPE);
          });
  Close();
  Run();
  EXPECT_EQ(WindowSetting(L"AlwaysTop"), L"True");
}

TEST_F(MainWindowRunTest, TheEntryDialogAddsOnEnterIgnoresEscapeAndItsCloseBoxDiscards) {
  PickFromMenu("Add", 0, L'a');  // 追加(&A)
  script_
      .Then(
          "frmEdit is open for adding", [&] { return EditDialog(L"アドレス追加") != nullptr; },
          [&] {
            // The dialog is looked up anew in each step and no handle is kept, since a dialog may
            // have closed or been opened again in between.
            HWND dialog = EditDialog(L"アドレス追加");
            EXPECT_FALSE(IsWindowEnabled(window_)) << "modal: the main window takes no input";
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
            // An ignored key changes nothing that could be waited for, so this step's condition is
            // simply true. The test lies here: the dialog must still exist and hold the text typed
            // before.
            HWND dialog = EditDialog(L"アドレス追加");
            ASSERT_NE(dialog, nullptr) << "Escape closed the dialog";
            if (const std::wstring shot = ScreenshotPath("entry-dialog.bmp"); !shot.empty())
              SaveScreenBmp(shot);
            EXPECT_EQ(WindowText(DialogControl(dialog, "txtName")), L"テスト");
            // Enter is sent to a text field and not to the OK button, so the dialog itself has to
            // turn the key into OK.
            PostKey(DialogControl(dialog, "txtComment"), VK_RETURN);
          })
      .Then(
          "Enter added the entry",
          [&] { return EditDialog(L"アドレス追加") == nullptr && app_->list().Count() == 4; },
          [&] {
            EXPECT_TRUE(IsWindowEnabled(window_));
            EXPECT_EQ(NameColumn(list_),
                      (std::vector<std::wstring>{L"Google", L"Yahoo! JAPAN", L"テスト", L"朝日新聞"}));
            // The new entry is row 2, between the Latin names and 朝日新聞. Its category shows that
            // the other fields were taken over too.
            EXPECT_EQ(CellText(list_, 2, 2), L"開発");
          });
  PickFromMenu("Add again", 0, L'a');
  script_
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
            // The first dialog made three entries into four. A fifth would be the discarded 捨てる.
            EXPECT_EQ(app_->list().Count(), 4);
            if (const std::wstring shot = ScreenshotPath("after-add.bmp"); !shot.empty()) SaveScreenBmp(shot);
          });
  Close();
  Run();
  // By name: the Latin names, then テスト, then 朝日新聞.
  const std::string by_name = kFixtureByName;
  // These two bytes begin the line of 朝日新聞 in code page 932. The added line is put in front of it,
  // giving the expected order Google, Yahoo! JAPAN, テスト, 朝日新聞.
  const std::size_t asahi = by_name.find("\x92\xA9");
  EXPECT_EQ(ReadBytes(address_file_), by_name.substr(0, asahi) + kAddedLine + by_name.substr(asahi));
}

TEST_F(MainWindowRunTest, DeleteAsksWithTheNameAndNoKeepsTheRow) {
  PickFromMenu("Delete", 2, L'd');  // 削除(&D)
  script_
      .Then(
          "the delete question", [&] { return Box() != nullptr; },
          [&] {
            // Row 2 is 朝日新聞 in name order, so the text shows that the question is about the row
            // under the press.
            EXPECT_EQ(MessageBoxText(Box()), L"データ：朝日新聞　を削除してよろしいですか？");
            // This is the message a click on No sends to the box, so no pointer has to be moved.
            PostMessageW(Box(), WM_COMMAND, IDNO, 0);
          })
      .Then(
          "No kept the row", [&] { return Box() == nullptr; }, [&] { EXPECT_EQ(app_->list().Count(), 3); });
  Close();
  Run();
  // The fixture starts with Yahoo and the written file with Google. The comparison thus shows both
  // that no row was lost and that the close did write.
  EXPECT_EQ(ReadBytes(address_file_), kFixtureByName);
}

TEST_F(MainWindowRunTest, OptionSavesTheBrowserPathAndADoubleClickStartsIt) {
  const std::filesystem::path probe_output = sandbox_ / "probe.txt";
  const std::wstring probe = (ExecutableDirectory() / L"ostrel_cmdline_probe.exe").wstring();
  // A started program inherits the environment as it is at that moment, so the output path has to
  // be set before the double click starts the probe. It is cleared at the end so that later tests
  // do not inherit it.
  SetEnvironmentVariableW(L"OSTREL_PROBE_OUTPUT", probe_output.wstring().c_str());
  PickFromMenu("Option", 1, L'o');  // オプション(&O)
  script_
      .Then(
          "the input prompt", [&] { return Box() != nullptr; },
          [&] {
            HWND prompt = Box();
            EXPECT_EQ(WindowText(GetDlgItem(prompt, win32::kPromptTextId)),
                      L"ブラウザのパスを入力してください。");
            EXPECT_EQ(WindowText(GetDlgItem(prompt, win32::kPromptEditId)), L"") << "no browser path yet";
            SetWindowTextW(GetDlgItem(prompt, win32::kPromptEditId), probe.c_str());
            PostMessageW(prompt, WM_COMMAND, IDOK, 0);
          })
      .Then(
          "the path is saved", [&] { return Box() == nullptr; },
          [&] {
            // The path is read back while the window is still open, so it must be saved on OK and
            // not only at the close.
            EXPECT_EQ(RegistryString(registry_.path() + L"\\Tamsarin\\Browse", L"Path"), probe);
            PostMessageW(list_, WM_LBUTTONDBLCLK, MK_LBUTTON,
                         MAKELPARAM(RowPoint(list_, 0).x, RowPoint(list_, 0).y));
          })
      .Then(
          "the double click started the browser", [&] { return std::filesystem::exists(probe_output); },
          [&] {
            // Window style 1; the path, one blank and the row's URL.
            std::string record = ReadBytes(probe_output);
            // The probe writes UTF-16, and wchar_t has two bytes on Windows, so half the byte
            // count is the length.
            const std::wstring text(reinterpret_cast<const wchar_t*>(record.data()), record.size() / 2);
            // The record begins with "1" and a line end at index 1, so the search from index 2
            // finds the end of the second line. What is compared is the window style and the
            // command line; the split arguments after it are left out. The URL is Google's, of the
            // row clicked, though the menu was opened on row 1.
            EXPECT_EQ(text.substr(0, text.find(L'\n', 2)), L"1\n" + probe + L" http://www.google.co.jp/");
          });
  Close();
  Run();
  SetEnvironmentVariableW(L"OSTREL_PROBE_OUTPUT", nullptr);
}

TEST_F(MainWindowRunTest, TheVersionBoxNamesTheVersion) {
  PickFromMenu("the version box", 0, L'v');  // バージョン情報(&V)
  script_
      .Then(
          "the version box", [&] { return Box() != nullptr; },
          [&] {
            const std::wstring text = MessageBoxText(Box());
            // Only the first line is compared, up to the carriage return, so the rest of the box
            // may change without breaking this test.
            EXPECT_EQ(text.substr(0, text.find(L'\r')), L"Ostrel Ver.1.1.0");
            PostMessageW(Box(), WM_COMMAND, IDOK, 0);
          })
      .Then(
          "the version box is closed", [&] { return Box() == nullptr; }, [] {});
  Close();
  Run();
}

TEST_F(MainWindowRunTest, ExitWritesTheListAndThePlacementAsRegistryTexts) {
  // The DPI is asked for before the run, since the window is gone when the expected values are
  // worked out.
  const UINT dpi = win32::WindowDpi(window_);
  PickFromMenu("Exit", 0, L'x');  // 終了(&X)
  // No Close is queued here: the command itself has to end the run.
  Run();
  // Exit wrote the list in code page 932 in its order at the close ...
  EXPECT_EQ(ReadBytes(address_file_), kFixtureByName);
  // ... and the settings as REG_SZ values under <root>\Tamsarin\Window:
  // the defaults in whole pixels at the window's DPI, in twips again (7
  // pixels are 105 twips at 96 DPI; 10 pixels 100 twips at 144).
  const auto saved = [dpi](int twips) {
    return std::to_wstring(std::lround(TwipsFromPixels(PixelsFromTwips(twips, dpi), dpi)));
  };
  EXPECT_EQ(WindowSetting(L"Top"), saved(100));
  EXPECT_EQ(WindowSetting(L"Left"), saved(100));
  EXPECT_EQ(WindowSetting(L"Width"), saved(3000));
  EXPECT_EQ(WindowSetting(L"Height"), saved(4000));
  if (dpi == 96) {
    // At 96 DPI a pixel is 15 twips, so the height goes from 4000 twips to 267 pixels and back to
    // 267 * 15 = 4005. The saved number differs from the default although the window was not
    // resized.
    EXPECT_EQ(WindowSetting(L"Height"), L"4005");
  }
  EXPECT_EQ(WindowSetting(L"AlwaysTop"), L"False");
}

TEST_F(MainWindowRunTest, AnUnloadThatKeepsTheWindowOpenIsHonoured) {
  // The file was made read-only while the window is open; a close by the
  // platform (WM_CLOSE, as Alt+F4 sends it) cannot save and asks. No keeps
  // the window and the file; once the file may be written again, the next
  // close saves without a question.
  const auto attributes = [&](bool read_only) {
    // FILE_ATTRIBUTE_NORMAL replaces the read-only mark. Without that the second close would fail
    // to save and ask again.
    SetFileAttributesW(address_file_.c_str(), read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
  };
  script_
      .Do("the file made read-only, then a close",
          [&] {
            attributes(true);
            PostMessageW(window_, WM_CLOSE, 0, 0);
          })
      .Then(
          "the question", [&] { return Box() != nullptr; }, [&] { PostMessageW(Box(), WM_COMMAND, IDNO, 0); })
      .Then(
          "No kept the window", [&] { return Box() == nullptr; },
          [&] {
            EXPECT_TRUE(IsWindowVisible(window_));
            // The file still has the fixture's order. A partial or complete save would have
            // brought it into name order.
            EXPECT_EQ(ReadBytes(address_file_), kFixture);
            attributes(false);
            PostMessageW(window_, WM_CLOSE, 0, 0);
          });
  // The last step has already posted the close that ends the run, so Close is not used.
  Run();
  EXPECT_EQ(ReadBytes(address_file_), kFixtureByName);
  EXPECT_EQ(WindowSetting(L"AlwaysTop"), L"False");
}

TEST_F(MainWindowRunTest, AFileChangedByAnotherWriterIsMergedAtTheCloseWithoutAQuestion) {
  script_.Do("another writer adds an entry, then a close", [&] {
    WriteBytes(address_file_, std::string(kFixture) + "changed,,,\r\n");
    // The script has no step that answers a question. If the program asked one here, the window
    // would stay and the run would not end as expected.
    PostMessageW(window_, WM_CLOSE, 0, 0);
  });
  Run();
  // The foreign entry is kept and stands before Google. That fits a name order which ignores case:
  // by byte value a small "c" would come after "G" and "Y".
  EXPECT_EQ(ReadBytes(address_file_), "changed,,,\r\n" + std::string(kFixtureByName));
}

TEST_F(MainWindowRunTest, TheEndOfTheSessionSavesAsExitDoes) {
  script_.Do("a right press", [&] { PostPress(list_, WM_RBUTTONDOWN, RowPoint(list_, 0)); })
      .Then(
          "the menu is open", [&] { return Menu() != nullptr; }, [&] { PostKey(window_, VK_ESCAPE); })
      .Then(
          "Escape closed the menu choosing nothing", [&] { return Menu() == nullptr; },
          [&] {
            EXPECT_EQ(app_->list().Count(), 3);
            EXPECT_TRUE(IsWindow(window_));
            // The keyboard moves the selection, and the list follows.
            ASSERT_NE(app_->list().SelectedItem(), nullptr);
            // Index counts from 1, so this is the control's row 0, selected by the right press.
            // The Escape closed the menu but left the selection.
            EXPECT_EQ(app_->list().SelectedItem()->Index(), 1);
            PostKey(list_, VK_DOWN);
          })
      .Then(
          "the selection moved", [&] { return SelectedRow(list_) == 1; },
          [&] {
            ASSERT_NE(app_->list().SelectedItem(), nullptr);
            EXPECT_EQ(app_->list().SelectedItem()->Text(), u"Yahoo! JAPAN");
          })
      .Do("the session ends", [&] {
        // Log-off: the system asks, and the Unload handler's answer lets
        // the session end; the window is closed the orderly way then.
        EXPECT_NE(SendMessageW(window_, WM_QUERYENDSESSION, 0, 0), 0);
        SendMessageW(window_, WM_ENDSESSION, TRUE, 0);
        EXPECT_EQ(ReadBytes(address_file_), kFixtureByName);
        // The width needs no conversion helper here: 3000 twips are whole pixels at the usual
        // scalings (200 at 96 DPI, 250 at 120, 300 at 144), so it comes back unchanged.
        EXPECT_EQ(WindowSetting(L"Width"), L"3000");
      });
  Run();
}

}  // namespace
}  // namespace ostrel::testing

namespace ostrel::testing {
namespace {

// --- The keyboard -------------------------------------------------------------

TEST_F(MainWindowRunTest, TheMenuKeyAndShiftF10OpenThePopupAtTheRowOrTheListsCorner) {
  script_
      .Do("row 2 selected, then the Menu key",
          [&] {
            SelectInControl(list_, 1);
            PostKey(list_, VK_APPS);
          })
      .Then(
          "the menu below row 2", [&] { return Menu() != nullptr; },
          [&] {
            // The row's bounds are fetched in list coordinates and converted to the screen, where
            // the menu's rectangle is measured.
            RECT row{};
            row.left = LVIR_BOUNDS;
            SendMessageW(list_, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
            MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&row), 2);
            const RECT menu = ScreenRect(Menu());
            EXPECT_EQ(menu.left, row.left);
            EXPECT_EQ(menu.top, row.bottom) << "the row stays in sight";
            PostChar(window_, L'v');  // バージョン情報(&V)
          })
      .Then(
          "the version box from the menu's access key", [&] { return Box() != nullptr; },
          [&] {
            // The expected text has 16 characters, hence the length of the cut.
            EXPECT_EQ(MessageBoxText(Box()).substr(0, 16), L"Ostrel Ver.1.1.0");
            PostMessageW(Box(), WM_COMMAND, IDOK, 0);
          })
      .Then(
          "the box is closed", [&] { return Box() == nullptr && Menu() == nullptr; },
          [&] {
            // With no row selected there is none to open the menu at, which leads to the other
            // placement, the list's corner. The program's list must have followed, so that is
            // asserted before the key is sent.
            SelectInControl(list_, -1);
            ASSERT_EQ(app_->list().SelectedItem(), nullptr);
            // F10 comes as a system key.
            HoldShift(true);
            PostMessageW(list_, WM_SYSKEYDOWN, VK_F10, 1);
            // The two top bits say that the key was down and is now released; the low word is the
            // repeat count of one.
            PostMessageW(list_, WM_SYSKEYUP, VK_F10, static_cast<LPARAM>(0xC0000001u));
          })
      .Then(
          "Shift+F10 opened the menu at the list's corner", [&] { return Menu() != nullptr; },
          [&] {
            // Shift has to stay down until the posted F10 was handled, so it is released only now
            // that the menu is open. Left down, it would change the keys of the later steps.
            HoldShift(false);
            const RECT menu = ScreenRect(Menu());
            const RECT list = ScreenRect(list_);
            EXPECT_EQ(menu.left, list.left);
            EXPECT_EQ(menu.top, list.top);
            PostKey(window_, VK_ESCAPE);
          })
      .Then(
          "Escape closed it", [&] { return Menu() == nullptr; },
          [&] {
            // The system's request for the keyboard's context menu.
            PostMessageW(list_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list_),
                         static_cast<LPARAM>(0xFFFFFFFFu));
          })
      .Then(
          "WM_CONTEXTMENU from the keyboard opened it", [&] { return Menu() != nullptr; },
          [&] { PostKey(window_, VK_ESCAPE); });
  Close();
  Run();
  // The program object outlives its window, so its list can still be asked. Opening and closing
  // the menu must not have changed it.
  EXPECT_EQ(app_->list().Count(), 3);
}

TEST_F(MainWindowRunTest, EnterF2InsertAndDeleteRunTheirCommands) {
  script_
      .Do("row 1 selected, then Enter",
          [&] {
            SelectInControl(list_, 0);
            PostKey(list_, VK_RETURN);
          })
      .Then(
          "Enter opened the row: no browser is set", [&] { return Box() != nullptr; },
          [&] {
            // The scratch registry root holds no browser path, so Enter gets as far as this
            // message and starts nothing.
            EXPECT_EQ(MessageBoxText(Box()), L"ブラウザが指定されていません。");
            PostMessageW(Box(), WM_COMMAND, IDOK, 0);
          })
      .Then(
          "then F2", [&] { return Box() == nullptr; }, [&] { PostKey(list_, VK_F2); })
      .Then(
          "F2 opened the edit dialog", [&] { return EditDialog(L"アドレス編集") != nullptr; },
          [&] {
            HWND dialog = EditDialog(L"アドレス編集");
            // The edit dialog opens with the selected row's values, while the add dialog further
            // down has to start empty.
            EXPECT_EQ(WindowText(DialogControl(dialog, "txtName")), L"Google");
            PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
          })
      .Then(
          "then Insert", [&] { return EditDialog(L"アドレス編集") == nullptr; },
          [&] { PostKey(list_, VK_INSERT); })
      .Then(
          "Insert opened the add dialog", [&] { return EditDialog(L"アドレス追加") != nullptr; },
          [&] {
            HWND dialog = EditDialog(L"アドレス追加");
            EXPECT_EQ(WindowText(DialogControl(dialog, "txtName")), L"");
            PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
          })
      .Then(
          "then Delete", [&] { return EditDialog(L"アドレス追加") == nullptr; },
          [&] { PostKey(list_, VK_DELETE); })
      .Then(
          "Delete asks first", [&] { return Box() != nullptr; },
          [&] {
            // The message box and both dialogs in between left the selection alone: Delete still
            // means Google.
            EXPECT_EQ(MessageBoxText(Box()), L"データ：Google　を削除してよろしいですか？");
            PostMessageW(Box(), WM_COMMAND, IDYES, 0);
          })
      .Then(
          "Yes deleted the row", [&] { return Box() == nullptr && app_->list().Count() == 2; },
          [&] {
            EXPECT_EQ(NameColumn(list_), (std::vector<std::wstring>{L"Yahoo! JAPAN", L"朝日新聞"}));
          });
  Close();
  Run();
}

TEST_F(MainWindowRunTest, CtrlZUndoesAndCtrlYOrCtrlShiftZRedoTheDeleteWithTheRowSelected) {
  HMENU menu = app_->window().popup_menu();
  const auto undo_greyed = [&] {
    // The menu is asked while it is closed, so the program has to update the item when the history
    // changes and not only when the menu opens.
    return (GetMenuState(menu, static_cast<UINT>(MenuItem::mnuUndo), MF_BYCOMMAND) & MF_GRAYED) != 0;
  };
  const auto key_with_control = [&](UINT key, bool shift = false) {
    // Ctrl is left down on purpose. The posted key is handled only after this step has returned,
    // so the release belongs in a later step.
    HoldControl(true, shift);
    PostKey(list_, key);
  };
  script_
      .Do("Google selected, then Delete",
          [&] {
            EXPECT_TRUE(undo_greyed()) << "nothing to undo yet";
            SelectInControl(list_, 0);
            PostKey(list_, VK_DELETE);
          })
      .Then(
          "Delete asks", [&] { return Box() != nullptr; },
          [&] { PostMessageW(Box(), WM_COMMAND, IDYES, 0); })
      .Then(
          "deleted; then Ctrl+Z", [&] { return Box() == nullptr && app_->list().Count() == 2; },
          [&] {
            EXPECT_FALSE(undo_greyed());
            // After the delete, row 1 is 朝日新聞. Selecting it first gives the later check its
            // meaning: if row 0 is selected after the undo, the undo moved the selection to the
            // row it restored.
            SelectInControl(list_, 1);
            key_with_control('Z');
          })
      .Then(
          "Ctrl+Z brought it back, selected", [&] { return app_->list().Count() == 3; },
          [&] {
            HoldControl(false);
            EXPECT_EQ(NameColumn(list_), (std::vector<std::wstring>{L"Google", L"Yahoo! JAPAN", L"朝日新聞"}));
            EXPECT_EQ(SelectedRow(list_), 0);
            // The delete was the only change, so after one undo nothing is left to undo, and the
            // item is greyed again.
            EXPECT_TRUE(undo_greyed());
            EXPECT_EQ(Box(), nullptr) << "the undo asks nothing";
            key_with_control('Y');
          })
      .Then(
          "Ctrl+Y deleted it again", [&] { return app_->list().Count() == 2; },
          [&] { key_with_control('Z'); })
      .Then(
          "Ctrl+Z once more", [&] { return app_->list().Count() == 3; },
          [&] { key_with_control('Z', true); })
      .Then(
          "Ctrl+Shift+Z deleted it again", [&] { return app_->list().Count() == 2; },
          [&] {
            // This releases Shift together with Ctrl, before the Menu key and the letter are
            // posted.
            HoldControl(false);
            EXPECT_EQ(NameColumn(list_), (std::vector<std::wstring>{L"Yahoo! JAPAN", L"朝日新聞"}));
            // The menu item, by its access key.
            SelectInControl(list_, 0);
            PostKey(list_, VK_APPS);
          })
      .Then(
          "the menu is open", [&] { return Menu() != nullptr; }, [&] { PostChar(window_, L'u'); })
      .Then(
          "元に戻す(&U) undid the delete", [&] { return Menu() == nullptr && app_->list().Count() == 3; },
          [&] {});
  Close();
  Run();
  EXPECT_EQ(ReadBytes(address_file_), kFixtureByName) << "the close writes the list after the undos";
}

TEST_F(MainWindowRunTest, AnAddedEntryIsSelectedAndScrolledIntoView) {
  // The rows in view run from the top index up to, but not including, top plus page. With top 140
  // and 20 rows to a page, 152 is in view and 160 is not.
  const auto row_in_view = [&](int row) {
    const int top = static_cast<int>(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0));
    const int page = static_cast<int>(SendMessageW(list_, LVM_GETCOUNTPERPAGE, 0, 0));
    return row >= top && row < top + page;
  };
  // Rows "row 000" to "row 299"; the new one sorts in the middle, far below
  // the rows in view. (Not at the end: Wine's list leaves the last row
  // under its horizontal scroll bar.)
  script_
      .Do("three hundred rows, the top in view, then Insert",
          [&] {
            AddressList& list = app_->list();
            list.BeginBulk();
            for (int i = 0; i < 300; ++i) {
              // Adding 1000 and dropping the first digit pads the number with zeros: 7 becomes
              // 1007 and then "007". Name order and number order are thus the same, and the new
              // row's place can be worked out.
              const std::string digits = std::to_string(1000 + i).substr(1);
              list.Add(AddressEntry{u"row " + std::u16string(digits.begin(), digits.end()), u"", u"", u""});
            }
            list.EndBulk();
            // The list is put back to its top, so the new row starts out of view and can come into
            // sight only by scrolling.
            SendMessageW(list_, LVM_ENSUREVISIBLE, 0, FALSE);
            PostKey(list_, VK_INSERT);
          })
      .Then(
          "the add dialog", [&] { return EditDialog(L"アドレス追加") != nullptr; },
          [&] {
            HWND dialog = EditDialog(L"アドレス追加");
            SetWindowTextW(DialogControl(dialog, "txtName"), L"row 150 added");
            PostKey(DialogControl(dialog, "txtName"), VK_RETURN);
          })
      .Then(
          "added in the middle, selected and in view",
          [&] { return EditDialog(L"アドレス追加") == nullptr && app_->list().Count() == 304; },
          [&] {
            // Google and the 151 rows up to "row 150" come first.
            EXPECT_EQ(CellText(list_, 152, 0), L"row 150 added");
            // Row 0 is Google and rows 1 to 151 are "row 000" to "row 150", which leaves 152 for
            // the new one. The wait for 304 entries adds up as 3 + 300 + 1.
            EXPECT_EQ(SelectedRow(list_), 152);
            EXPECT_TRUE(row_in_view(152)) << "scrolled to the new row";
          });
  Close();
  Run();
}

// --- Type-ahead ---------------------------------------------------------------

TEST_F(MainWindowRunTest, TypedLettersSelectTheRowWhoseNameStartsWithThem) {
  script_
      .Do("\"ya\" typed in the list",
          [&] {
            // The typing starts on Google, so the selection has to move for the test to pass.
            SelectInControl(list_, 0);
            PostChar(list_, L'y');
            // The two letters are posted together, and the list joins letters typed in quick
            // succession into one prefix. They are small letters, and "Yahoo! JAPAN" has to match
            // all the same.
            PostChar(list_, L'a');
          })
      .Then(
          "Yahoo! JAPAN is selected", [&] { return SelectedRow(list_) == 1; },
          [&] {
            ASSERT_NE(app_->list().SelectedItem(), nullptr);
            EXPECT_EQ(app_->list().SelectedItem()->Text(), u"Yahoo! JAPAN");
          });
  Close();
  Run();
}

// This does without the program object and its message loop: a bare window over a list is enough,
// since the question is sent to it directly. The cases come from a shared table.
class Win32TypeAheadTest : public ::testing::TestWithParam<TypeAheadCase> {};

// The control asks its window with LVN_ODFINDITEMW, from the 0-based row
// iStart on; the answer is a 0-based row or -1.
TEST_P(Win32TypeAheadTest, TheWindowFindsTheRowThePortableFindGives) {
  const TypeAheadCase& c = GetParam();
  AddressList list;
  list.BeginBulk();
  for (const auto& name : c.names) list.Add(AddressEntry{name, u"http://x/", u"", u""});
  list.EndBulk();
  // The common controls have to be registered before the window creates its list view. The
  // AddressList is declared before the window, so it is destroyed after it.
  win32::InitCommonControlsForOstrel();
  win32::Win32MainWindow window(GetModuleHandleW(nullptr), list);
  ASSERT_NE(window.list_hwnd(), nullptr);
  // The find structure only points into this string, so it must live until the message has
  // returned.
  const std::wstring typed(c.typed.begin(), c.typed.end());
  NMLVFINDITEMW find{};
  find.hdr.hwndFrom = window.list_hwnd();
  find.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window.list_hwnd()));
  find.hdr.code = LVN_ODFINDITEMW;
  // The cases count rows from 1 and the control from 0, so one is taken off here and from the
  // expected answer. A case that finds nothing has 0, which becomes the control's -1.
  find.iStart = c.start - 1;
  find.lvfi.flags = LVFI_PARTIAL | LVFI_WRAP;  // as the control's type-ahead asks
  find.lvfi.psz = typed.c_str();
  EXPECT_EQ(SendMessageW(window.hwnd(), WM_NOTIFY, find.hdr.idFrom, reinterpret_cast<LPARAM>(&find)),
            c.found - 1);
}

// The case's own text becomes part of the test's name. GoogleTest accepts only letters, digits and
// underscores there, and each name once, so a new case has to keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, Win32TypeAheadTest, ::testing::ValuesIn(TypeAheadCases()),
                         [](const auto& info) { return std::string(info.param.what); });

// --- Drops ----------------------------------------------------------------------

constexpr DWORD kBrowserEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

// A drag over the list and its drop, as OLE calls the window's target;
// returns the drop's effect.
DWORD DragAndDrop(HWND window, IDropTarget& target, IDataObject& data) {
  RECT list{};
  GetWindowRect(window, &list);
  // OLE gives drag positions in screen coordinates, so the point is taken from the window's screen
  // rectangle, 40 pixels in from its corner.
  const POINTL at{list.left + 40, list.top + 40};
  DWORD effect = kBrowserEffects;
  EXPECT_EQ(target.DragEnter(&data, MK_LBUTTON, at, &effect), S_OK);
  const DWORD entered = effect;
  // The effect is both input and output: the effects the source allows go in, and the target's
  // choice comes out. It is therefore set again before each call, or the target would be offered
  // only its own last answer.
  effect = kBrowserEffects;
  EXPECT_EQ(target.DragOver(MK_LBUTTON, at, &effect), S_OK);
  EXPECT_EQ(effect, entered);
  effect = kBrowserEffects;
  // The key state is 0 because the button is already up at a drop. Drop is called even when the
  // drag was refused, so the refusal is checked at the drop too.
  EXPECT_EQ(target.Drop(&data, 0, at, &effect), S_OK);
  return effect;
}

TEST_F(MainWindowRunTest, ALinkDroppedFromABrowserOpensTheAddDialogFilledInAndOkAddsIt) {
  TestDataObject link;
  link.Set(L"UniformResourceLocatorW", TestDataObject::Utf16z(L"https://www.example.org/page"));
  // The entry's name comes from this file name without its ".url" ending: "Example ページ.url" fills
  // in "Example ページ". The other two formats hold only the address.
  link.SetFileGroupW(L"Example ページ.url");
  link.Set(CF_UNICODETEXT, TestDataObject::Utf16z(L"https://www.example.org/page"));
  script_
      .Do("the link dropped on the window",
          [&] {
            IDropTarget* target = app_->window().drop_target();
            ASSERT_NE(target, nullptr);
            // Registering a second time is a probe: OLE refuses with this code only if the window
            // already has a drop target, and so the first registration stays as it was.
            EXPECT_EQ(RegisterDragDrop(window_, target), DRAGDROP_E_ALREADYREGISTERED)
                << "the window is OLE's drop target";
            EXPECT_EQ(DragAndDrop(window_, *target, link), static_cast<DWORD>(DROPEFFECT_COPY));
            // The source of a drag waits until Drop returns. A dialog opened inside that call
            // would hold up the browser for as long as the dialog is open.
            EXPECT_EQ(EditDialog(L"アドレス追加"), nullptr) << "the drop returns before the dialog opens";
          })
      .Then(
          "the add dialog, filled in", [&] { return EditDialog(L"アドレス追加") != nullptr; },
          [&] {
            HWND dialog = EditDialog(L"アドレス追加");
            EXPECT_EQ(WindowText(DialogControl(dialog, "txtName")), L"Example ページ");
            EXPECT_EQ(WindowText(DialogControl(dialog, "txtURL")), L"https://www.example.org/page");
            // The click is posted, so the step returns before the dialog acts on it and closes.
            PostMessageW(DialogControl(dialog, "Command1"), BM_CLICK, 0, 0);  // OK
          })
      .Then(
          "OK added the entry",
          [&] { return EditDialog(L"アドレス追加") == nullptr && app_->list().Count() == 4; },
          [&] {
            EXPECT_EQ(NameColumn(list_), (std::vector<std::wstring>{L"Example ページ", L"Google",
                                                                    L"Yahoo! JAPAN", L"朝日新聞"}));
          });
  Close();
  Run();
}

TEST_F(MainWindowRunTest, ABookmarkFileDroppedAsksOnceAndYesAddsItsEntries) {
  const std::filesystem::path bookmarks = sandbox_ / "bookmarks.html";
  // The drop uses a copy in the sandbox, which leaves the test data itself alone.
  WriteBytes(bookmarks,
             ReadBytes(std::filesystem::path(OSTREL_TEST_DATA_DIR) / "bookmarks-browser-export.html"));
  TestDataObject file;
  file.SetFiles(bookmarks.wstring());
  TestDataObject image;
  // The length is given explicitly: one byte, three letters and the two line-end characters make
  // six.
  image.Set(L"PNG", std::string("\x89PNG\r\n", 6));
  script_
      .Do("an image, then the file dropped on the window",
          [&] {
            IDropTarget* target = app_->window().drop_target();
            ASSERT_NE(target, nullptr);
            // The image comes first, so the file's drop also shows that a refused drop leaves the
            // target ready for the next one.
            EXPECT_EQ(DragAndDrop(window_, *target, image), static_cast<DWORD>(DROPEFFECT_NONE))
                << "what holds no link is refused";
            EXPECT_EQ(DragAndDrop(window_, *target, file), static_cast<DWORD>(DROPEFFECT_COPY));
          })
      .Then(
          "the question", [&] { return Box() != nullptr; },
          [&] {
            const std::wstring text = MessageBoxText(Box());
            // Only the two counts are looked for, so the wording around them is free. Five added
            // to the fixture's three give the eight entries awaited in the next step.
            EXPECT_NE(text.find(L"5件のブックマークを追加しますか？"), std::wstring::npos) << text.size();
            EXPECT_NE(text.find(L"1件はスキップします"), std::wstring::npos);
            PostMessageW(Box(), WM_COMMAND, IDYES, 0);
          })
      .Then(
          "Yes added the five", [&] { return Box() == nullptr && app_->list().Count() == 8; },
          [&] {
            const std::vector<std::wstring> names = NameColumn(list_);
            // The quotation marks are part of the name and sort before letters, so this title
            // comes first. The emoji in the next check takes two UTF-16 units and has to come
            // through the import and the control unbroken.
            EXPECT_EQ(names.front(), L"\"Quoted\" title");
            EXPECT_NE(std::find(names.begin(), names.end(), L"絵文字 😀 テスト"), names.end());
          });
  Close();
  Run();
}

}  // namespace
}  // namespace ostrel::testing
