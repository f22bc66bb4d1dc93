// The speed suite: every operation a user waits for, measured beside its
// floor (the bare conversion or sort that the operation cannot do without)
// in the same process, with the ratio of the two printed as a counter and
// summed up in a table at the end.
//
//   ostrel_bench [--sizes=1000,10000,...] [--data-dir=DIR] [benchmark flags]

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/import_command.hpp"
#include "core/address_file.hpp"
#include "core/address_filter.hpp"
#include "core/address_list.hpp"
#include "core/address_merge.hpp"
#include "core/merged_save.hpp"
#include "core/safe_file.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/text_codec.hpp"
#include "core/safe_file.hpp"
#include "data_generator.hpp"
#include "export/bookmark_format.hpp"
#include "export/netscape_format.hpp"
#include "export/opera_format.hpp"
#include "export/utf8_encoder.hpp"
#include "iconv_floor.hpp"
#include "plain_floors.hpp"
#include "system/system_services.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path g_data_dir = "bench-data";

constexpr std::array<const char*, 4> kColumnNames = {"name", "url", "category", "comment"};

// The columns in the order of the clicks: each click starts from the order
// that the one before it left.
constexpr std::int16_t PreviousColumn(std::int16_t k) { return static_cast<std::int16_t>((k + 3) % 4); }

// Everything one size needs, built once and kept while that size's
// benchmarks run.
struct Fixture {
  std::int32_t n = 0;
  EntryShape shape = EntryShape::Typical;
  fs::path file;
  fs::path browser_export;  // the same entries as a browser's bookmark file
  fs::path out_dir;
  std::string bytes;                  // the file
  std::u16string text;                // the file decoded: what a save converts
  std::unique_ptr<AddressList> list;  // loaded, sorted by name
  std::u16string netscape_text;       // the exports' output texts
  std::u16string opera_text;
  // Column k's texts in the order that the list has just before the click on k.
  std::array<std::vector<std::u16string>, 4> before_click;
};

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "ostrel_bench: %s\n", what);
    std::exit(2);
  }
}

const PlainCp932& Plain() {
  static const PlainCp932 plain;
  return plain;
}

std::unique_ptr<Fixture> BuildFixture(std::int32_t n, EntryShape shape) {
  auto f = std::make_unique<Fixture>();
  f->n = n;
  f->shape = shape;
  Check(static_cast<bool>(EnsureBenchFile(g_data_dir, n, f->file, shape)), "cannot write the data file");
  Check(static_cast<bool>(EnsureBrowserExport(g_data_dir, n, f->browser_export, shape)),
        "cannot write the browser export");
  f->out_dir = g_data_dir / ("out-" + std::to_string(n) + ShapeSuffix(shape));
  fs::create_directories(f->out_dir);
  Check(static_cast<bool>(SystemFileOps().ReadAll(f->file, f->bytes)), "cannot read the data file");
  f->text = SystemCodec().Decode(f->bytes);
  f->list = std::make_unique<AddressList>(SystemLargePages());
  Check(static_cast<bool>(ReadAddressFile(f->file, *f->list, SystemCodec(), SystemFileOps())),
        "cannot load the data file");
  Check(f->list->Count() == n, "the file does not hold the expected rows");
  // The floors must convert the same content as the operations.
  Check(EncodeAddressFile(*f->list, SystemCodec()) == f->bytes, "a save would not give the file back");
  {
    IconvFloor cv("UTF-16LE", "CP932");
    std::string out(f->bytes.size() * 2 + 2, '\0');
    Check(cv.Convert(f->bytes.data(), f->bytes.size(), out.data(), out.size()) == f->text.size() * 2,
          "iconv and the codec read the file differently");
  }
  {
    std::u16string plain(f->bytes.size(), u'\0');
    plain.resize(Plain().Decode(reinterpret_cast<const unsigned char*>(f->bytes.data()), f->bytes.size(),
                                plain.data()));
    Check(plain == f->text, "the plain decoder and the codec read the file differently");
    std::string encoded(2 * f->text.size(), '\0');
    encoded.resize(Plain().Encode(f->text.data(), f->text.size(), encoded.data()));
    Check(encoded == f->bytes, "the plain encoder does not give the file back");
  }
  f->list->SetSortKey(static_cast<std::int16_t>(Column::Category));
  f->netscape_text = WalkList(*f->list, NetscapeFormat(SystemCodec()));
  f->opera_text = WalkList(*f->list, OperaFormat());
  for (std::int16_t k = 0; k < 4; ++k) {
    f->list->SetSortKey(PreviousColumn(k));
    auto& texts = f->before_click[static_cast<std::size_t>(k)];
    texts.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 1; i <= n; ++i) texts.emplace_back(f->list->Item(i).Field(static_cast<Column>(k)));
  }
  f->list->SetSortKey(0);
  return f;
}

