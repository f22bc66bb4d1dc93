// The Qt frontend with a long list: start-up to the first shown window (beside
// the load of the file alone), a click on a column header (beside the same
// with an empty list), and the close (beside the save alone), with 1,000,000
// entries. Run under the offscreen platform by scripts/bench.sh:
//
//   QT_QPA_PLATFORM=offscreen ostrel_qt_bench [QTest options] -- DATA_DIR
//
// Each result is the median of several runs, handed to QTest as the
// benchmark result (wall time in ms); every single run is printed too.

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QProcess>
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
struct Program {
  explicit Program(const std::filesystem::path& file)
      : services(QStringLiteral("Tamsarin")),
        window(list),
        form({list, window, services, settings, SystemFileOps(), SystemCodec(), file, SystemClock()}) {
    services.SetOwner(&window);
    window.Bind(&form);
  }
  ~Program() { window.Bind(nullptr); }

  AddressList list;
  MemorySettings settings;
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

// Clicks the header of a column (0-based) as the user does, and lets the
// view lay out and paint what the click changed.
void ClickHeader(Program& p, int column) {
  QHeaderView* header = p.window.list_view().header();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QApplication::processEvents();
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
        auto list = std::make_unique<AddressList>();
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
    QTest::addColumn<bool>("free");
    QTest::newRow("1000000 entries, the program's own end") << false;
    QTest::newRow("1000000 entries, freeing everything first (for comparison)") << true;
  }

  // From Exit to the process gone, with 1,000,000 entries: a second process
  // of this program loads the file and shows the window as Ostrel does,
  // saves the list once alone (the floor, timed there), says it is ready,
  // and on the word closes its window and ends as Ostrel's main does. The
  // time runs from the word to the moment the process has ended.
  void processClose() {
    QFETCH(bool, free);
    const auto dir = g_data_dir / "qt-process-close";
    std::filesystem::create_directories(dir);
    const auto file = dir / "Address.adr";
    std::vector<double> ms;
    std::vector<double> save_ms;
    std::vector<double> ratios;
    for (int run = 0; run < 3; ++run) {
      std::filesystem::copy_file(FileFor(1'000'000), file, std::filesystem::copy_options::overwrite_existing);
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
      save_ms.push_back(save);
      ratios.push_back(ms.back() / save);
      qInfo("process close with 1000000 entries: %.1f ms, the save alone %.1f ms", ms.back(), save);
    }
    std::printf("SUMMARY : close from Exit to the process gone with 1000000 entries%s: %.1f ms, %.2fx the save "
                "alone (%.1f ms)\n",
                free ? ", freeing everything first" : "", Median(ms), Median(ratios), Median(save_ms));
    QTest::setBenchmarkResult(Median(ms), QTest::WalltimeMilliseconds);
  }

  void headerClick_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("again");
    QTest::newRow("empty list") << 0 << false;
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
    AddressList floor_list;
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
};

}  // namespace ostrel::bench

namespace ostrel::bench {
namespace {

// The second process of processClose: Ostrel over `file`, which waits for
// the word to close.
int CloseChild(int argc, char** argv, bool free) {
  QApplication app(argc, argv);
  auto p = std::make_unique<Program>(argv[2]);
  p->form.Form_Load();
  p->window.show();
  if (!QTest::qWaitForWindowExposed(&p->window)) return 3;
  QElapsedTimer timer;
  timer.start();
  if (!WriteAddressFile(argv[2], p->list, SystemCodec(), SystemFileOps()).ok()) return 4;
  std::printf("ready %.3f\n", static_cast<double>(timer.nsecsElapsed()) / 1e6);
  std::fflush(stdout);
  char word[16];
  if (std::fgets(word, sizeof word, stdin) == nullptr) return 5;
  if (!p->window.close()) return 6;
  if (free) {
    p.reset();
    return 0;
  }
  EndProcessAfterClose(0);
}

}  // namespace
}  // namespace ostrel::bench

int main(int argc, char** argv) {
  ostrel::bench::g_self = argv[0];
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
