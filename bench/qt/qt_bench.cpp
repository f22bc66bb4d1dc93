// The Qt frontend with a long list: start-up to the first shown window (beside
// the load of the file alone), a click on a column header (beside the list's
// own sort), the close (beside the save alone), with 1,000,000 entries, and
// the peak memory the entries add to the empty program (beside their texts
// in UTF-16). Run under the offscreen platform by scripts/bench.sh:
//
//   QT_QPA_PLATFORM=offscreen ostrel_qt_bench [QTest options] -- DATA_DIR
//
// Each result is the median of several runs, handed to QTest as the
// benchmark result (wall time in ms); every single run is printed too.

#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/frm_main.hpp"
#include "core/address_file.hpp"
#include "core/address_list.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/text_codec.hpp"
#include "data_generator.hpp"
#include "gui/qt/common/qt_settings_store.hpp"
#include "gui/qt/program_lifetime.hpp"
#include "gui/qt/qt_main_window.hpp"
#include "gui/qt/qt_window_services.hpp"
#include "system/system_services.hpp"

namespace ostrel::bench {
namespace {

std::filesystem::path g_data_dir = "bench-data";
std::string g_self;  // this program, started again for the close of a whole process

// Settings kept in memory: a benchmark must not read or change the user's.
class MemorySettings final : public SettingsStore {
 public:
  std::u16string Get(std::u16string_view app, std::u16string_view section, std::u16string_view key,
                     std::u16string_view fallback) override {
    const auto it = values_.find(Key(app, section, key));
    return it == values_.end() ? std::u16string(fallback) : it->second;
  }
  SettingsStatus Save(std::u16string_view app, std::u16string_view section, std::u16string_view key,
                      std::u16string_view text) override {
    values_[Key(app, section, key)] = std::u16string(text);
    return {};
  }
  SettingsStatus DeleteSection(std::u16string_view, std::u16string_view) override { return {}; }

 private:
  static std::u16string Key(std::u16string_view a, std::u16string_view s, std::u16string_view k) {
    return std::u16string(a) + u'\n' + std::u16string(s) + u'\n' + std::u16string(k);
  }
  std::map<std::u16string, std::u16string> values_;
};

// The program as its main() builds it, over one data file.
// Its settings are kept in memory unless `settings_dir` names a folder for
// the settings file, as Ostrel writes it.
struct Program {
  explicit Program(const std::filesystem::path& file, const QString& settings_dir = {})
      : file_settings(settings_dir.isEmpty() ? nullptr : std::make_unique<QtSettingsStore>(settings_dir)),
        services(QStringLiteral("Tamsarin")),
        window(shown),
        form({list, shown, window, services,
              file_settings ? static_cast<SettingsStore&>(*file_settings) : memory_settings, SystemFileOps(),
              SystemCodec(), file, SystemClock()}) {
    services.SetOwner(&window);
    window.Bind(&form);
  }
  ~Program() { window.Bind(nullptr); }

  AddressList list{SystemLargePages()};
  AddressFilter shown{list};
  MemorySettings memory_settings;
  std::unique_ptr<QtSettingsStore> file_settings;
  QtWindowServices services;
  QtMainWindow window;
  FrmMain form;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::filesystem::path FileFor(int entries) {
  if (entries == 0) {
    // An empty data file of its own; the list starts empty.
    const auto dir = g_data_dir / "qt-empty";
    std::filesystem::create_directories(dir);
    const auto path = dir / "Address.adr";
    std::ofstream(path, std::ios::binary | std::ios::trunc);
    return path;
  }
  std::filesystem::path path;
  if (!EnsureBenchFile(g_data_dir, entries, path)) qFatal("cannot write the data file");
  return path;
}

// Sees the paint events of one widget.
class PaintWatch final : public QObject {
 public:
  explicit PaintWatch(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
  ~PaintWatch() override { widget_->removeEventFilter(this); }
  bool painted() const { return painted_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Paint) painted_ = true;
    return false;
  }

