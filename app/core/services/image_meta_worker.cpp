/*
 * Turns one request map into one reply map: the upright picture size, an optional JPEG thumbnail
 * and a capture time. The job reads the file time first, then the picture's header, then decodes,
 * and looks for an EXIF date last; a step that fails before the EXIF part ends the job with a 0 x
 * 0 reply that still carries the file time if it is known. A file small enough to be held in
 * memory is read once and its bytes serve every step, while a larger one is reopened by path. The
 * EXIF date goes through a text stage, so finding it and parsing it are separate functions.
 */
#include "app/core/services/image_meta_worker.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include <exiv2/exiv2.hpp>

#include "app/core/services/channel_variant.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/services/picture_encoder.h"
#include "base/pictures/picture_file.h"

namespace {

// Jobs run on several threads at once, and Exiv2's XMP parser must be initialised before
// concurrent use, so call_once makes the later callers wait until the first has finished.
void prepareExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Damaged metadata is expected input here; its warnings are not diagnostics.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
  });
}

std::optional<qint64> fileTimeMillis(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return std::nullopt;
  const QDateTime t = info.lastModified();
  if (!t.isValid()) return std::nullopt;
  return t.toMSecsSinceEpoch();
}

// Accepts a real bool and nothing else: the number 1 or the text "true" gives the fallback.
bool flag(const QVariantMap& m, const char* key, bool fallback) {
  const QVariant v = m.value(QString::fromLatin1(key));
  return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
}

