#include "app/frm_main.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "app/browser_launch.hpp"
#include "app/entry_commands.hpp"
#include "app/export_driver.hpp"
#include "app/main_window_texts.hpp"
#include "app/ports/settings_keys.hpp"
#include "app/settings_values.hpp"
#include "app/version.hpp"
#include "core/address_file.hpp"
#include "export/netscape_format.hpp"
#include "export/opera_format.hpp"

namespace ostrel {

namespace {

struct PlacementKey {
  std::u16string_view key;
  std::u16string_view fallback;
  float default_value;
  void (MainWindowView::*set)(float);
  float (MainWindowView::*get)() const;
};

// Read at start and saved at close in this order.
const std::array<PlacementKey, 4> kPlacementKeys{{
    {kKeyTop, u"100", 100.0f, &MainWindowView::SetTop, &MainWindowView::Top},
    {kKeyLeft, u"100", 100.0f, &MainWindowView::SetLeft, &MainWindowView::Left},
    {kKeyWidth, u"3000", 3000.0f, &MainWindowView::SetWidth, &MainWindowView::Width},
    {kKeyHeight, u"4000", 4000.0f, &MainWindowView::SetHeight, &MainWindowView::Height},
}};

std::u16string PathText(const std::filesystem::path& path) {
  try {
    return path.u16string();
  } catch (...) {
    // A name that is not valid in the system's encoding: show its bytes.
    const std::string bytes = path.string();
    return std::u16string(bytes.begin(), bytes.end());
  }
}

std::u16string Decimal(int number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

struct FrmMain::State {
  ExportDriver exports;  // cmdConv, with the path chosen last
  // The address file existed but could not be read at start: the list does
  // not hold its entries, so it is replaced only if the user agrees.
  bool file_unread = false;
  // What the file held when it was read, to notice a change by someone else.
  std::optional<FileStamp> stamp;
  bool unloading = false;  // Form_Unload runs (and may be asking a question)
  bool unloaded = false;   // Form_Unload has let the window go
};

FrmMain::FrmMain(FrmMainContext context) : ctx_(std::move(context)), state_(std::make_unique<State>()) {}

FrmMain::~FrmMain() = default;

void FrmMain::Form_Load() {
  for (const PlacementKey& k : kPlacementKeys) {
    const std::u16string text = ctx_.settings.Get(kSettingsApp, kSectionWindow, k.key, k.fallback);
    (ctx_.view.*k.set)(ParseTwips(text).value_or(k.default_value));
  }
  const std::u16string always_top =
      ctx_.settings.Get(kSettingsApp, kSectionWindow, kKeyAlwaysTop, FormatTruth(false));
  const bool saved_on_top = ParseTruth(always_top).value_or(false);
  // The toggle flips the mark back to the saved value and sets the stacking
  // explicitly either way.
  ctx_.view.SetMenuChecked(MenuItem::mnuAlwaysTopWindow, !saved_on_top);
  mnuAlwaysTopWindow_Click();

  FileStamp stamp;
  const IoStatus read = ReadAddressFile(ctx_.address_file, ctx_.list, ctx_.codec, ctx_.files, &stamp);
  if (read.ok()) {
    state_->stamp = stamp;
  } else {
    state_->file_unread = true;
    ctx_.services.MessageBox(Notice(AddressReadFailedText(PathText(ctx_.address_file), read.error().cause)));
  }
}

void FrmMain::Form_Resize() { ctx_.view.MoveList(0, 0, ctx_.view.ClientWidth(), ctx_.view.ClientHeight()); }

bool FrmMain::Form_Unload() {
  if (state_->unloaded) return true;
  if (state_->unloading) return false;
  state_->unloading = true;
  // Cleared on every way out, an exception too, so that a later close can
  // still save.
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{state_->unloading};
  state_->unloaded = SaveAtClose();
  return state_->unloaded;
}

bool FrmMain::Unloaded() const { return state_->unloaded; }

bool FrmMain::SaveAtClose() {
  // Every value is saved, whether or not it changed; a failure is told once.
  std::optional<SettingsStatus> failed;
  auto save = [&](std::u16string_view key, std::u16string_view text) {
    SettingsStatus status = ctx_.settings.Save(kSettingsApp, kSectionWindow, key, text);
    if (!status.ok() && !failed) failed = std::move(status);
  };
  for (const PlacementKey& k : kPlacementKeys) save(k.key, FormatTwips((ctx_.view.*k.get)()));
  save(kKeyAlwaysTop, FormatTruth(ctx_.view.MenuChecked(MenuItem::mnuAlwaysTopWindow)));
  if (failed) {
    ctx_.services.MessageBox(Notice(SettingsSaveFailedText(kWindowSettingsSaveFailed, failed->cause)));
  }

  const std::u16string file = PathText(ctx_.address_file);
  if (state_->file_unread) {
    // No means: leave the file as it is, and close.
    if (ctx_.services.MessageBox(Question(AddressUnreadOverwriteText(file), Answer::Yes)) != Answer::Yes) {
      return true;
    }
  } else if (state_->stamp) {
    std::string on_disk;
    // A file that is gone, or cannot be read now, is no sign of another
    // writer; writing it reports its own failure.
    if (ctx_.files.ReadAll(ctx_.address_file, on_disk).ok() && StampOf(on_disk) != *state_->stamp) {
      if (ctx_.services.MessageBox(Question(AddressChangedText(file), Answer::Yes)) != Answer::Yes) {
        return false;
      }
    }
  }

  // A written file ends the window: no later close compares against it.
  const IoStatus written = WriteAddressFile(ctx_.address_file, ctx_.list, ctx_.codec, ctx_.files);
  if (written.ok()) return true;
  const IoError& error = written.error();
  const bool folder = error.kind == IoError::Kind::NoTemporaryFile;
  return ctx_.services.MessageBox(
             Question(AddressWriteFailedText(file, error.cause, folder ? PathText(error.path) : u""),
                      Answer::Yes)) == Answer::Yes;
}

void FrmMain::mnuAdd_Click() { AddEntry(ctx_.list, ctx_.services); }

void FrmMain::mnuEdit_Click() { EditEntry(ctx_.list, ctx_.services); }

void FrmMain::mnuDelete_Click() { DeleteEntry(ctx_.list, ctx_.services); }

void FrmMain::mnuOption_Click() {
  const std::u16string current = ctx_.settings.Get(kSettingsApp, kSectionBrowse, kKeyPath, u"");
  const std::optional<std::u16string> answer = ctx_.services.InputBox(kBrowserPrompt, current);
  // Cancel keeps the path; OK saves what the field holds, even nothing.
  if (!answer) return;
  const SettingsStatus saved = ctx_.settings.Save(kSettingsApp, kSectionBrowse, kKeyPath, *answer);
  if (!saved.ok()) {
    ctx_.services.MessageBox(Notice(SettingsSaveFailedText(kBrowserPathSaveFailed, saved.cause)));
  }
}

void FrmMain::mnuAlwaysTopWindow_Click() {
  // The check mark is the state: the toggle flips it and stacks the window
  // to match, whatever the stacking was before.
  const bool on_top = !ctx_.view.MenuChecked(MenuItem::mnuAlwaysTopWindow);
  ctx_.view.SetAlwaysOnTop(on_top);
  ctx_.view.SetMenuChecked(MenuItem::mnuAlwaysTopWindow, on_top);
}

void FrmMain::mnuOperaConv_Click() {
  const OperaFormat format;
  state_->exports.Run(ctx_.list, format, ctx_.services, ctx_.files);
}

void FrmMain::mnuNetscapeConv_Click() {
  const NetscapeFormat format(ctx_.codec);
  state_->exports.Run(ctx_.list, format, ctx_.services, ctx_.files);
}

void FrmMain::mnuVersion_Click() {
  std::u16string text(kVersionPrefix);
  text += Decimal(version::kMajor) + u"." + Decimal(version::kMinor) + u"." + Decimal(version::kRevision);
  text += u"\r\n";
  text += kVersionCredit;
  ctx_.services.MessageBox(Notice(text));
}

void FrmMain::mnuExit_Click() { ctx_.view.Unload(); }

void FrmMain::MenuClick(MenuItem item) {
  switch (item) {
    case MenuItem::None:
      return;
    case MenuItem::mnuAdd:
      return mnuAdd_Click();
    case MenuItem::mnuEdit:
      return mnuEdit_Click();
    case MenuItem::mnuDelete:
      return mnuDelete_Click();
    case MenuItem::mnuOption:
      return mnuOption_Click();
    case MenuItem::mnuAlwaysTopWindow:
      return mnuAlwaysTopWindow_Click();
    case MenuItem::mnuOperaConv:
      return mnuOperaConv_Click();
    case MenuItem::mnuNetscapeConv:
      return mnuNetscapeConv_Click();
    case MenuItem::mnuVersion:
      return mnuVersion_Click();
    case MenuItem::mnuExit:
      return mnuExit_Click();
  }
}

void FrmMain::lsvAddress_MouseDown(int button) {
  if (button == kRightButton) {
    MenuClick(ctx_.view.PopupMenu());
    return;
  }
  // Any other button moves the window, as a drag of a title bar would.
  ctx_.view.BeginMoveDrag();
}

void FrmMain::lsvAddress_ColumnClick(int header_index) {
  // Headers count from 1, sort keys from 0; a header the list does not have
  // sorts nothing.
  if (header_index < 1 || header_index > kColumnCount) return;
  ctx_.list.SetSortKey(static_cast<std::int16_t>(header_index - 1));
}

void FrmMain::lsvAddress_DblClick() {
  const AddressRow* row = ctx_.list.SelectedItem();
  if (row == nullptr) return;
  if (ctx_.settings.Get(kSettingsApp, kSectionBrowse, kKeyPath, u"").empty()) {
    ctx_.services.MessageBox(Notice(kNoBrowser));
    return;
  }
  // Read afresh for the launch itself, as every use of a setting is.
  const std::u16string path = ctx_.settings.Get(kSettingsApp, kSectionBrowse, kKeyPath, u"");
  const std::u16string& url = row->SubItems(1);
  if (LooksLikeOption(url)) {
    ctx_.services.MessageBox(Notice(kUrlLooksLikeOption));
    return;
  }
  std::u16string error;
  const std::optional<LaunchCommand> command = BuildLaunchCommand(path, url, ctx_.files, error);
  if (!command || !ctx_.services.StartProcess(*command, error)) {
    ctx_.services.MessageBox(Notice(BrowserStartFailedText(path, error)));
  }
}

void FrmMain::lsvAddress_KeyDown(ListKey key, const PopupMenuAt& popup) {
  switch (CommandForKey(key)) {
    case ListKeyCommand::PopupMenu: {
      const AddressRow* row = ctx_.list.SelectedItem();
      return MenuClick(popup(row == nullptr ? 0 : row->Index()));
    }
    case ListKeyCommand::Open:
      return lsvAddress_DblClick();
    case ListKeyCommand::Delete:
      return mnuDelete_Click();
    case ListKeyCommand::Add:
      return mnuAdd_Click();
    case ListKeyCommand::Edit:
      return mnuEdit_Click();
  }
}

bool FrmMain::lsvAddress_OLEDragOver(const DropPayload& drop) const {
  return MayAcceptDrop(drop, ctx_.codec);
}

void FrmMain::lsvAddress_OLEDragDrop(const DropPayload& drop) {
  DropOnList(drop, ctx_.list, ctx_.services, ctx_.files, ctx_.codec);
}

}  // namespace ostrel