 private:
  QWidget* widget_;
  bool painted_ = false;
};

// Clicks the header of a column (0-based) as the user does, and returns
// once the rows area has been painted with what the click changed. One
// pass of the event loop is not enough: a view that lays out on a timer
// paints on a later pass, and the paint would fall outside the time.
void ClickHeader(Program& p, int column) {
  QHeaderView* header = p.window.list_view().header();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
  PaintWatch rows(p.window.list_view().viewport());
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QApplication::processEvents();
  // An empty list has no rows to paint again.
  if (p.list.Count() == 0) return;
  QDeadlineTimer deadline(60'000);
  while (!rows.painted()) {
    if (deadline.hasExpired()) qFatal("the rows were not painted after a click on a header");
    QApplication::processEvents();
  }
}

}  // namespace

class QtBench : public QObject {
  Q_OBJECT

 private slots:
  void startUp_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("runs");
    QTest::newRow("empty list") << 0 << 7;
    QTest::newRow("1000000 entries") << 1'000'000 << 3;
  }

  // From nothing to the main window shown with the list filled: the window
  // is built, Form_Load reads the data file, the window is shown and exposed.
  // Beside it, in each run, the load of the same file alone (ReadAddressFile
  // into a new list), the floor of the start-up.
  void startUp() {
    QFETCH(int, entries);
    QFETCH(int, runs);
    const std::filesystem::path file = FileFor(entries);
    std::vector<double> ms;
    std::vector<double> load_ms;
    std::vector<double> ratios;
    for (int run = 0; run < runs; ++run) {
      {
        auto list = std::make_unique<AddressList>(SystemLargePages());
        QElapsedTimer timer;
        timer.start();
        FileStamp stamp;
        QVERIFY(ReadAddressFile(file, *list, SystemCodec(), SystemFileOps(), &stamp).ok());
        load_ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      }  // the list is freed untimed
      std::unique_ptr<Program> p;
      QElapsedTimer timer;
      timer.start();
      p = std::make_unique<Program>(file);
      p->form.Form_Load();
      p->window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&p->window));
      ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      ratios.push_back(ms.back() / load_ms.back());
      QCOMPARE(p->list.Count(), entries);
      qInfo("start-up with %d entries: %.1f ms, the load alone %.1f ms", entries, ms.back(), load_ms.back());
      p.reset();  // the list is freed untimed
    }
    if (entries > 0) {
      std::printf(
          "SUMMARY : start-up to the shown window with %d entries: %.1f ms, %.2fx the load alone (%.1f ms)\n",
          entries, Median(ms), Median(ratios), Median(load_ms));
    }
    QTest::setBenchmarkResult(Median(ms), QTest::WalltimeMilliseconds);
  }

  void close_data() {
    QTest::addColumn<int>("entries");
    QTest::newRow("1000000 entries") << 1'000'000;
  }