Fixture& Get(std::int32_t n, EntryShape shape) {
  static std::unique_ptr<Fixture> current;
  if (!current || current->n != n || current->shape != shape) {
    current.reset();  // the previous size's memory goes first
    current = BuildFixture(n, shape);
  }
  return *current;
}

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// One step of a measurement: an untimed preparation, then the timed work.
struct Step {
  std::function<void()> prepare;
  std::function<void()> work;
};

// Every iteration runs the floor and then the operation, each after its own
// untimed preparation, so that both meet the same state of a shared machine;
// the counters hold the medians of the two times and of their ratio. The
// iteration time that the library reports is the operation's.
void Paired(benchmark::State& state, const Step& floor, const Step& op) {
  std::vector<double> floors;
  std::vector<double> ops;
  std::vector<double> ratios;
  for (auto _ : state) {
    floor.prepare();
    const auto t0 = Clock::now();
    floor.work();
    const auto t1 = Clock::now();
    op.prepare();
    const auto t2 = Clock::now();
    op.work();
    const auto t3 = Clock::now();
    floors.push_back(Seconds(t0, t1));
    ops.push_back(Seconds(t2, t3));
    ratios.push_back(ops.back() / floors.back());
    state.SetIterationTime(ops.back());
  }
  state.counters["op_ms"] = Median(ops) * 1e3;
  state.counters["floor_ms"] = Median(floors) * 1e3;
  state.counters["x_floor"] = Median(ratios);
}

void Nothing() {}

// Makes the list forget what it knows about the order of column k's texts,
// through its public operations only: one row's text in that column is
// changed and set back, as an edit by the user would. Column k must not be
// the sort column, so that the row does not move.
void ForgetColumn(AddressList& list, std::int16_t k) {
  AddressRow& row = list.Item(1);
  std::u16string text(row.Field(static_cast<Column>(k)));
  if (k == 0) {
    row.SetText(text + u"~");
    row.SetText(std::move(text));
  } else {
    row.SetSubItems(k, text + u"~");
    row.SetSubItems(k, std::move(text));
  }
}

// --- the floors -------------------------------------------------------------

// The plain table decoder over the file's bytes, into fresh memory.
Step DecodeFloorStep(const Fixture& f) {
  return {Nothing, [&f] {
            FreshBytes out(2 * f.bytes.size());
            benchmark::DoNotOptimize(Plain().Decode(reinterpret_cast<const unsigned char*>(f.bytes.data()),
                                                    f.bytes.size(), reinterpret_cast<char16_t*>(out.data)));
            benchmark::ClobberMemory();
          }};
}

// The plain table encoder over the units of `text`, into fresh memory.
std::size_t PlainEncodeFresh(std::u16string_view text, FreshBytes& out) {
  return Plain().Encode(text.data(), text.size(), out.data);
}

Step EncodeFloorStep(const std::u16string& text) {
  return {Nothing, [&text] {
            FreshBytes out(2 * text.size());
            benchmark::DoNotOptimize(PlainEncodeFresh(text, out));
            benchmark::ClobberMemory();
          }};
}

// read(2) of the whole file into one fresh buffer, then the plain decoder
// into another.
Step LoadFloorStep(const Fixture& f) {
  return {Nothing, [&f] {
            FreshBytes raw(f.bytes.size());
            const std::size_t size = PlainReadFile(f.file, raw);
            FreshBytes out(2 * size);
            benchmark::DoNotOptimize(Plain().Decode(reinterpret_cast<const unsigned char*>(raw.data), size,
                                                    reinterpret_cast<char16_t*>(out.data)));
            benchmark::ClobberMemory();
          }};
}

// The plain encoder of the file's text, then write, fsync and rename.
Step SaveFloorStep(const Fixture& f, fs::path target) {
  return {Nothing, [&f, target] {
            FreshBytes out(2 * f.text.size());
            const std::size_t size = PlainEncodeFresh(f.text, out);
            PlainWriteAndRename(target, std::string_view(out.data, size));
          }};
}

// The plain encoder of an export's finished text (to code page 932 or to
// UTF-8), then write and fsync.
Step ExportFloorStep(const std::u16string& text, bool utf8, fs::path target) {
  return {Nothing, [&text, utf8, target] {
            FreshBytes out((utf8 ? 3 : 2) * text.size());
            const std::size_t size =
                utf8 ? PlainUtf8Encode(text.data(), text.size(), out.data) : PlainEncodeFresh(text, out);
            PlainWriteFile(target, std::string_view(out.data, size));
          }};
}