int integer(const QVariantMap& m, const char* key, int fallback) {
  const QVariant v = m.value(QString::fromLatin1(key));
  if (!isIntegerVariant(v)) return fallback;
  // Out-of-range values are pinned rather than wrapped: 3000000000 becomes 2147483647.
  return int(std::clamp<qint64>(v.toLongLong(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QVariantMap reply(int width, int height, QVariant thumb, std::optional<qint64> captured) {
  return QVariantMap{{QStringLiteral("width"), width},
                     {QStringLiteral("height"), height},
                     {QStringLiteral("thumbBytes"), thumb},
                     {QStringLiteral("capturedAtMillis"), captured ? QVariant(*captured) : QVariant()}};
}

// Milliseconds since the epoch, rounded towards minus infinity (QDateTime
// keeps whole milliseconds already).
qint64 millis(const QDateTime& t) { return t.toMSecsSinceEpoch(); }

std::optional<QDateTime> parseIso8601(const QString& text) {
  static const QRegularExpression iso(QStringLiteral(
      R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?\s?(?:([zZ])|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
  const auto m = iso.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  int ms = 0;
  // Pads or cuts the fraction to three digits: "5" becomes "500" and so 500 ms, "05" becomes "050"
  // and so 50 ms, "123456" becomes 123 ms.
  if (!m.captured(7).isEmpty()) ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
  // Groups that did not match are empty and convert to 0, so a date without a time means midnight.
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  if (!m.captured(8).isEmpty()) return QDateTime(date, time, QTimeZone::utc());
  if (!m.captured(9).isEmpty()) {
    const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
    // The sign covers hours and minutes together: "-05:30" gives -(5 * 3600 + 30 * 60) = -19800
    // seconds.
    const int offset = sign * (m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60);
    return QDateTime(date, time, QTimeZone(offset));
  }
  return QDateTime(date, time, Qt::LocalTime);
}

}  // namespace

QVariantMap emptyImageMetaReply(std::optional<qint64> capturedAtMillis) {
  return reply(0, 0, QVariant(), capturedAtMillis);
}

std::optional<QDateTime> parseCaptureDateText(const QString& text) {
  static const QRegularExpression exif(QStringLiteral(R"(^(\d{4}):(\d{2}):(\d{2}) (\d{2}):(\d{2}):(\d{2})(?:\.\d+)?$)"));
  const auto m = exif.match(text.trimmed());
  if (m.hasMatch()) {
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // A text in the EXIF layout with impossible numbers, such as "0000:00:00 00:00:00", ends here
    // without a date and is not tried as ISO 8601. The worker then falls back to the file time.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::LocalTime);
  }
  return parseIso8601(text);
}

namespace {

// The capture time's text in the EXIF of the picture that `open` opens.
template <typename Open>
std::optional<QString> exifCaptureText(Open open) {
  // `open` is called inside the try block, so a failure to open the picture counts as having no
  // date, just like damaged metadata.
  prepareExiv2();
  try {
    auto image = open();
    if (!image.get()) return std::nullopt;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    // The order is the preference: the time the photo was taken comes before the general DateTime,
    // which editing software may have changed.
    for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Image.DateTime", "Exif.Photo.DateTimeDigitized"}) {
      auto it = exif.findKey(Exiv2::ExifKey(key));
      if (it == exif.end()) continue;
      const QString text = QString::fromStdString(it->toString());
      if (!text.isEmpty()) return text;
      return std::nullopt;
    }
  } catch (...) {
    // Unreadable EXIF gives no date.
  }
  return std::nullopt;
}

}  // namespace

std::optional<QString> readExifCaptureText(const QByteArray& bytes) {
  // Capturing by reference is enough: exifCaptureText calls the lambda and drops the image before
  // it returns, and the text it gives back is a copy.
  return exifCaptureText([&bytes] {
    return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()));
  });
}

QVariantMap imageMetaWorkerFromPath(const QVariantMap& request) {
  const QString path = request.value(QStringLiteral("path")).toString();
  // Declared outside the try block so that the handler below can still put it into the reply.
  std::optional<qint64> fileTime;
  try {
    const bool thumb = flag(request, "thumb", true);
    const int longEdge = integer(request, "longEdge", 1024);
    const int quality = std::clamp(integer(request, "quality", 85), 1, 100);
    const bool skipExif = flag(request, "skipExif", false);

    // Folders and missing paths stop here, before anything is opened, and their reply has no time
    // either.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return emptyImageMetaReply();
    fileTime = fileTimeMillis(path);

    // A photo's file is read once, whole; a larger one is read by each step
    // as it goes, never held whole beside the decodes' room.
    const std::unique_ptr<pictures::PictureFile> file = pictures::PictureFile::open(path, nullptr);
    if (!file) return emptyImageMetaReply(fileTime);
    // Null for a file too large to be held in memory; the steps below then read it by its path.
    const QByteArray* bytes = file->bytes();
    const auto decode = [&](const PictureDecoder::Options& options) {
      return bytes ? PictureDecoder::decode(path, *bytes, options) : PictureDecoder::decode(path, options);
    };
    const auto info = bytes ? PictureDecoder::readInfo(*bytes) : PictureDecoder::readInfo(path);
    if (!info || info->size.isEmpty()) return emptyImageMetaReply(fileTime);
    const int width = info->size.width();
    const int height = info->size.height();

    QVariant thumbBytes;
    if (thumb) {
      // Shrinks the longer side to longEdge and never enlarges: 4000 x 3000 with 1024 gives 0.256
      // and so 1024 x 768, while 800 x 600 keeps its size.
      double s = 1.0;
      if (height > width) {
        if (longEdge < height) s = double(longEdge) / height;
      } else if (longEdge < width) {
        s = double(longEdge) / width;
      }
      // The lower bound keeps very thin pictures from vanishing: 5000 x 2 scales by 0.2048, its
      // height rounds to 0 and is raised to 1. A longEdge of zero or less ends as 1 x 1.
      const QSize size(std::clamp(int(std::lround(width * s)), 1, width),
                       std::clamp(int(std::lround(height * s)), 1, height));
      // JPEG keeps no alpha: clear parts go onto white, not their hidden colours.
      const QImage small = decode({.scaledSize = size, .onWhite = true});
      // Without a thumbnail the size is dropped too, so a reply with a real size means that the
      // picture could be decoded.
      if (small.isNull()) return emptyImageMetaReply(fileTime);
      const QByteArray jpeg = PictureEncoder::encode(small, "jpeg", quality);
      if (jpeg.isEmpty()) return emptyImageMetaReply(fileTime);
      thumbBytes = jpeg;
    } else {
      // Proves the picture decodes; a reduced decode is enough for that and
      // keeps big photos cheap.
      const QImage probe = decode({.scaledSize = PictureDecoder::fitWithin(info->size, {256, 256})});
      if (probe.isNull()) return emptyImageMetaReply(fileTime);
    }

    std::optional<qint64> captured;
    if (!skipExif) {
      const std::string name = QFile::encodeName(path).toStdString();
      if (auto text = bytes ? readExifCaptureText(*bytes)
                            : exifCaptureText([&name] { return Exiv2::ImageFactory::open(name); })) {
        if (auto when = parseCaptureDateText(*text)) captured = millis(*when);
      }
    }
    // Reached with no value when skipExif is set, when there is no EXIF text or when it cannot be
    // parsed.
    if (!captured) captured = fileTime;
    return reply(width, height, thumbBytes, captured);
  } catch (...) {
    // An exception may come before the file time was read, in which case it is looked up now.
    return emptyImageMetaReply(fileTime ? fileTime : fileTimeMillis(path));
  }
}