  // The user closes the window: Form_Unload compares the stamp of the file
  // on disk and saves the list, the window goes. Beside it, in each run, the
  // save of the same list alone (WriteAddressFile). Both write a copy of the
  // data file, which stays as it is.
  void close() {
    QFETCH(int, entries);
    const auto dir = g_data_dir / "qt-close";
    std::filesystem::create_directories(dir);
    const auto file = dir / "Address.adr";
    std::vector<double> ms;
    std::vector<double> save_ms;
    std::vector<double> ratios;
    for (int run = 0; run < 3; ++run) {
      std::filesystem::copy_file(FileFor(entries), file, std::filesystem::copy_options::overwrite_existing);
      Program p(file);
      p.form.Form_Load();
      p.window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&p.window));
      QElapsedTimer timer;
      timer.start();
      QVERIFY(WriteAddressFile(file, p.list, SystemCodec(), SystemFileOps()).ok());
      save_ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      timer.start();
      QVERIFY(p.window.close());
      ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      ratios.push_back(ms.back() / save_ms.back());
      QVERIFY(!p.window.isVisible());
      qInfo("close with %d entries: %.1f ms, the save alone %.1f ms", entries, ms.back(), save_ms.back());
    }
    std::printf("SUMMARY : close with %d entries: %.1f ms, %.2fx the save alone (%.1f ms)\n", entries,
                Median(ms), Median(ratios), Median(save_ms));
    QTest::setBenchmarkResult(Median(ms), QTest::WalltimeMilliseconds);
  }

  void processClose_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("free");
    QTest::newRow("100000 entries, the program's own end") << 100'000 << false;
    QTest::newRow("1000000 entries, the program's own end") << 1'000'000 << false;
    QTest::newRow("1000000 entries, freeing everything first (for comparison)") << 1'000'000 << true;
    QTest::newRow("empty list, the program's own end (what any end costs)") << 0 << false;
  }

  // From Exit to the process gone: a second process of this program loads
  // the file and shows the window as Ostrel does, with its settings file in
  // a folder of its own, saves the list once alone (the floor, timed there),
  // says it is ready, and on the word in its event loop closes its window
  // as Exit does; the loop ends and the process ends as Ostrel's main does.
  // The time runs from the word to the moment the process has ended; the
  // child tells how much of it was the window's close (the stamp of the
  // file, the save, the settings).
  void processClose() {
    QFETCH(int, entries);
    QFETCH(bool, free);
    const auto dir = g_data_dir / "qt-process-close";
    std::filesystem::create_directories(dir);
    const auto file = dir / "Address.adr";
    std::vector<double> ms;
    std::vector<double> save_ms;
    std::vector<double> ratios;
    std::vector<double> end_ms;
    for (int run = 0; run < 3; ++run) {
      std::filesystem::copy_file(FileFor(entries), file, std::filesystem::copy_options::overwrite_existing);
      QProcess child;
      child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      child.start(QString::fromStdString(g_self),
                  {free ? QStringLiteral("--close-child-free") : QStringLiteral("--close-child"),
                   QString::fromStdString(file.string())});
      QVERIFY(child.waitForStarted());
      QByteArray line;
      while (!line.endsWith('\n')) {
        QVERIFY2(child.waitForReadyRead(120'000), "the child did not get ready");
        line += child.readAll();
      }
      QVERIFY2(line.startsWith("ready "), line.constData());
      const double save = line.mid(6).trimmed().toDouble();
      QElapsedTimer timer;
      timer.start();
      child.write("close\n");
      QVERIFY(child.waitForFinished(120'000));
      ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      QCOMPARE(child.exitCode(), 0);
      const QByteArray closed = child.readAll().trimmed();
      QVERIFY2(closed.startsWith("closed "), closed.constData());
      const double close_ms = closed.mid(7).toDouble();
      save_ms.push_back(save);
      ratios.push_back(ms.back() / save);
      end_ms.push_back(ms.back() - close_ms);
      qInfo(
          "process close with %d entries: %.1f ms (the window's close %.1f ms, then the end of the process "
          "%.1f ms), the save alone %.1f ms",
          entries, ms.back(), close_ms, end_ms.back(), save);
    }
    if (entries > 0) {
      std::printf(
          "SUMMARY : close from Exit to the process gone with %d entries%s: %.1f ms, %.2fx the save "
          "alone (%.1f ms); after the window's close, the end of the process %.1f ms\n",
          entries, free ? ", freeing everything first" : "", Median(ms), Median(ratios), Median(save_ms),
          Median(end_ms));
    }
    QTest::setBenchmarkResult(Median(ms), QTest::WalltimeMilliseconds);
  }

  void headerClick_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("again");
    QTest::newRow("empty list") << 0 << false;
    QTest::newRow("100000 entries, first click on each column") << 100'000 << false;
    QTest::newRow("100000 entries, clicks again") << 100'000 << true;
    QTest::newRow("1000000 entries, first click on each column") << 1'000'000 << false;
    QTest::newRow("1000000 entries, clicks again") << 1'000'000 << true;
  }

  // A click on each header in turn (URL, category, comment, name), from the
  // click to the view laid out again. The first click on a column sorts its
  // texts; clicking again re-sorts by what the list kept of that order.
  // Beside each click, the floor: the list's own sort by that column
  // (SetSortKey) on a second list read from the same file, in the same
  // state (the same columns sorted before).
  void headerClick() {
    QFETCH(int, entries);
    QFETCH(bool, again);
    Program p(FileFor(entries));
    p.form.Form_Load();
    p.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.window));
    AddressList floor_list(SystemLargePages());
    QVERIFY(ReadAddressFile(FileFor(entries), floor_list, SystemCodec(), SystemFileOps()).ok());
    const int order[] = {1, 2, 3, 0};
    if (again) {
      for (int column : order) {
        ClickHeader(p, column);
        floor_list.SetSortKey(static_cast<std::int16_t>(column));
      }
    }
    std::vector<double> ms;
    std::vector<double> ratios;
    for (int column : order) {
      QElapsedTimer timer;
      timer.start();
      floor_list.SetSortKey(static_cast<std::int16_t>(column));
      const double floor_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
      timer.start();
      ClickHeader(p, column);
      ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      QCOMPARE(static_cast<int>(p.list.SortKey()), column);
      if (entries > 0) ratios.push_back(ms.back() / floor_ms);
      qInfo("click on column %d with %d entries: %.1f ms, the list's own sort %.1f ms", column + 1, entries,
            ms.back(), floor_ms);
    }
    if (entries > 0) {
      std::printf("SUMMARY : %s click on a header with %d entries: %.1f ms, %.2fx the list's own sort\n",
                  again ? "a further" : "the first", entries, Median(ms), Median(ratios));
    }
    QTest::setBenchmarkResult(Median(ms), QTest::WalltimeMilliseconds);
  }

  // The Qt program's peak memory: a process of this program starts as
  // Ostrel does (the window built, the file read, the window shown and
  // painted) on an empty file and on the file of 100,000 or 1,000,000
  // entries, then clicks each header once. What the entries add to the
  // empty program's peak RSS (VmHWM) is compared with the list's texts in
  // UTF-16;
  // the result is that ratio in hundredths (QTest counts events).
  void peakMemory_data() {
    QTest::addColumn<int>("entries");
    QTest::newRow("100000 entries") << 100'000;
    QTest::newRow("1000000 entries") << 1'000'000;
  }

  void peakMemory() {
    QFETCH(int, entries);
    const auto run = [](const std::filesystem::path& file) {
      QProcess child;
      child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      child.start(QString::fromStdString(g_self),
                  {QStringLiteral("--memory-child"), QString::fromStdString(file.string())});
      if (!child.waitForFinished(300'000) || child.exitCode() != 0) qFatal("the memory child failed");
      std::map<std::string, double> v;
      for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2) v[words[0].toStdString()] = words[1].toDouble();
      }
      return v;
    };
    auto empty = run(FileFor(0));
    auto full = run(FileFor(entries));
    const double texts = full["texts_utf16_mib"];
    const double shown = full["peak_shown_mib"] - empty["peak_shown_mib"];
    const double clicked = full["peak_clicked_mib"] - empty["peak_clicked_mib"];
    qInfo("empty program: %.1f MiB at the shown window, %.1f MiB after the clicks", empty["peak_shown_mib"],
          empty["peak_clicked_mib"]);
    std::printf(
        "SUMMARY : peak RSS of the Qt program above the empty program with %d entries: %.1f MiB, "
        "%.2fx the texts in UTF-16 (%.1f MiB); after a click on each header %.1f MiB, %.2fx\n",
        entries, shown, shown / texts, texts, clicked, clicked / texts);
    QTest::setBenchmarkResult(shown / texts * 100.0, QTest::Events);
  }
};

}  // namespace ostrel::bench