// read(2) of a browser's bookmark file and a plain UTF-8 decode of it.
Step ImportFloorStep(const Fixture& f) {
  const auto size = static_cast<std::size_t>(fs::file_size(f.browser_export));
  return {Nothing, [&f, size] {
            FreshBytes raw(size);
            const std::size_t got = PlainReadFile(f.browser_export, raw);
            FreshBytes out(2 * got);
            benchmark::DoNotOptimize(PlainUtf8Decode(reinterpret_cast<const unsigned char*>(raw.data), got,
                                                     reinterpret_cast<char16_t*>(out.data)));
            benchmark::ClobberMemory();
          }};
}

// The column's texts, in the order the list has before the click, sorted by
// std::stable_sort with the list's comparison.
Step SortFloorStep(Fixture& f, std::int16_t k) {
  auto work = std::make_shared<std::vector<std::u16string>>();
  const auto* texts = &f.before_click[static_cast<std::size_t>(k)];
  return {[work, texts] { *work = *texts; },
          [work] {
            std::stable_sort(
                work->begin(), work->end(),
                [](const std::u16string& a, const std::u16string& b) { return CompareTexts(a, b) < 0; });
          }};
}

// --- the operations beside their floors --------------------------------------

void Load(benchmark::State& state, Fixture& f) {
  auto list = std::make_unique<AddressList>(SystemLargePages());
  Paired(state, LoadFloorStep(f),
         {[&] { list = std::make_unique<AddressList>(SystemLargePages()); },  // the last one is freed here, untimed
          [&] {
            // With the stamp, as the main window reads the file.
            FileStamp stamp;
            if (!ReadAddressFile(f.file, *list, SystemCodec(), SystemFileOps(), &stamp)) {
              state.SkipWithError("load failed");
            }
          }});
}

void Save(benchmark::State& state, Fixture& f) {
  const fs::path target = f.out_dir / "Address.adr";
  Paired(state, SaveFloorStep(f, f.out_dir / "floor.adr"),
         {Nothing, [&] {
            if (!WriteAddressFile(target, *f.list, SystemCodec(), SystemFileOps())) {
              state.SkipWithError("save failed");
            }
          }});
}

// A clock that never waits: the closes below never need to.
class NoWaitClock final : public ostrel::Clock {
 public:
  LocalTime Now() const override { return {2026, 12, 20, 0, 0, 0}; }
  void Pause(std::chrono::milliseconds) override {}
};

// What the close does with the data file when no one else changed it
// (`SaveAddressFileAtClose`): the stamp of the file on disk, read whole and
// compared with the one taken at the load, beside the save of the list that
// replaces the file once the stamp let it; beside the save alone.
void Close(benchmark::State& state, Fixture& f) {
  const fs::path target = f.out_dir / "Address.adr";
  WhatWasRead read;
  if (!WriteAddressFile(target, *f.list, SystemCodec(), SystemFileOps(), &read.stamp))
    state.SkipWithError("save failed");
  NoWaitClock clock;
  Paired(state,
         {Nothing,
          [&] {
            if (!WriteAddressFile(target, *f.list, SystemCodec(), SystemFileOps()))
              state.SkipWithError("save failed");
          }},
         {Nothing, [&] {
            // The list saves the same bytes every time: the stamp read stays the file's.
            const SaveAtCloseResult r =
                SaveAddressFileAtClose(target, *f.list, read, SystemCodec(), SystemFileOps(), clock);
            if (!r.written || r.outcome != SaveAtCloseResult::Outcome::Saved) state.SkipWithError("close failed");
          }});
}

