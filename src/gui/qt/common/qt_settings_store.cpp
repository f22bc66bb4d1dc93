#include "gui/qt/common/qt_settings_store.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <filesystem>
#include <system_error>
#include <utility>

#include "gui/qt/common/qt_text.hpp"

namespace ostrel {

namespace {

// Why the file could not be written, in the system's words: QSettings only
// tells that it failed, so ask the file system the same question again.
std::u16string WriteFailureCause(const QString& file) {
  std::error_code ec;
  const std::filesystem::path dir = QFileInfo(file).absolutePath().toStdU16String();
  std::filesystem::create_directories(dir, ec);
  QString reason;
  if (ec) {
    reason = QString::fromStdString(ec.message());
  } else {
    QFile probe(file);
    const bool existed = probe.exists();
    if (!probe.open(QIODevice::ReadWrite)) {
      reason = probe.errorString();
    } else {
      probe.close();
      if (!existed) probe.remove();
      reason = QStringLiteral("設定ファイルに書き込めませんでした。");
    }
  }
  return ToU16(QDir::toNativeSeparators(file) + QStringLiteral(": ") + reason);
}

SettingsStatus StatusOf(const QSettings& settings) {
  switch (settings.status()) {
    case QSettings::NoError:
      return {};
    case QSettings::AccessError:
      return {SettingsOutcome::Failed, WriteFailureCause(settings.fileName())};
    case QSettings::FormatError:
      break;
  }
  return {SettingsOutcome::Failed,
          ToU16(QDir::toNativeSeparators(settings.fileName()) + QStringLiteral(": not a settings file"))};
}

// A name that exists but is no regular file (a FIFO, a device, a folder):
// opening it could block the program or read what is not settings, so it
// counts as no file at all.
bool NotAFile(const QString& file) {
  const QFileInfo info(file);
  return info.exists() && !info.isFile();
}

SettingsStatus NotAFileStatus(const QString& file) {
  return {SettingsOutcome::Failed, ToU16(QDir::toNativeSeparators(file) +
                                         QStringLiteral(": 設定ファイルが通常のファイルではありません。"))};
}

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