namespace ostrel::bench {
namespace {

// The second process of processClose: Ostrel over `file`, which waits for
// the word to close.
int CloseChild(int argc, char** argv, bool free) {
  QApplication app(argc, argv);
  // The settings file in a folder of its own, written as Ostrel writes it.
  const QString settings_dir =
      QString::fromStdString((std::filesystem::path(argv[2]).parent_path() / "config").string());
  auto p = std::make_unique<Program>(argv[2], settings_dir);
  ProgramLifetime lifetime(app, p->window);
  p->form.Form_Load();
  p->window.show();
  if (!QTest::qWaitForWindowExposed(&p->window)) return 3;
  QElapsedTimer timer;
  timer.start();
  if (!WriteAddressFile(argv[2], p->list, SystemCodec(), SystemFileOps()).ok()) return 4;
  std::printf("ready %.3f\n", static_cast<double>(timer.nsecsElapsed()) / 1e6);
  std::fflush(stdout);
  // The word arrives in the event loop, as the Exit item's click does.
  QSocketNotifier word(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&word, &QSocketNotifier::activated, &p->window, [&] {
    word.setEnabled(false);
    char text[16];
    if (::read(STDIN_FILENO, text, sizeof text) <= 0) return;
    timer.start();
    p->window.Unload();
    // How long the window's close took (the stamp, the save, the
    // settings): the rest is the end of the process.
    std::printf("closed %.3f\n", static_cast<double>(timer.nsecsElapsed()) / 1e6);
  });
  const int code = QApplication::exec();
  if (!p->window.unloaded()) return 6;
  p->window.Bind(nullptr);
  if (free) {
    p.reset();
    return code;
  }
  EndProcessAfterClose(code);
}

}  // namespace
}  // namespace ostrel::bench