// The close when another copy wrote the file since this one read it, with
// one entry in a hundred edited on each side (other entries on each): the
// stamp of the file on disk, its entries read and merged with the list and
// the base of keys, and the merge saved; beside the plain save of the
// same list. The list is read as the program reads it (with the keys of
// its lines) and edited in place, as a user edits. The base's memory is
// reported beside.
void CloseMerge(benchmark::State& state, Fixture& f) {
  const std::int32_t n = f.n;
  const fs::path target = f.out_dir / "Address.adr";
  WhatWasRead read;
  auto ours = std::make_unique<AddressList>(SystemLargePages());
  std::vector<EntryHash> keys;
  const std::uint32_t first_serial = ours->NextSerial();
  Check(static_cast<bool>(ReadAddressFile(f.file, *ours, SystemCodec(), SystemFileOps(), &read.stamp,
                                          kAddressFileMaxBytes, &keys)),
        "cannot load the data file");
  read.base = MergeBase::OfRead(*ours, first_serial, std::move(keys), SystemCodec());
  AddressList theirs_list(SystemLargePages());
  theirs_list.BeginBulk();
  for (std::int32_t i = 1; i <= n; ++i) {
    AddressRow& mine = ours->Item(i);
    AddressEntry theirs = mine.Entry();
    if (i % 100 == 0) mine.SetSubItems(3, std::u16string(mine.SubItems(3)) + u" (edited here)");
    if (i % 100 == 50) theirs.Comment += u" (edited there)";
    theirs_list.Add(std::move(theirs));
  }
  theirs_list.EndBulk();
  const std::string theirs = EncodeAddressFile(theirs_list, SystemCodec());
  theirs_list.Clear();
  NoWaitClock clock;
  Paired(state,
         {Nothing,
          [&] {
            if (!WriteAddressFile(target, *ours, SystemCodec(), SystemFileOps())) state.SkipWithError("save failed");
          }},
         {[&] {
            if (!SaveFileSafely(target, theirs, SystemFileOps())) state.SkipWithError("cannot write theirs");
          },
          [&] {
            const SaveAtCloseResult r = SaveAddressFileAtClose(target, *ours, read, SystemCodec(), SystemFileOps(), clock);
            if (!r.written || r.outcome != SaveAtCloseResult::Outcome::Merged) state.SkipWithError("merge failed");
          }});
  state.counters["base_MiB"] = static_cast<double>(read.base.MemoryBytes()) / (1024.0 * 1024.0);
  state.counters["base_B_per_entry"] = static_cast<double>(read.base.MemoryBytes()) / n;
}

// A click on the header of column k, coming from the order of the column
// before it. The first click on a column after its texts changed sorts the
// texts themselves; `again` measures a click on a column whose texts have
// not changed since the list last sorted by it.
void Click(benchmark::State& state, Fixture& f, std::int16_t k, bool again) {
  Paired(state, SortFloorStep(f, k),
         {[&] {
            f.list->SetSortKey(PreviousColumn(k));
            if (!again) ForgetColumn(*f.list, k);
          },
          [&] { f.list->SetSortKey(k); }});
  f.list->SetSortKey(0);
}

// Where an export's time goes: one list of times per phase, in ms.
struct ExportPhases {
  static constexpr std::array<const char*, 5> kNames = {"order_ms", "create_ms", "walk_ms", "fsync_ms",
                                                        "rename_ms"};
  std::array<std::vector<double>, 5> ms;
};

// The system's file layer, noting when the safe save reaches each of its
// steps: the export's time is cut at them into its phases.
class TimedFileOps final : public FileOps {
 public:
  Clock::time_point start, created, flushing, flushed, closed, replaced;

  bool IsRegularFile(const fs::path& p) override { return ops_.IsRegularFile(p); }
  IoStatus ReadAll(const fs::path& p, std::string& out) override { return ops_.ReadAll(p, out); }
  IoStatus ReadPieces(const fs::path& p, const std::function<void(std::string_view)>& piece) override {
    return ops_.ReadPieces(p, piece);
  }
  std::optional<std::uint64_t> FileSize(const fs::path& p) override { return ops_.FileSize(p); }
  IoStatus CreateIfMissing(const fs::path& p) override { return ops_.CreateIfMissing(p); }
  IoStatus FinalPath(const fs::path& p, fs::path& final_path) override {
    start = Clock::now();
    return ops_.FinalPath(p, final_path);
  }
  bool SameFile(const fs::path& a, const fs::path& b) override { return ops_.SameFile(a, b); }
  bool Identity(const fs::path& p, std::string& key) override { return ops_.Identity(p, key); }
  IoStatus CheckWritable(const fs::path& p) override { return ops_.CheckWritable(p); }
  IoStatus CreateTemp(const fs::path& target, fs::path& temp, Handle& handle) override {
    return ops_.CreateTemp(target, temp, handle);
  }
  IoStatus CopyOwnership(Handle handle, const fs::path& target) override {
    const IoStatus s = ops_.CopyOwnership(handle, target);
    created = Clock::now();
    return s;
  }
  IoStatus OpenTruncate(const fs::path& p, Handle& handle) override { return ops_.OpenTruncate(p, handle); }
  IoStatus Write(Handle handle, std::string_view data) override { return ops_.Write(handle, data); }
  IoStatus Flush(Handle handle) override {
    flushing = Clock::now();
    const IoStatus s = ops_.Flush(handle);
    flushed = Clock::now();
    return s;
  }
  IoStatus Close(Handle handle) override {
    const IoStatus s = ops_.Close(handle);
    closed = Clock::now();
    return s;
  }
  IoStatus Replace(const fs::path& from, const fs::path& to) override {
    const IoStatus s = ops_.Replace(from, to);
    replaced = Clock::now();
    return s;
  }
  IoStatus Remove(const fs::path& p) override { return ops_.Remove(p); }
  std::vector<fs::path> List(const fs::path& dir) override { return ops_.List(dir); }
  IoStatus CreateFolder(const fs::path& p) override { return ops_.CreateFolder(p); }

