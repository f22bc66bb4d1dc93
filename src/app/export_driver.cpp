#include "app/export_driver.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ostrel {

namespace {

// Closes the export file on every way out. A failed close on the failure
// path has nothing left to report: the export already ends silently.
class OpenFile {
 public:
  OpenFile(FileOps& files, FileOps::Handle handle) : files_(files), handle_(handle) {}
  ~OpenFile() {
    if (open_) static_cast<void>(files_.Close(handle_));
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  IoStatus Write(std::string_view bytes) { return files_.Write(handle_, bytes); }
  IoStatus Close() {
    open_ = false;
    return files_.Close(handle_);
  }

 private:
  FileOps& files_;
  FileOps::Handle handle_;
  bool open_ = true;
};

void RunSteps(AddressList& list, const BookmarkFormat& format, WindowServices& services, FileOps& files,
              std::u16string& file_name) {
  const std::optional<std::u16string> chosen = services.ShowSave(format.Filter(), file_name);
  if (!chosen || chosen->empty()) return;
  file_name = *chosen;

  FileOps::Handle handle{};
  if (!files.OpenTruncate(std::filesystem::path(*chosen), handle)) return;
  OpenFile file(files, handle);

  const std::int16_t remembered_key = list.SortKey();
  list.SetSortKey(static_cast<std::int16_t>(Column::Category));
  // An empty list throws here, after the file was emptied and the list
  // sorted by category, which is where such a failure leaves both.
  const std::u16string text = WalkList(list, format);
  const std::string bytes = format.Encode(text);
  if (!file.Write(bytes)) return;
  if (!file.Close()) return;
  list.SetSortKey(remembered_key);

  services.MessageBox(Notice(format.CompletionText(), kExportCompletionTitle));
}

}  // namespace

void ExportDriver::Run(AddressList& list, const BookmarkFormat& format, WindowServices& services,
                       FileOps& files) {
  // The failure trap: whatever fails ends the export here, silently.
  try {
    RunSteps(list, format, services, files, file_name_);
  } catch (...) {
  }
}

}  // namespace ostrel