namespace ostrel::bench {
namespace {

// The peak RSS of this program since it started (VmHWM). Not getrusage:
// its peak is carried over the exec from the process that forked this one,
// which is the bench with its own lists.
double PeakRssMiB() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmHWM:") {
      double kib = 0;
      status >> kib;
      return kib / 1024.0;
    }
  }
  return 0;
}

// The second process of peakMemory: Ostrel over `file`, shown and painted,
// then a click on each header; prints its peak RSS after each and the size
// of the list's texts in UTF-16.
int MemoryChild(int argc, char** argv) {
  QApplication app(argc, argv);
  auto p = std::make_unique<Program>(argv[2]);
  p->form.Form_Load();
  p->window.show();
  if (!QTest::qWaitForWindowExposed(&p->window)) return 3;
  QApplication::processEvents();
  std::uint64_t units = 0;
  for (std::int32_t i = 1; i <= p->list.Count(); ++i) {
    const AddressEntry& e = p->list.Item(i).Entry();
    units += e.Name.size() + e.URL.size() + e.Category.size() + e.Comment.size();
  }
  std::printf("texts_utf16_mib %.3f\n", static_cast<double>(units) * 2.0 / (1024.0 * 1024.0));
  std::printf("peak_shown_mib %.3f\n", PeakRssMiB());
  for (int column : {1, 2, 3, 0}) ClickHeader(*p, column);
  std::printf("peak_clicked_mib %.3f\n", PeakRssMiB());
  std::fflush(stdout);
  EndProcessAfterClose(0);
}

}  // namespace
}  // namespace ostrel::bench

int main(int argc, char** argv) {
  ostrel::bench::g_self = argv[0];
  if (argc == 3 && std::string(argv[1]) == "--memory-child") return ostrel::bench::MemoryChild(argc, argv);
  if (argc == 3 && (std::string(argv[1]) == "--close-child" || std::string(argv[1]) == "--close-child-free"))
    return ostrel::bench::CloseChild(argc, argv, std::string(argv[1]) == "--close-child-free");
  // Everything after "--" is ours: the data directory.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--" && i + 1 < argc) {
      ostrel::bench::g_data_dir = argv[i + 1];
      break;
    }
    args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  QApplication app(n, args.data());
  ostrel::bench::QtBench bench;
  return QTest::qExec(&bench, n, args.data());
}

#include "qt_bench.moc"