 private:
  FileOps& ops_ = SystemFileOps();
};

// What the export driver does once the user has chosen the file
// (ExportToFile), as the first export after the start: the list is sorted
// by name and its categories have not been ranked yet. Cut into phases at
// the steps of the safe save: the order by category (and the checks of the
// target), the temporary file made, the file's bytes made in pieces as the
// rows are walked and written, its fsync, and its close, rename and the
// folder's fsync.
Step ExportStep(Fixture& f, const BookmarkFormat& format, const char* file_name, benchmark::State& state,
                ExportPhases& phases) {
  const fs::path target = f.out_dir / file_name;
  return {[&f] { ForgetColumn(*f.list, static_cast<std::int16_t>(Column::Category)); },
          [&f, &format, &state, &phases, target] {
            TimedFileOps files;
            const auto t0 = Clock::now();
            if (!ExportToFile(*f.list, format, target, files)) state.SkipWithError("export failed");
            const double ms[] = {Seconds(t0, files.start), Seconds(files.start, files.created),
                                 Seconds(files.created, files.flushing),
                                 Seconds(files.flushing, files.flushed),
                                 Seconds(files.flushed, files.replaced)};
            for (std::size_t i = 0; i < phases.ms.size(); ++i) phases.ms[i].push_back(ms[i] * 1e3);
          }};
}

void ReportPhases(benchmark::State& state, const ExportPhases& phases) {
  for (std::size_t i = 0; i < phases.ms.size(); ++i)
    state.counters[ExportPhases::kNames[i]] = Median(phases.ms[i]);
}

void Netscape(benchmark::State& state, Fixture& f) {
  const NetscapeFormat format(SystemCodec());
  ExportPhases phases;
  Paired(state, ExportFloorStep(f.netscape_text, false, f.out_dir / "floor.htm"),
         ExportStep(f, format, "bookmark.htm", state, phases));
  ReportPhases(state, phases);
}

void Opera(benchmark::State& state, Fixture& f) {
  const OperaFormat format;
  ExportPhases phases;
  Paired(state, ExportFloorStep(f.opera_text, true, f.out_dir / "floor-opera.adr"),
         ExportStep(f, format, "opera.adr", state, phases));
  ReportPhases(state, phases);
}

// Answers every question of the import with Yes.
class YesToAll final : public MessageBoxService {
 public:
  Answer MessageBox(const MessageRequest&) override { return Answer::Yes; }
};

// A browser's bookmark file dropped on an empty list: read, parsed,
// decoded, compared with the list and added after the question. The step
// it returns is what the window keeps in its undo history: it lives on
// past the timed part and is freed, with the list, before the next one.
void Import(benchmark::State& state, Fixture& f) {
  auto list = std::make_unique<AddressList>(SystemLargePages());
  ListChange step;
  YesToAll yes;
  Paired(state, ImportFloorStep(f),
         {[&] {
            step = ListChange();
            list = std::make_unique<AddressList>(SystemLargePages());
          },
          [&] {
            step = ImportBookmarkFile(f.browser_export, *list, yes, SystemFileOps(), SystemCodec());
            if (list->Count() == 0) state.SkipWithError("nothing imported");
          }});
}

// The program's code page 932 codec on its own, beside the plain table
// decoder and encoder on the same bytes or text.
void CodecDecode(benchmark::State& state, Fixture& f) {
  Paired(state, DecodeFloorStep(f), {Nothing, [&f] {
                                       std::u16string out;
                                       SystemCodec().Decode(f.bytes, out);
                                       benchmark::DoNotOptimize(out.data());
                                     }});
}

void CodecEncode(benchmark::State& state, Fixture& f) {
  Paired(state, EncodeFloorStep(f.text), {Nothing, [&f] {
                                            std::string out;
                                            out.reserve(2 * f.text.size());  // as the floor's buffer
                                            benchmark::DoNotOptimize(SystemCodec().Encode(f.text, out));
                                          }});
}

