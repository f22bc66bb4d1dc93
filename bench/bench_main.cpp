// The speed suite: every operation a user waits for, measured beside its
// floor (the bare conversion or sort that the operation cannot do without)
// in the same process, with the ratio of the two printed as a counter and
// summed up in a table at the end.
//
//   ostrel_bench [--sizes=1000,10000,...] [--data-dir=DIR] [benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/address_file.hpp"
#include "core/address_list.hpp"
#include "data_generator.hpp"
#include "export/bookmark_format.hpp"
#include "export/netscape_format.hpp"
#include "export/opera_format.hpp"
#include "export/utf8_encoder.hpp"
#include "iconv_floor.hpp"
#include "platform/file_ops.hpp"
#include "platform/text_codec.hpp"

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
  fs::path file;
  fs::path out_dir;
  std::string bytes;                 // the file
  std::u16string text;               // the file decoded: what a save converts
  std::unique_ptr<AddressList> list;  // loaded, sorted by name
  std::u16string netscape_text;      // the exports' output texts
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

std::unique_ptr<Fixture> BuildFixture(std::int32_t n) {
  auto f = std::make_unique<Fixture>();
  f->n = n;
  Check(static_cast<bool>(EnsureBenchFile(g_data_dir, n, f->file)), "cannot write the data file");
  f->out_dir = g_data_dir / ("out-" + std::to_string(n));
  fs::create_directories(f->out_dir);
  Check(static_cast<bool>(SystemFileOps().ReadAll(f->file, f->bytes)), "cannot read the data file");
  f->text = SystemCodec().Decode(f->bytes);
  f->list = std::make_unique<AddressList>();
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
  f->list->SetSortKey(static_cast<std::int16_t>(Column::Category));
  f->netscape_text = WalkList(*f->list, NetscapeFormat(SystemCodec()));
  f->opera_text = WalkList(*f->list, OperaFormat());
  for (std::int16_t k = 0; k < 4; ++k) {
    f->list->SetSortKey(PreviousColumn(k));
    auto& texts = f->before_click[static_cast<std::size_t>(k)];
    texts.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 1; i <= n; ++i) texts.push_back(f->list->Item(i).Field(static_cast<Column>(k)));
  }
  f->list->SetSortKey(0);
  return f;
}

