// Peak memory of one import: a bookmark file dropped onto a list that holds
// one entry, the question answered Yes, beside the file's size. Run once per
// file, in a fresh process, since the peak of a process only ever grows.
//
//   ostrel_bench_import_memory FILE

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/import_command.hpp"
#include "app/ports/message_box.hpp"
#include "core/address_list.hpp"
#include "peak_memory.hpp"
#include "system/system_services.hpp"

namespace {

using ostrel::bench::PeakMiB;

// Answers every question Yes and prints what it was asked.
class YesToAll final : public ostrel::MessageBoxService {
 public:
  ostrel::Answer MessageBox(const ostrel::MessageRequest& request) override {
    std::string text;
    for (const char16_t c : request.text) text += c < 0x80 ? static_cast<char>(c) : '?';
    std::printf("box: %s (peak so far %.0f MiB)\n", text.c_str(), PeakMiB());
    return request.buttons == ostrel::MessageButtons::YesNo ? ostrel::Answer::Yes : ostrel::Answer::Ok;
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace ostrel;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  (void)SystemCodec();  // its tables belong to the empty program
  const double base_peak = PeakMiB();
  AddressList list(SystemLargePages());
  list.Add(AddressEntry{u"before", u"http://before.example/", u"", u""});
  YesToAll boxes;
  ImportBookmarkFile(argv[1], list, boxes, SystemFileOps(), SystemCodec());
  const double file_mib = static_cast<double>(std::filesystem::file_size(argv[1])) / (1024.0 * 1024.0);
  const double peak = PeakMiB();
  std::printf(
      "file %.1f MiB, entries after %d, peak %.0f MiB (%.0f MiB above the empty program), %.1f x the file\n",
      file_mib, list.Count(), peak, peak - base_peak, (peak - base_peak) / file_mib);
  return 0;
}