// iconv, which the codec replaced, on the same bytes: for the record only.
void IconvDecode(benchmark::State& state, Fixture& f) {
  auto cv = std::make_shared<IconvFloor>("UTF-16LE", "CP932");
  Paired(state, DecodeFloorStep(f),
         {Nothing, [&f, cv] {
            std::unique_ptr<char[]> out(new char[2 * f.bytes.size() + 2]);
            benchmark::DoNotOptimize(
                cv->Convert(f.bytes.data(), f.bytes.size(), out.get(), 2 * f.bytes.size() + 2));
          }});
}

// EncodeUTF8 on the Opera export's text, beside the plain UTF-8 encoder.
void Utf8(benchmark::State& state, Fixture& f) {
  Paired(state,
         {Nothing,
          [&f] {
            FreshBytes out(3 * f.opera_text.size());
            benchmark::DoNotOptimize(PlainUtf8Encode(f.opera_text.data(), f.opera_text.size(), out.data));
            benchmark::ClobberMemory();
          }},
         {Nothing, [&f] {
            std::vector<std::uint8_t> buffer;
            benchmark::DoNotOptimize(EncodeUTF8(f.opera_text, buffer));
          }});
}

// --- the find -----------------------------------------------------------------

// The queries: one word, and three words that must all occur (each in any
// of the four texts).
const std::vector<std::u16string> kOneWord = {u"news"};
const std::vector<std::u16string> kThreeWords = {u"https", u"news", u".jp"};

std::u16string Joined(const std::vector<std::u16string>& words) {
  std::u16string q;
  for (const auto& w : words) q += (q.empty() ? u"" : u" ") + w;
  return q;
}

// The floor of the find: the same words looked for in the same texts,
// unfolded, by u16string_view::find, each row's four texts in turn.
Step PlainScanStep(Fixture& f, const std::vector<std::u16string>& words) {
  return {Nothing, [&f, &words] {
            std::int32_t found = 0;
            const AddressList& list = *f.list;
            for (std::int32_t i = 1; i <= list.Count(); ++i) {
              const AddressTexts texts = list.Item(i).Texts();
              bool all = true;
              for (const std::u16string& w : words) {
                bool any = false;
                for (std::size_t k = 0; k < texts.size() && !any; ++k)
                  any = texts[k].find(w) != std::u16string_view::npos;
                if (!any) {
                  all = false;
                  break;
                }
              }
              found += all ? 1 : 0;
            }
            benchmark::DoNotOptimize(found);
          }};
}

// A query typed into the find field, the folded index already made (as by
// the first letters typed); `build` makes the index in the timed part too.
void Find(benchmark::State& state, Fixture& f, const std::vector<std::u16string>* words, bool build) {
  AddressFilter filter(*f.list);
  const std::u16string query = Joined(*words);
  filter.SetQuery(u"\u3000");  // nothing: every row
  Paired(state, PlainScanStep(f, *words),
         {[&] {
            filter.SetQuery(u"");
            if (build) {
              filter.DropIndex();
            } else if (filter.IndexBytes() == 0) {
              filter.SetQuery(u"x");
              filter.SetQuery(u"");
            }
          },
          [&] { filter.SetQuery(query); }});
  state.counters["shown"] = filter.Count();
}

// A query that narrows the one before ("new", then "news"): only the rows
// shown are searched.
void FindNarrowed(benchmark::State& state, Fixture& f) {
  AddressFilter filter(*f.list);
  Paired(state, PlainScanStep(f, kOneWord),
         {[&] {
            filter.SetQuery(u"");
            filter.SetQuery(u"new");
          },
          [&] { filter.SetQuery(u"news"); }});
}

// The folded index's memory beside the list's texts in UTF-16: op_ms and
// floor_ms hold MiB here, not milliseconds.
void FindMemory(benchmark::State& state, Fixture& f) {
  AddressFilter filter(*f.list);
  std::size_t units = 0;
  for (std::int32_t i = 1; i <= f.list->Count(); ++i) {
    for (int k = 0; k < kColumnCount; ++k) units += f.list->Item(i).Field(static_cast<Column>(k)).size();
  }
  for (auto _ : state) {
    filter.DropIndex();
    filter.SetQuery(u"");
    filter.SetQuery(u"news");
    state.SetIterationTime(1e-3);
  }
  const double index = static_cast<double>(filter.IndexBytes()) / (1024.0 * 1024.0);
  const double texts = static_cast<double>(units) * 2.0 / (1024.0 * 1024.0);
  state.counters["op_ms"] = index;
  state.counters["floor_ms"] = texts;
  state.counters["x_floor"] = index / texts;
}

// --- registration and the report -------------------------------------------

struct Op {
  std::string name;
  std::string floor;
  double target;  // 0 when the operation has no target
};

