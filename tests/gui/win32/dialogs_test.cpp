// The dialogs on the screen: frmEdit's layout in pixels at 96 DPI and its
// keys, the input prompt, the message box and the save dialog, each driven
// by posted input.
#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data/edit_form_data.hpp"
#include "app/data/shown_text.hpp"
#include "app/entry_commands.hpp"
#include "app/frm_edit.hpp"
#include "app/main_window_texts.hpp"
#include "core/address_list.hpp"
#include "gui/win32/common/win32_message_box.hpp"
#include "gui/win32/dpi.hpp"
#include "gui/win32/input_prompt.hpp"
#include "gui/win32/save_dialog.hpp"
#include "gui/win32/win32_entry_dialog.hpp"
#include "gui/win32/win32_window_services.hpp"
#include "support/sandbox.hpp"
#include "system/win32/windows_api.hpp"
#include "ui_script.hpp"
#include "win32_test_support.hpp"

namespace ostrel::testing {
namespace {

using win32::Win32EntryDialog;

// The rectangle starts in screen coordinates; mapping from a null window turns it into the
// parent's client coordinates, with the RECT passed as its two corner points. The result does not
// depend on where the dialog opened, so it can be compared with a fixed table.
RECT ClientRectOf(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper and the test would run on. The do/while makes it one
// statement that takes a semicolon.
#define OSTREL_REQUIRE_96_DPI(window)                                                     \
  do {                                                                                    \
    if (win32::WindowDpi(window) != 96) GTEST_SKIP() << "the layout table is for 96 DPI"; \
  } while (false)

TEST(EntryDialogWinTest, LayoutInPixelsAt96Dpi) {
  Win32EntryDialog dialog(nullptr);
  ASSERT_NE(dialog.hwnd(), nullptr);
  OSTREL_REQUIRE_96_DPI(dialog.hwnd());
  RECT client{};
  GetClientRect(dialog.hwnd(), &client);
  // An inch is 1440 twips, so at 96 DPI a pixel is 15 twips: 5865 / 15 = 391 and 1965 / 15 = 131.
  EXPECT_EQ(client.right, 391);   // 5865 twips
  EXPECT_EQ(client.bottom, 131);  // 1965 twips
  struct Expected {
    const char* name;
    RECT rect;
  };
  // The four rows are 22 pixels high and share their edges (28, 50, 72), and each box starts at
  // 102, where its label ends. The margin is 6 pixels: the boxes end at 385 = 391 - 6 and the
  // buttons at 125 = 131 - 6.
  const Expected expected[] = {
      {"lblName", {6, 6, 102, 28}},       {"txtName", {102, 6, 385, 28}},
      {"lblURL", {6, 28, 102, 50}},       {"txtURL", {102, 28, 385, 50}},
      {"lblCategory", {6, 50, 102, 72}},  {"txtCategory", {102, 50, 385, 72}},
      {"lblComment", {6, 72, 102, 94}},   {"txtComment", {102, 72, 385, 94}},
      {"Command1", {294, 100, 385, 125}}, {"Command2", {203, 100, 288, 125}},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const RECT actual = ClientRectOf(dialog.Control(e.name));
    EXPECT_EQ(actual.left, e.rect.left);
    EXPECT_EQ(actual.top, e.rect.top);
    EXPECT_EQ(actual.right, e.rect.right);
    EXPECT_EQ(actual.bottom, e.rect.bottom);
  }
}

TEST(EntryDialogWinTest, EachLabelAndBoxHoldsALineOfItsRealFontWithRoomAboveAndBelow) {
  // The face the system gave for the font asked for, at this DPI: its
  // descenders must not reach the border.
  Win32EntryDialog dialog(nullptr);
  for (const EditControlSpec& layout_entry : kEditControls) {
    if (layout_entry.kind == ControlKind::Button) continue;
    SCOPED_TRACE(layout_entry.name);
    const HWND control = dialog.Control(layout_entry.name);
    HDC dc = GetDC(control);
    // A DC from GetDC does not start with the control's own font, so that font is selected before
    // measuring. The previous one goes back in before the DC is released.
    const HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    RECT inside{};
    GetClientRect(control, &inside);  // within the border
    // A label centres its line and needs a pixel either side; a box
    // writes from its top within the edge.
    const int room = layout_entry.kind == ControlKind::Label ? 2 : 0;
    // tmHeight is ascent plus descent, so a line that fits has its descenders inside too. For a
    // label, a 15 px line needs at least 17 px within the border; for a box 15 px are enough.
    EXPECT_GE(inside.bottom - metrics.tmHeight, room)
        << "a line of " << metrics.tmHeight << " px in " << inside.bottom << " px";
  }
}

TEST(EntryDialogWinTest, StylesCaptionsAndTabOrder) {
  Win32EntryDialog dialog(nullptr);
  const HWND window = dialog.hwnd();
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared. A plain test
  // for non-zero would also pass for a window with just a border.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU) << "the close box stays";
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) << "a fixed dialog border";
  EXPECT_FALSE(IsWindowVisible(window)) << "created hidden";
  EXPECT_EQ(WindowText(window), L"") << "no title until the caller gives one";
  for (const EditControlSpec& layout_entry : kEditControls) {
    SCOPED_TRACE(layout_entry.name);
    const HWND control = dialog.Control(layout_entry.name);
    // wchar_t is 16 bits wide on Windows, so the caption is copied unit by unit and keeps the
    // ampersand that marks its access key.
    EXPECT_EQ(WindowText(control), std::wstring(layout_entry.caption.begin(), layout_entry.caption.end()));
    const LONG_PTR control_style = GetWindowLongPtrW(control, GWL_STYLE);
    if (layout_entry.kind == ControlKind::Label) {
      EXPECT_TRUE((control_style & SS_SUNKEN) || (control_style & WS_BORDER)) << "a single-line border";
      EXPECT_FALSE(control_style & SS_NOPREFIX) << "the access key works";
      EXPECT_FALSE(control_style & WS_TABSTOP);
    }
    if (layout_entry.kind == ControlKind::Button) {
      // The button type is a number in the low bits and not a set of flags, so it is cut out with
      // BS_TYPEMASK before it is compared.
      EXPECT_EQ(control_style & BS_TYPEMASK,
                layout_entry.role == ButtonRole::Ok ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    }
  }
  // Tab walks the boxes and buttons in the table's order.
  std::vector<std::string> order;
  // Six steps cover the four boxes and the two buttons. A handle that belongs to no entry of the
  // table adds no name, so a stray tab stop shows as a missing name in the list.
  HWND at = dialog.Control("txtName");
  for (int i = 0; i < 6; ++i) {
    for (const EditControlSpec& layout_entry : kEditControls) {
      if (dialog.Control(layout_entry.name) == at) order.emplace_back(layout_entry.name);
    }
    at = GetNextDlgTabItem(window, at, FALSE);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"txtName", "txtURL", "txtCategory", "txtComment", "Command1",
                                             "Command2"}));
}

// The window exists, hidden, from the dialog's construction on, so its handle alone does not tell
// that ShowModal has begun. The scripts wait on this before they post input.
HWND ShownDialog(const Win32EntryDialog& dialog) {
  return IsWindowVisible(dialog.hwnd()) ? dialog.hwnd() : nullptr;
}

// One dialog object is shown three times: left by OK, by the close box and by Cancel. The order
// matters, as the text that OK leaves in the fields is what the close box must then clear.
TEST(EntryDialogWinTest, KeysEnterEscapeAccessKeysAndTheCloseBox) {
  Win32EntryDialog dialog(nullptr);
  FrmEdit handlers(dialog);  // the portable handlers decide what the buttons do
  dialog.SetCaption(u"アドレス追加");

  // Escape does nothing; Alt+U moves to txtURL; Enter there is OK.
  UiScript script;
  script
      .Then(
          "shown", [&] { return ShownDialog(dialog) != nullptr; },
          [&] {
            EXPECT_EQ(WindowText(dialog.hwnd()), L"アドレス追加");
            EXPECT_EQ(GetFocus(), dialog.Control("txtName"));
            SetWindowTextW(dialog.Control("txtName"), L"名前");
            PostKey(dialog.Control("txtName"), VK_ESCAPE);
          })
      .Do("after Escape",
          [&] {
            EXPECT_TRUE(IsWindowVisible(dialog.hwnd())) << "Escape closed the dialog";
            // The last argument is the key message's lParam: bit 29 says that Alt is held and the
            // low word is a repeat count of 1. Without bit 29 it would not describe an Alt
            // combination.
            PostMessageW(dialog.Control("txtName"), WM_SYSCHAR, L'u', 0x20000001);  // Alt+U
          })
      .Do("after Alt+U", [&] {
        EXPECT_EQ(GetFocus(), dialog.Control("txtURL")) << "the label's access key moves to its box";
        SetWindowTextW(dialog.Control("txtURL"), L"http://x/");
        // Enter is pressed in a text box and not on a button, so it has to reach the dialog's
        // default button, the one with the Ok role.
        PostKey(dialog.Control("txtURL"), VK_RETURN);
      });
  script.Run([&] { dialog.ShowModal(); });
  // The expectations inside the steps are made only when the steps run, so each run is followed by
  // this check.
  EXPECT_TRUE(script.done());
  EXPECT_FALSE(IsWindowVisible(dialog.hwnd()));
  EXPECT_EQ(dialog.Text(EditField::Name), u"名前") << "hidden, the fields stay readable";
  EXPECT_EQ(dialog.Text(EditField::URL), u"http://x/");

  // The close box discards, as Cancel does.
  UiScript close;
  close.Then(
      "shown again", [&] { return ShownDialog(dialog) != nullptr; },
      [&] { PostMessageW(dialog.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); });
  close.Run([&] { dialog.ShowModal(); });
  EXPECT_TRUE(close.done());
  // The name was still there after OK, so an empty field here comes from the close box.
  EXPECT_EQ(dialog.Text(EditField::Name), u"");

  // So does Cancel.
  dialog.SetText(EditField::Name, u"again");
  UiScript cancel;
  cancel.Then(
      "shown a third time", [&] { return ShownDialog(dialog) != nullptr; },
      [&] { PostMessageW(dialog.Control("Command2"), BM_CLICK, 0, 0); });
  cancel.Run([&] { dialog.ShowModal(); });
  EXPECT_TRUE(cancel.done());
  // The field was given a new text before this showing. The close box had already emptied it, and
  // without that text this check would pass even if Cancel did nothing.
  EXPECT_EQ(dialog.Text(EditField::Name), u"");
}

// An entry of megabytes (an imported link's title) in the real dialog: the
// name's EDIT control holds its start read-only, Enter is OK at once, and
// the row keeps the whole name.
HWND ControlOf(HWND dialog, std::string_view name) {
  // A control's id is derived from its index in kEditControls, so the window handle is enough to
  // find it. That is needed where EditEntry makes the dialog itself and the test has no
  // Win32EntryDialog to ask. A name that is not in the table gives null.
  for (std::size_t i = 0; i < kEditControls.size(); ++i) {
    if (kEditControls[i].name == name) return GetDlgItem(dialog, Win32EntryDialog::ControlId(i));
  }
  return nullptr;
}

TEST(EntryDialogWinTest, AFieldOfMegabytesOpensByItsStartReadOnlyAndOkKeepsItWhole) {
  win32::Win32WindowServices services(u"Tamsarin");
  // Two characters and 8 * 1024 * 1024 more make 8,388,610 UTF-16 units, about 16 MB.
  const std::u16string name = u"名前" + std::u16string(8 * 1024 * 1024, u'n');
  AddressList list;
  AddressRow& row = list.Add(AddressEntry{name, u"http://example.jp/", u"分類", u"メモ"});
  list.Select(&row);
  UiScript script;
  script.Then(
      "the edit dialog", [] { return FindThreadWindow(L"#32770", L"アドレス編集") != nullptr; },
      [&] {
        // The dialog is made inside EditEntry, so it is looked up by the system's dialog class,
        // #32770, and by its caption.
        HWND dialog = FindThreadWindow(L"#32770", L"アドレス編集");
        HWND box = ControlOf(dialog, "txtName");
        EXPECT_TRUE(GetWindowLongPtrW(box, GWL_STYLE) & ES_READONLY);
        EXPECT_FALSE(GetWindowLongPtrW(ControlOf(dialog, "txtURL"), GWL_STYLE) & ES_READONLY);
        const std::wstring shown = WindowText(box);
        // Compared inside EXPECT_TRUE, so that a failure does not print both texts.
        EXPECT_TRUE(std::u16string(shown.begin(), shown.end()) == ShownText(name));
        UpdateWindow(dialog);  // drawn, as the user sees it
        // Nothing was typed, yet the box holds only ShownText(name). If OK took the box's text for
        // the row, the rest of the name would be lost, which the check on Item(1) would show.
        PostKey(box, VK_RETURN);
      });
  script.Run([&] { EditEntry(list, services); });
  EXPECT_TRUE(script.done());
  // The count must still be 1: the entry is edited in place and no second row is added. Items
  // count from 1, so Item(1) is the row made above.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_TRUE(list.Item(1).Text() == name) << "the whole name, unchanged (not printed: megabytes)";
  EXPECT_EQ(list.Item(1).SubItems(1), u"http://example.jp/");
}

// An empty text and a cancelled prompt must stay apart: OK on an emptied field gives an optional
// that holds u"", while Cancel, Escape and the close box give nullopt.
TEST(InputPromptTest, OkReturnsTheTextAndEveryWayOutElseIsCancel) {
  struct Case {
    const char* name;
    // Called with the prompt's window once it is up, and has to post what closes it;
    // RunInputPrompt does not return before that.
    std::function<void(HWND)> leave;
    std::optional<std::u16string> result;
  };
  const Case cases[] = {
      {"OK", [](HWND p) { PostMessageW(GetDlgItem(p, IDOK), BM_CLICK, 0, 0); }, u"C:\\Browser\\b.exe -x"},
      {"OK on an emptied field",
       [](HWND p) {
         // The text is set directly, before the click is posted, so the field is already empty
         // when OK is handled.
         SetWindowTextW(GetDlgItem(p, win32::kPromptEditId), L"");
         PostMessageW(GetDlgItem(p, IDOK), BM_CLICK, 0, 0);
       },
       u""},
      {"Cancel", [](HWND p) { PostMessageW(GetDlgItem(p, IDCANCEL), BM_CLICK, 0, 0); }, std::nullopt},
      {"Escape", [](HWND p) { PostKey(GetDlgItem(p, win32::kPromptEditId), VK_ESCAPE); }, std::nullopt},
      {"close box", [](HWND p) { PostMessageW(p, WM_SYSCOMMAND, SC_CLOSE, 0); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiScript script;
    script.Then(
        "the prompt", [] { return FindThreadWindow(L"#32770", L"Tamsarin") != nullptr; },
        [&] {
          HWND prompt = FindThreadWindow(L"#32770", L"Tamsarin");
          EXPECT_EQ(WindowText(GetDlgItem(prompt, win32::kPromptTextId)), L"ブラウザのパス");
          EXPECT_EQ(WindowText(GetDlgItem(prompt, win32::kPromptEditId)), L"C:\\Browser\\b.exe -x");
          EXPECT_EQ(GetFocus(), GetDlgItem(prompt, win32::kPromptEditId));
          c.leave(prompt);
        });
    std::optional<std::u16string> result;
    script.Run([&] {
      result = win32::RunInputPrompt(nullptr, u"Tamsarin", u"ブラウザのパス", u"C:\\Browser\\b.exe -x");
    });
    EXPECT_TRUE(script.done());
    EXPECT_EQ(result, c.result);
  }
}

// --- Where the dialogs open -----------------------------------------------------

// A place for new windows that no dialog could hit by chance: a process
// started with a position in its STARTUPINFO gets its first default-placed
// window (CW_USEDEFAULT) there, on Windows as under Wine.
constexpr POINT kStartPosition{237, 173};
// Tells the two roles of the test apart: unset in the parent run, and in the child the name of the
// dialog to open.
constexpr wchar_t kPlaceChildVariable[] = L"OSTREL_PLACE_CHILD";

// Runs this test program again for one dialog, started with kStartPosition,
// and returns its exit code.
DWORD RunPlaceChild(const wchar_t* dialog) {
  // The test program starts itself, as the start position is given to a process when it is created
  // and cannot be set from within a running test.
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  // The filter limits the child to the placement test. There the variable is set, so the child
  // opens its dialog and does not start a child of its own. The path is quoted because it may hold
  // spaces.
  std::wstring command = L"\"" + std::wstring(program) + L"\" --gtest_filter=DialogPlaceTest.*";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // dwX and dwY count only with this flag.
  startup.dwFlags = STARTF_USEPOSITION;
  startup.dwX = static_cast<DWORD>(kStartPosition.x);
  startup.dwY = static_cast<DWORD>(kStartPosition.y);
  PROCESS_INFORMATION process{};
  // The child gets a copy of this process's environment, as no block of its own is passed. So the
  // variable is set just before the start and removed straight after, and the parent's other tests
  // do not see it.
  SetEnvironmentVariableW(kPlaceChildVariable, dialog);
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // literal.
  const BOOL started = CreateProcessW(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                      &startup, &process);
  SetEnvironmentVariableW(kPlaceChildVariable, nullptr);
  // The callers expect 0, so a child that could not be started fails the test like one whose
  // checks failed.
  if (!started) return 0xFFFFFFFF;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// An owner window far from the start position, as the main window may be.
HWND OwnerElsewhere() {
  // The position is given outright and the window is a popup, so it does not use up the start
  // position, which goes to the first default-placed window. A dialog centred on this owner would
  // lie around (620, 540), far from (237, 173).
  HWND owner = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 520, 410, 200,
                               260, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  return owner;
}

// Runs in two roles. The parent starts one child for each dialog, since the start position serves
// a single window per process, and checks the exit codes. The child opens the dialog named in the
// variable and compares its corner with kStartPosition.
TEST(DialogPlaceTest, TheEntryDialogAndThePromptOpenWhereTheSystemPutsNewWindows) {
  wchar_t which[16] = {};
  if (GetEnvironmentVariableW(kPlaceChildVariable, which, 16) == 0) {
    EXPECT_EQ(RunPlaceChild(L"entry"), 0u) << "the entry dialog's run";
    EXPECT_EQ(RunPlaceChild(L"prompt"), 0u) << "the prompt's run";
    return;
  }
  // In the child: the dialog is the first window placed by the system.
  HWND owner = OwnerElsewhere();
  ASSERT_NE(owner, nullptr);
  RECT placed{};
  if (std::wstring_view(which) == L"entry") {
    // This dialog already has its place when constructed, so it is measured hidden. The prompt
    // exists only while RunInputPrompt runs, so a script has to measure it and then cancel it.
    Win32EntryDialog dialog(owner);
    GetWindowRect(dialog.hwnd(), &placed);
  } else {
    UiScript script;
    script.Then(
        "the prompt", [] { return FindThreadWindow(L"#32770", L"Tamsarin") != nullptr; },
        [&] {
          HWND prompt = FindThreadWindow(L"#32770", L"Tamsarin");
          GetWindowRect(prompt, &placed);
          PostMessageW(GetDlgItem(prompt, IDCANCEL), BM_CLICK, 0, 0);
        });
    script.Run([&] { win32::RunInputPrompt(owner, u"Tamsarin", u"ブラウザのパス", u""); });
    EXPECT_TRUE(script.done());
  }
  DestroyWindow(owner);
  EXPECT_EQ(placed.left, kStartPosition.x) << "the " << std::string(which, which + wcslen(which));
  EXPECT_EQ(placed.top, kStartPosition.y);
}

// Checks the two conversions around the system call without opening a box: the request into style
// bits, and the pressed button's id back into an Answer.
TEST(MessageBoxWinTest, RequestsBecomeMessageBoxStylesAndOnlyYesIsYes) {
  struct Case {
    const char* name;
    MessageRequest request;
    UINT style;
  };
  // MB_OK and MB_DEFBUTTON1 are both 0, so the two questions differ only in MB_DEFBUTTON2.
  const Case cases[] = {
      {"notice", Notice(u"本文"), MB_ICONINFORMATION | MB_OK},
      {"question, Yes the default", Question(u"本文", Answer::Yes),
       MB_ICONINFORMATION | MB_YESNO | MB_DEFBUTTON1},
      {"question, No the default", Question(u"本文", Answer::No),
       MB_ICONINFORMATION | MB_YESNO | MB_DEFBUTTON2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(win32::MessageBoxStyle(c.request), c.style);
  }
  struct Pressed {
    MessageRequest request;
    int pressed;
    Answer answer;
  };
  // The system call returns 0 when it could not show a box. A notice still answers Ok, but a
  // question then answers No even when Yes is its default, so nothing is agreed to that the user
  // did not confirm.
  const Pressed presses[] = {
      {Notice(u"本文"), IDOK, Answer::Ok},
      {Notice(u"本文"), 0, Answer::Ok},
      {Question(u"本文", Answer::No), IDYES, Answer::Yes},
      {Question(u"本文", Answer::Yes), IDNO, Answer::No},
      {Question(u"本文", Answer::Yes), 0, Answer::No},
      {Question(u"本文", Answer::Yes), IDCANCEL, Answer::No},
  };
  for (const Pressed& p : presses) {
    SCOPED_TRACE(p.pressed);
    EXPECT_EQ(win32::AnswerOf(p.request, p.pressed), p.answer);
  }
}

TEST(MessageBoxWinTest, TheApplicationTitleStandsInForAMissingTitle) {
  win32::Win32MessageBox messages(u"OstrelUnReg");
  struct Case {
    MessageRequest request;
    const wchar_t* caption;
    int press;
    Answer answer;
  };
  const Case cases[] = {
      {Notice(u"本文"), L"OstrelUnReg", IDOK, Answer::Ok},
      {Notice(u"本文", u"Ostrel"), L"Ostrel", IDOK, Answer::Ok},
      {Question(u"本文", Answer::Yes), L"OstrelUnReg", IDYES, Answer::Yes},
      {Question(u"本文", Answer::Yes), L"OstrelUnReg", IDNO, Answer::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    UiScript script;
    script.Then(
        "the box", [&] { return FindThreadWindow(L"#32770", c.caption) != nullptr; },
        [&] {
          // Finding the box by its caption is itself the check of the title: with a wrong one the
          // step would not find its window.
          HWND box = FindThreadWindow(L"#32770", c.caption);
          EXPECT_EQ(MessageBoxText(box), L"本文");
          EXPECT_EQ(GetDlgItem(box, IDYES) != nullptr, c.request.buttons == MessageButtons::YesNo);
          // A WM_COMMAND with the button's id in the low word and 0 (BN_CLICKED) in the high word
          // is what a click on that button sends to the box.
          PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(c.press), 0);
        });
    Answer answer = Answer::Ok;
    script.Run([&] { answer = messages.MessageBox(c.request); });
    EXPECT_TRUE(script.done());
    EXPECT_EQ(answer, c.answer);
  }
}

// The buttons speak Japanese whatever the system's language, as the rest
// of the program does: the shared captions, not the system's "Yes"/"No".
TEST(MessageBoxWinTest, TheButtonsHaveTheJapaneseCaptions) {
  win32::Win32MessageBox messages(u"OstrelUnReg");
  // An English user interface for this thread, where the system's own
  // captions would be English.
  const LANGID before = GetThreadUILanguage();
  SetThreadUILanguage(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  for (const MessageRequest& request : {Notice(u"本文"), Question(u"本文", Answer::No)}) {
    const bool question = request.buttons == MessageButtons::YesNo;
    SCOPED_TRACE(question ? "question" : "notice");
    UiScript script;
    std::wstring ok, yes, no;
    script.Then(
        "the box", [&] { return FindThreadWindow(L"#32770", L"OstrelUnReg") != nullptr; },
        [&] {
          HWND box = FindThreadWindow(L"#32770", L"OstrelUnReg");
          // A box lacks the buttons it was not asked for, and GetDlgItem gives null for those, so
          // their strings stay empty. The texts are copied here because the box is gone once the
          // run ends.
          if (HWND button = GetDlgItem(box, IDOK)) ok = WindowText(button);
          if (HWND button = GetDlgItem(box, IDYES)) yes = WindowText(button);
          if (HWND button = GetDlgItem(box, IDNO)) no = WindowText(button);
          PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(question ? IDNO : IDOK), 0);
        });
    script.Run([&] { (void)messages.MessageBox(request); });
    EXPECT_TRUE(script.done());
    if (question) {
      EXPECT_EQ(yes, L"はい(&Y)");
      EXPECT_EQ(no, L"いいえ(&N)");
    } else {
      EXPECT_EQ(ok, L"OK");
    }
  }
  // The language belongs to the thread, which goes on to run other tests.
  SetThreadUILanguage(before);
}

TEST(MessageBoxWinTest, EnterAnswersTheQuestionsDefault) {
  win32::Win32MessageBox messages(u"OstrelUnReg");
  for (const Answer default_answer : {Answer::Yes, Answer::No}) {
    SCOPED_TRACE(default_answer == Answer::Yes ? "Yes the default" : "No the default");
    // The default is tried both ways round, so a box that simply kept the system's first button as
    // default would fail for No.
    const int default_id = default_answer == Answer::Yes ? IDYES : IDNO;
    UiScript script;
    script.Then(
        "the question", [] { return FindThreadWindow(L"#32770", L"OstrelUnReg") != nullptr; },
        [&] {
          HWND box = FindThreadWindow(L"#32770", L"OstrelUnReg");
          EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(box, default_id), GWL_STYLE) & BS_TYPEMASK,
                    BS_DEFPUSHBUTTON);
          EXPECT_EQ(GetFocus(), GetDlgItem(box, default_id)) << "the default button has the focus";
          PostKey(GetFocus(), VK_RETURN);
        });
    // Ok is no answer to a question, so the comparison below cannot pass on the starting value.
    Answer answer = Answer::Ok;
    script.Run([&] { answer = messages.MessageBox(Question(u"本文", default_answer)); });
    EXPECT_TRUE(script.done());
    EXPECT_EQ(answer, default_answer);
  }
}

// The system's filter is pairs of name and pattern, each ended by a NUL, with one more NUL closing
// the list.
TEST(SaveDialogTest, TheFilterBarsBecomeNuls) {
  // The length is given because a string built from the literal alone would end at its first NUL:
  // 24 characters, a NUL, 5 characters and two NULs make 32.
  EXPECT_EQ(win32::SaveDialogFilter(u"Netscape Bookmark(*.htm)|*.htm"),
            std::wstring(L"Netscape Bookmark(*.htm)\0*.htm\0\0", 32));
  EXPECT_EQ(win32::SaveDialogFilter(u"Opera Address(*.adr)|*.adr"),
            std::wstring(L"Opera Address(*.adr)\0*.adr\0\0", 28));
}

TEST(SaveDialogTest, OkReturnsThePathAsGivenWithoutAskingAndCancelIsToldApart) {
  Sandbox sandbox;
  // The file already exists, which is where a save dialog could stop to ask about replacing it.
  // Such a question would keep the run from returning on the one posted OK.
  const std::filesystem::path existing = sandbox / "bookmark.htm";
  WriteBytes(existing, "old");
  const std::u16string given = existing.u16string();
  struct Case {
    const char* name;
    int press;
    std::optional<std::u16string> result;
  };
  const Case cases[] = {{"OK on an existing file", IDOK, given}, {"Cancel", IDCANCEL, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiScript script;
    // Looked up by class alone, as the request gives no title and the system's own depends on its
    // language.
    script.Then(
        "the save dialog", [] { return FindThreadWindow(L"#32770") != nullptr; },
        [&] { PostMessageW(FindThreadWindow(L"#32770"), WM_COMMAND, static_cast<WPARAM>(c.press), 0); });
    std::optional<std::u16string> result;
    script.Run([&] { result = win32::RunSaveDialog(nullptr, u"Netscape Bookmark(*.htm)|*.htm", given); });
    EXPECT_TRUE(script.done());
    EXPECT_EQ(result, c.result) << "no question before replacing: OK returned at once";
    EXPECT_EQ(ReadBytes(existing), "old") << "the dialog writes nothing";
  }
}

TEST(OpenDialogTest, OpensInTheFolderAndGivesTheChosenFileAndCancelIsToldApart) {
  Sandbox sandbox;
  WriteBytes(sandbox / "Address-2026-12-19.adr", "a,,,\r\n");
  struct Case {
    const char* name;
    int press;
    std::optional<std::u16string> result;
  };
  // A bare name is taken in the folder the dialog opened in.
  const Case cases[] = {{"OK on a name in the folder", IDOK, (sandbox / "Address-2026-12-19.adr").u16string()},
                        {"Cancel", IDCANCEL, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiScript script;
    script.Then(
        "the open dialog", [] { return FindThreadWindow(L"#32770") != nullptr; },
        [&] {
          HWND dialog = FindThreadWindow(L"#32770");
          // The name field: a combo box (cmb13) or, in older layouts, an edit (edt1).
          HWND name = GetDlgItem(dialog, 0x47C);
          if (name == nullptr) name = GetDlgItem(dialog, 0x480);
          ASSERT_NE(name, nullptr);
          // The name is typed in the Cancel case too, so Cancel has to drop a name that was ready
          // to be taken.
          SetWindowTextW(name, L"Address-2026-12-19.adr");
          PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(c.press), 0);
        });
    std::optional<std::u16string> result;
    script.Run([&] { result = win32::RunOpenDialog(nullptr, kBackupFilter, sandbox.path().u16string()); });
    EXPECT_TRUE(script.done());
    // Stops here if only one side has a path, since the comparison below reads both.
    ASSERT_EQ(result.has_value(), c.result.has_value());
    if (result) {
      // Asks whether both paths lead to the same file and does not compare their spelling, which
      // may differ, as with a short folder name. It needs the file to exist, which the test saw to
      // at its start.
      EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(*result), *c.result));
    }
  }
}

}  // namespace
}  // namespace ostrel::testing