Fixture& Get(std::int32_t n) {
  static std::unique_ptr<Fixture> current;
  if (!current || current->n != n) {
    current.reset();  // the previous size's memory goes first
    current = BuildFixture(n);
  }
  return *current;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Runs `body` once per iteration and times only what it returns between
// the two clock readings it takes via `timed`.
template <typename Setup, typename Body>
void Timed(benchmark::State& state, Setup setup, Body body) {
  for (auto _ : state) {
    setup();
    const auto t0 = Clock::now();
    body();
    const auto t1 = Clock::now();
    state.SetIterationTime(Seconds(t0, t1));
  }
}

void NoSetup() {}

// --- the operations ---------------------------------------------------------

void Load(benchmark::State& state, std::int32_t n) {
  Fixture& f = Get(n);
  for (auto _ : state) {
    AddressList list;
    const auto t0 = Clock::now();
    const IoStatus s = ReadAddressFile(f.file, list, SystemCodec(), SystemFileOps());
    const auto t1 = Clock::now();
    if (!s) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(list.Count());
    state.SetIterationTime(Seconds(t0, t1));
  }  // the list is freed untimed
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
}

void Save(benchmark::State& state, std::int32_t n) {
  Fixture& f = Get(n);
  const fs::path target = f.out_dir / "Address.adr";
  Timed(state, NoSetup, [&] {
    if (!WriteAddressFile(target, *f.list, SystemCodec(), SystemFileOps())) state.SkipWithError("save failed");
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
}

// Makes the list forget what it knows about the order of column k's texts,
// through its public operations only: one row's text in that column is
// changed and set back, as an edit by the user would. Column k must not be
// the sort column, so that the row does not move.
void ForgetColumn(AddressList& list, std::int16_t k) {
  AddressRow& row = list.Item(1);
  std::u16string text = row.Field(static_cast<Column>(k));
  if (k == 0) {
    row.SetText(text + u"~");
    row.SetText(std::move(text));
  } else {
    row.SetSubItems(k, text + u"~");
    row.SetSubItems(k, std::move(text));
  }
}

// A click on the header of column k, coming from the order of the column
// before it. The first click on a column after its texts changed sorts the
// texts themselves; `again` measures a click on a column whose texts have
// not changed since the list last sorted by it.
void Click(benchmark::State& state, std::int32_t n, std::int16_t k, bool again) {
  Fixture& f = Get(n);
  Timed(
      state,
      [&] {
        f.list->SetSortKey(PreviousColumn(k));
        if (!again) ForgetColumn(*f.list, k);
      },
      [&] { f.list->SetSortKey(k); });
  f.list->SetSortKey(0);
}

void Export(benchmark::State& state, std::int32_t n, const BookmarkFormat& format, const char* file_name) {
  Fixture& f = Get(n);
  FileOps& files = SystemFileOps();
  const fs::path target = f.out_dir / file_name;
  std::size_t size = 0;
  // As the first export after the start: the list is sorted by name and
  // has not sorted by category yet.
  Timed(state, [&] { ForgetColumn(*f.list, static_cast<std::int16_t>(Column::Category)); }, [&] {
    // What the export driver does once the user has chosen the file.
    FileOps::Handle h{};
    if (!files.OpenTruncate(target, h)) return state.SkipWithError("open failed");
    const std::string bytes = ExportBytes(*f.list, format);
    size = bytes.size();
    if (!files.Write(h, bytes) || !files.Close(h)) state.SkipWithError("write failed");
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void Netscape(benchmark::State& state, std::int32_t n) {
  const NetscapeFormat format(SystemCodec());
  Export(state, n, format, "bookmark.htm");
}

void Opera(benchmark::State& state, std::int32_t n) {
  const OperaFormat format;
  Export(state, n, format, "opera.adr");
}

void Utf8(benchmark::State& state, std::int32_t n) {
  Fixture& f = Get(n);
  for (auto _ : state) {
    std::vector<std::uint8_t> buffer;
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(EncodeUTF8(f.opera_text, buffer));
    const auto t1 = Clock::now();
    state.SetIterationTime(Seconds(t0, t1));
  }
}

// --- the floors -------------------------------------------------------------

// iconv from `from` to `to` over `size` bytes, into a fresh buffer each time
// (the operations allocate their output too).
void IconvRun(benchmark::State& state, const char* to, const char* from, const void* in, std::size_t size,
              std::size_t out_capacity) {
  IconvFloor cv(to, from);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::unique_ptr<char[]> out(new char[out_capacity]);
    benchmark::DoNotOptimize(cv.Convert(in, size, out.get(), out_capacity));
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    state.SetIterationTime(Seconds(t0, t1));
  }
}

void LoadFloor(benchmark::State& state, std::int32_t n) {
  Fixture& f = Get(n);
  IconvRun(state, "UTF-16LE", "CP932", f.bytes.data(), f.bytes.size(), 2 * f.bytes.size() + 2);
}

void SaveFloor(benchmark::State& state, std::int32_t n) {
  Fixture& f = Get(n);
  IconvRun(state, "CP932", "UTF-16LE", f.text.data(), 2 * f.text.size(), 2 * f.text.size() + 2);
}

void NetscapeFloor(benchmark::State& state, std::int32_t n) {
  Fixture& f = Get(n);
  IconvRun(state, "CP932", "UTF-16LE", f.netscape_text.data(), 2 * f.netscape_text.size(),
           2 * f.netscape_text.size() + 2);
}

void OperaFloor(benchmark::State& state, std::int32_t n) {
  Fixture& f = Get(n);
  IconvRun(state, "UTF-8", "UTF-16LE", f.opera_text.data(), 2 * f.opera_text.size(),
           3 * f.opera_text.size() + 2);
}

void ClickFloor(benchmark::State& state, std::int32_t n, std::int16_t k) {
  Fixture& f = Get(n);
  const auto& texts = f.before_click[static_cast<std::size_t>(k)];
  std::vector<std::u16string> work;
  Timed(
      state, [&] { work = texts; },
      [&] {
        std::stable_sort(work.begin(), work.end(),
                         [](const std::u16string& a, const std::u16string& b) { return CompareTexts(a, b) < 0; });
      });
}

void Utf8Floor(benchmark::State& state, std::int32_t n) {
  Fixture& f = Get(n);
  const auto* p = reinterpret_cast<const std::uint8_t*>(f.opera_text.data());
  const std::size_t size = 2 * f.opera_text.size();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::vector<std::uint8_t> copy(p, p + size);
    benchmark::DoNotOptimize(copy.data());
    const auto t1 = Clock::now();
    state.SetIterationTime(Seconds(t0, t1));
  }
}

// --- registration and the report -------------------------------------------

struct Pair {
  std::string op;
  std::string floor;
  std::string floor_text;
  double target;  // 0 when the operation has no target
};

std::vector<Pair>& Pairs() {
  static std::vector<Pair> pairs;
  return pairs;
}

std::string Name(const std::string& base, std::int32_t n) { return base + "/" + std::to_string(n); }

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

template <typename Fn>
void Register(const std::string& name, std::int32_t n, Fn fn) {
  benchmark::RegisterBenchmark(Name(name, n).c_str(), [fn, n](benchmark::State& s) { fn(s, n); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", Min);  // the ratios use the fastest repetition
}

// An operation and its floor. A floor that several operations share is run
// once, before the first of them.
template <typename Op>
void RegisterOp(const std::string& op, const std::string& floor, const std::string& floor_text, double target,
                std::int32_t n, Op op_fn) {
  Register(op, n, op_fn);
  if (std::none_of(Pairs().begin(), Pairs().end(), [&](const Pair& p) { return p.op == op; })) {
    Pairs().push_back({op, floor, floor_text, target});
  }
}

template <typename Op, typename Floor>
void RegisterPair(const std::string& op, const std::string& floor_text, double target, std::int32_t n, Op op_fn,
                  Floor floor_fn) {
  Register(op + ".floor", n, floor_fn);
  RegisterOp(op, op + ".floor", floor_text, target, n, op_fn);
}

void RegisterSize(std::int32_t n) {
  RegisterPair("load", "iconv CP932->UTF-16", 2.0, n, Load, LoadFloor);
  RegisterPair("save", "iconv UTF-16->CP932", 2.0, n, Save, SaveFloor);
  for (std::int16_t k = 0; k < 4; ++k) {
    const std::string click = std::string("click.") + kColumnNames[static_cast<std::size_t>(k)];
    RegisterPair(click, "std::stable_sort of texts", 1.5, n,
                 [k](benchmark::State& s, std::int32_t m) { Click(s, m, k, false); },
                 [k](benchmark::State& s, std::int32_t m) { ClickFloor(s, m, k); });
    RegisterOp(click + ".again", click + ".floor", "std::stable_sort of texts", 1.5, n,
               [k](benchmark::State& s, std::int32_t m) { Click(s, m, k, true); });
  }
  RegisterPair("netscape", "iconv UTF-16->CP932", 2.0, n, Netscape, NetscapeFloor);
  RegisterPair("opera", "iconv UTF-16->UTF-8", 2.0, n, Opera, OperaFloor);
  RegisterPair("EncodeUTF8", "memcpy of the text", 0.0, n, Utf8, Utf8Floor);
}

// The console report with one more counter on every operation: its time
// divided by its floor's, both from this run. Keeps every time for the
// summary at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> out = runs;
    for (Run& run : out) {
      run.run_name.time_type.clear();  // every benchmark here is timed by hand
      if (run.error_occurred) continue;
      // One repetition's time, or the fastest of several; the other
      // statistics are shown but not used.
      const bool single = run.run_type == Run::RT_Iteration;
      if (!single && run.aggregate_name != "min") continue;
      const std::string name = run.run_name.function_name;
      const double t = run.GetAdjustedRealTime();  // in the run's time unit (ms)
      const auto known = times_.find(name);
      times_[name] = known == times_.end() || !single ? t : std::min(t, known->second);
      const auto slash = name.rfind('/');
      const auto pair = std::find_if(Pairs().begin(), Pairs().end(),
                                     [&](const Pair& p) { return p.op == name.substr(0, slash); });
      if (pair == Pairs().end()) continue;
      const auto floor = times_.find(pair->floor + name.substr(slash));
      if (floor != times_.end() && floor->second > 0) run.counters["x_floor"] = t / floor->second;
    }
    ConsoleReporter::ReportRuns(out);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    PrintSummary();
  }

  void SetSizes(std::vector<std::int32_t> sizes) { sizes_ = std::move(sizes); }

 private:
  double TimeOf(const std::string& base, std::int32_t n) const {
    const auto it = times_.find(Name(base, n));
    return it == times_.end() ? -1 : it->second;
  }

  void PrintSummary() const {
    std::printf("\nRatio of each operation to its floor (both measured in this run; lower is better)\n");
    std::printf("%-21s %-27s", "operation", "floor");
    for (auto n : sizes_) std::printf(" %9d", n);
    std::printf("  target\n");
    for (const Pair& p : Pairs()) {
      std::printf("%-21s %-27s", p.op.c_str(), p.floor_text.c_str());
      for (auto n : sizes_) {
        const double a = TimeOf(p.op, n);
        const double b = TimeOf(p.floor, n);
        if (a < 0 || b <= 0) std::printf(" %9s", "-");
        else std::printf(" %8.2fx", a / b);
      }
      if (p.target > 0) std::printf("  <=%.1fx\n", p.target);
      else std::printf("  -\n");
    }
    std::printf("\nTime of each operation in ms, and its growth: time per entry relative to %d entries\n",
                sizes_.empty() ? 0 : sizes_.front());
    std::printf("%-21s", "operation");
    for (auto n : sizes_) std::printf(" %12d", n);
    std::printf("   growth per entry\n");
    for (const Pair& p : Pairs()) {
      for (const std::string* name : {&p.op, &p.floor}) {
        if (name == &p.floor && std::string(name->c_str()) != p.op + ".floor") continue;  // shown already
        std::printf("%-21s", name->c_str());
        for (auto n : sizes_) {
          const double t = TimeOf(*name, n);
          if (t < 0) std::printf(" %12s", "-");
          else std::printf(" %12.3f", t);
        }
        std::printf("  ");
        const double t0 = TimeOf(*name, sizes_.front());
        for (auto n : sizes_) {
          const double t = TimeOf(*name, n);
          if (t < 0 || t0 <= 0) continue;
          std::printf(" %.2f", (t / n) / (t0 / sizes_.front()));
        }
        std::printf("\n");
      }
    }
    if (sizes_.size() > 1) {
      const double lo = sizes_.front();
      const double hi = sizes_.back();
      std::printf("(an O(n) operation stays near 1 per entry; O(n log n) reaches %.2f at %d entries)\n",
                  std::log2(hi) / std::log2(lo), sizes_.back());
    }
    std::fflush(stdout);
  }

  std::map<std::string, double> times_;
  std::vector<std::int32_t> sizes_;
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
  std::vector<std::int32_t> sizes(std::begin(kBenchSizes), std::end(kBenchSizes));
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--sizes=", 0) == 0) sizes = ParseSizes(a.substr(8));
    else if (a.rfind("--data-dir=", 0) == 0) g_data_dir = a.substr(11);
    else args.push_back(argv[i]);
  }
  int n_args = static_cast<int>(args.size());
  benchmark::Initialize(&n_args, args.data());
  if (benchmark::ReportUnrecognizedArguments(n_args, args.data())) return 1;
  for (auto n : sizes) RegisterSize(n);
  RatioReporter reporter;
  reporter.SetSizes(sizes);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