std::vector<Op>& Ops() {
  static std::vector<Op> ops;
  return ops;
}

std::string Name(const std::string& base, std::int32_t n) { return base + "/" + std::to_string(n); }

// Enough iterations for a steady median, few enough that the largest size
// still runs in minutes.
int IterationsFor(std::int32_t n) {
  if (n <= 1'000) return 200;
  if (n <= 10'000) return 40;
  if (n <= 100'000) return 9;
  return 3;
}

template <typename Fn>
void Register(const std::string& base, const std::string& floor, double target, std::int32_t n,
              EntryShape shape, Fn fn) {
  const std::string name = base + ShapeSuffix(shape);
  benchmark::RegisterBenchmark(Name(name, n).c_str(),
                               [fn, n, shape](benchmark::State& s) { fn(s, Get(n, shape)); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(IterationsFor(n));
  if (std::none_of(Ops().begin(), Ops().end(), [&](const Op& o) { return o.name == name; })) {
    Ops().push_back({name, floor, target});
  }
}

void RegisterSize(std::int32_t n, EntryShape shape) {
  Register("codec.decode", "plain table decoder", 1.0, n, shape, CodecDecode);
  Register("codec.encode", "plain table encoder", 1.0, n, shape, CodecEncode);
  Register("iconv.decode", "plain table decoder", 0.0, n, shape, IconvDecode);
  Register("load", "read(2) + plain decoder", 1.5, n, shape, Load);
  Register("save", "plain encoder+fsync+rename", 1.5, n, shape, Save);
  Register("close", "the save alone", 1.2, n, shape, Close);
  Register("close.merge", "the save alone", 1.5, n, shape, CloseMerge);
  for (std::int16_t k = 0; k < 4; ++k) {
    const std::string click = std::string("click.") + kColumnNames[static_cast<std::size_t>(k)];
    Register(click, "std::stable_sort of texts", 1.5, n, shape,
             [k](benchmark::State& s, Fixture& f) { Click(s, f, k, false); });
    Register(click + ".again", "std::stable_sort of texts", 1.5, n, shape,
             [k](benchmark::State& s, Fixture& f) { Click(s, f, k, true); });
  }
  Register("netscape", "plain encoder + fsync", 1.3, n, shape, Netscape);
  Register("opera", "plain UTF-8 enc. + fsync", 1.5, n, shape, Opera);
  Register("import", "read(2) + plain UTF-8 dec.", 3.0, n, shape, Import);
  Register("EncodeUTF8", "plain UTF-8 encoder", 1.0, n, shape, Utf8);
  Register("find.1word", "u16string_view::find scan", 1.5, n, shape,
           [](benchmark::State& s, Fixture& f) { Find(s, f, &kOneWord, false); });
  Register("find.3words", "u16string_view::find scan", 1.5, n, shape,
           [](benchmark::State& s, Fixture& f) { Find(s, f, &kThreeWords, false); });
  Register("find.narrowed", "u16string_view::find scan", 1.5, n, shape, FindNarrowed);
  Register("find.with_index", "u16string_view::find scan", 0.0, n, shape,
           [](benchmark::State& s, Fixture& f) { Find(s, f, &kOneWord, true); });
  Register("find.index_memory", "UTF-16 texts (MiB)", 1.0, n, shape, FindMemory);
}

// The console report as usual, then a summary: the ratios to the floors,
// and the times with their growth from the smallest size to the largest.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  explicit SummaryReporter(std::vector<std::int32_t> sizes) : sizes_(std::move(sizes)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> out = runs;
    for (Run& run : out) {
      run.run_name.time_type.clear();  // every benchmark here is timed by hand
      if (run.error_occurred) continue;
      const auto get = [&run](const char* key) {
        const auto it = run.counters.find(key);
        return it == run.counters.end() ? -1.0 : static_cast<double>(it->second);
      };
      results_[run.run_name.function_name] = {get("op_ms"), get("floor_ms"), get("x_floor")};
      if (get("walk_ms") >= 0) {
        auto& p = phases_[run.run_name.function_name];
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = get(ExportPhases::kNames[i]);
      }
    }
    ConsoleReporter::ReportRuns(out);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    PrintSummary();
  }

 private:
  struct Result {
    double op_ms, floor_ms, ratio;
  };

  const Result* Find(const std::string& op, std::int32_t n) const {
    const auto it = results_.find(Name(op, n));
    return it == results_.end() ? nullptr : &it->second;
  }

  void PrintSummary() const {
    std::printf(
        "\nRatio of each operation to its floor: the median over the iterations of\n"
        "(time of the operation / time of the floor run just before it); lower is better\n");
    std::printf("%-21s %-25s", "operation", "floor");
    for (auto n : sizes_) std::printf(" %9d", n);
    std::printf("  target\n");
    for (const Op& o : Ops()) {
      std::printf("%-21s %-25s", o.name.c_str(), o.floor.c_str());
      for (auto n : sizes_) {
        const Result* r = Find(o.name, n);
        if (r == nullptr)
          std::printf(" %9s", "-");
        else
          std::printf(" %8.2fx", r->ratio);
      }
      if (o.target > 0)
        std::printf("  <=%.1fx\n", o.target);
      else
        std::printf("  -\n");
    }
    std::printf(
        "\nMedian times in ms (operation / floor), and the operation's time per entry\n"
        "relative to %d entries (an O(n) operation stays near 1)\n",
        sizes_.empty() ? 0 : sizes_.front());
    std::printf("%-21s", "operation");
    for (auto n : sizes_) std::printf(" %19d", n);
    std::printf("   per entry\n");
    for (const Op& o : Ops()) {
      std::printf("%-21s", o.name.c_str());
      for (auto n : sizes_) {
        const Result* r = Find(o.name, n);
        if (r == nullptr)
          std::printf(" %19s", "-");
        else
          std::printf(" %9.3f/%9.3f", r->op_ms, r->floor_ms);
      }
      std::printf("  ");
      const Result* base = sizes_.empty() ? nullptr : Find(o.name, sizes_.front());
      for (auto n : sizes_) {
        const Result* r = Find(o.name, n);
        if (r == nullptr || base == nullptr || base->op_ms <= 0) continue;
        std::printf(" %.2f", (r->op_ms / n) / (base->op_ms / sizes_.front()));
      }
      std::printf("\n");
    }
    std::printf(
        "\nWhere an export's time goes (median ms): the order by category (the first\n"
        "time), the temporary file made, the file's bytes made in pieces as the rows are\n"
        "walked and written, fsync, close + rename + the folder's fsync; the floor\n"
        "encodes the finished text and writes it with fsync\n");
    std::printf("%-20s %9s %9s %9s %9s %9s %9s %9s\n", "export", "order", "create", "walk", "fsync", "rename",
                "total", "floor");
    for (const auto& [name, p] : phases_) {
      const Result& r = results_.at(name);
      std::printf("%-20s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", name.c_str(), p[0], p[1], p[2], p[3],
                  p[4], r.op_ms, r.floor_ms);
    }
    if (sizes_.size() > 1) {
      std::printf(
          "\n(for comparison, log2(n) grows by %.2fx from %d to %d entries)\n",
          std::log2(static_cast<double>(sizes_.back())) / std::log2(static_cast<double>(sizes_.front())),
          sizes_.front(), sizes_.back());
    }
    std::fflush(stdout);
  }

  std::vector<std::int32_t> sizes_;
  std::map<std::string, Result> results_;
  std::map<std::string, std::array<double, ExportPhases::kNames.size()>> phases_;
};

std::vector<std::int32_t> ParseSizes(const std::string& list) {
  std::vector<std::int32_t> sizes;
  std::size_t begin = 0;
  while (begin < list.size()) {
    std::size_t end = list.find(',', begin);
    if (end == std::string::npos) end = list.size();
    sizes.push_back(static_cast<std::int32_t>(std::stol(list.substr(begin, end - begin))));
    begin = end + 1;
  }
  return sizes;
}

}  // namespace
}  // namespace ostrel::bench

int main(int argc, char** argv) {
  using namespace ostrel::bench;
  // Every large buffer comes fresh from the system, in every iteration, for
  // the operations and the floors alike, as it does the first time a
  // program converts a large text. Left alone, glibc raises this threshold
  // when a large block is freed and then serves some of the repeated
  // allocations from memory it kept, which would favour whichever side's
  // buffers happen to fit under the raised threshold.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  std::vector<std::int32_t> sizes(std::begin(kBenchSizes), std::end(kBenchSizes));
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--sizes=", 0) == 0)
      sizes = ParseSizes(a.substr(8));
    else if (a.rfind("--data-dir=", 0) == 0)
      g_data_dir = a.substr(11);
    else
      args.push_back(argv[i]);
  }
  int n_args = static_cast<int>(args.size());
  benchmark::Initialize(&n_args, args.data());
  if (benchmark::ReportUnrecognizedArguments(n_args, args.data())) return 1;
  for (const EntryShape shape : kShapes)
    for (auto n : sizes) RegisterSize(n, shape);
  SummaryReporter reporter(sizes);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
