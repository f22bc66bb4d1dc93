/*
 * Turns a drop's Qt data into a payload, first collecting local file paths, then the raw bytes of
 * formats that may hold a link. The two passes are independent, so one drop can fill both.
 */
#include "gui/qt/drop_translation.hpp"

#include <QFile>
#include <QUrl>
#include <string_view>

#include "import/link_drop.hpp"

namespace ostrel {
namespace {

bool MayHoldALink(const QString& format) {
  const QByteArray name = format.toLatin1();
  const std::string_view view(name.constData(), static_cast<std::size_t>(name.size()));
  return view == drop_format::kMozUrl || view == drop_format::kUriList || view == drop_format::kNetscapeUrl ||
         view.starts_with(drop_format::kPlainText);
}

}  // namespace

DropPayload DropPayloadFromMime(const QMimeData& mime) {
  DropPayload drop;
  if (mime.hasUrls()) {
    for (const QUrl& url : mime.urls()) {
      // The file name's bytes as the file system holds them.
      if (url.isLocalFile()) drop.files.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
  }
  for (const QString& format : mime.formats()) {
    // Tested before data(), which is what makes Qt fetch the bytes.
    if (!MayHoldALink(format)) continue;
    const QByteArray bytes = mime.data(format);
    drop.formats.push_back(
        {format.toStdString(), std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))});
  }
  return drop;
}

}  // namespace ostrel
