#include "gui/qt/common/qt_settings_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "gui/qt/common/qt_text.hpp"
#include "system/posix/error_text.hpp"

namespace ostrel {

namespace {

// The causes the store finds itself, in Japanese as every cause is.
constexpr std::u16string_view kCannotWriteCause = u"設定ファイルに書き込めませんでした。";
constexpr std::u16string_view kNotSettingsFileCause = u"設定ファイルの形式が正しくありません。";
constexpr std::u16string_view kNotRegularFileCause = u"設定ファイルが通常のファイルではありません。";

SettingsStatus FailedWith(const QString& file, std::u16string_view cause) {
  return {SettingsOutcome::Failed, ToU16(QDir::toNativeSeparators(file)) + u": " + std::u16string(cause)};
}

// Why the file could not be written: QSettings only tells that it failed,
// so ask the file system the same question again and tell its answer as
// the file layer tells causes.
std::u16string WriteFailureCause(const QString& file) {
  std::error_code ec;
  const std::filesystem::path dir = QFileInfo(file).absolutePath().toStdU16String();
  std::filesystem::create_directories(dir, ec);
  if (ec) return ErrorCause(ec.value());
  const QByteArray name = QFile::encodeName(file);
  const bool existed = QFileInfo::exists(file);
  const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return ErrorCause(errno);
  ::close(fd);
  if (!existed) ::unlink(name.constData());
  return std::u16string(kCannotWriteCause);
}

SettingsStatus StatusOf(const QSettings& settings) {
  switch (settings.status()) {
    case QSettings::NoError:
      return {};
    case QSettings::AccessError:
      return FailedWith(settings.fileName(), WriteFailureCause(settings.fileName()));
    case QSettings::FormatError:
      break;
  }
  return FailedWith(settings.fileName(), kNotSettingsFileCause);
}

// A name that exists but is no regular file (a FIFO, a device, a folder):
// opening it could block the program or read what is not settings, so it
// counts as no file at all.
bool NotAFile(const QString& file) {
  const QFileInfo info(file);
  return info.exists() && !info.isFile();
}

SettingsStatus NotAFileStatus(const QString& file) { return FailedWith(file, kNotRegularFileCause); }

}  // namespace

QtSettingsStore::QtSettingsStore() : QtSettingsStore(UserDirectory()) {}

QtSettingsStore::QtSettingsStore(QString directory) : directory_(std::move(directory)) {}

QString QtSettingsStore::UserDirectory() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString QtSettingsStore::FileFor(std::u16string_view app) const {
  return directory_ + QLatin1Char('/') + ToQString(app) + QStringLiteral(".ini");
}

std::u16string QtSettingsStore::Get(std::u16string_view app, std::u16string_view section,
                                    std::u16string_view key, std::u16string_view fallback) {
  if (NotAFile(FileFor(app))) return std::u16string(fallback);
  // A new QSettings reads the file again when it changed on the disk.
  QSettings settings(FileFor(app), QSettings::IniFormat);
  settings.beginGroup(ToQString(section));
  const QVariant value = settings.value(ToQString(key));
  if (!value.isValid()) return std::u16string(fallback);
  // A hand-written value with commas reads as a list; give it back whole.
  if (value.metaType().id() == QMetaType::QStringList)
    return ToU16(value.toStringList().join(QLatin1Char(',')));
  return ToU16(value.toString());
}

SettingsStatus QtSettingsStore::Save(std::u16string_view app, std::u16string_view section,
                                     std::u16string_view key, std::u16string_view text) {
  const QString file = FileFor(app);
  if (NotAFile(file)) return NotAFileStatus(file);
  QSettings settings(file, QSettings::IniFormat);
  settings.beginGroup(ToQString(section));
  settings.setValue(ToQString(key), ToQString(text));
  settings.endGroup();
  settings.sync();
  // A line that could not be parsed before the write leaves a format error
  // behind that says nothing of the write: the file as written now decides.
  if (settings.status() == QSettings::FormatError) {
    QSettings written(file, QSettings::IniFormat);
    written.beginGroup(ToQString(section));
    if (written.status() == QSettings::NoError && written.value(ToQString(key)).toString() == ToQString(text))
      return {};
  }
  return StatusOf(settings);
}

SettingsStatus QtSettingsStore::DeleteSection(std::u16string_view app, std::u16string_view section) {
  const QString file = FileFor(app);
  if (NotAFile(file)) return {SettingsOutcome::Missing, {}};
  SettingsStatus status;
  bool now_empty = false;
  {
    QSettings settings(file, QSettings::IniFormat);
    const QString group = ToQString(section);
    if (!settings.childGroups().contains(group)) return {SettingsOutcome::Missing, {}};
    settings.remove(group);
    settings.sync();
    status = StatusOf(settings);
    now_empty = settings.allKeys().isEmpty();
  }
  // Leave no empty file behind once the last section is gone.
  if (status.ok() && now_empty) QFile::remove(file);
  return status;
}

}  // namespace ostrel
