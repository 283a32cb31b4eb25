#include "host/media_channels.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QDateTime>
#include <QThread>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <mutex>
#include <string>

#include <exiv2/exiv2.hpp>

#include "base/picture_cost.h"
#include "base/pictures/picture_file.h"
#include "base/pictures/picture_reduction.h"
#include "base/pictures/picture_room.h"
#include "base/pictures/srgb_picture.h"
#include "base/worker_priority.h"
#include "host/upright_picture.h"

namespace host {
namespace {

// Requested thumbnail sides beyond this are pointless (pictures are never enlarged).
constexpr double kMaxThumbnailSide = 1 << 20;

void prepareExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Damaged metadata is ordinary input here; its warnings are not diagnostics.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
  });
}

QString pathArgument(const engine::Value& arguments) {
  const engine::Value* path = arguments.find("path");
  if (!path) return {};
  const auto text = path->asString();
  return text ? QString::fromStdString(*text) : QString();
}

int sideArgument(const engine::Value& arguments, const char* key) {
  const engine::Value* v = arguments.find(key);
  return v ? v->asInt32().value_or(0) : 0;
}

double scaleArgument(const engine::Value& arguments) {
  const engine::Value* v = arguments.find("scale");
  double s = 1.0;
  if (v) {
    if (const auto* d = v->getIf<double>()) s = *d;
    else if (const auto* i = v->getIf<int32_t>()) s = *i;
  }
  return s > 0 && std::isfinite(s) ? s : 1.0;
}

int requestedSide(int side, double scale) {
  return std::max(1, int(std::lround(std::min(side * scale, kMaxThumbnailSide))));
}

// The application's decoder refuses pictures beyond this many pixels.
constexpr qint64 kMaxThumbnailSourcePixels = qint64(1) << 28;

bool swapsSides(QImageReader& reader) {
  return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

QSize fitWithin(QSize size, QSize bound) {
  const double s = std::min(double(bound.width()) / size.width(), double(bound.height()) / size.height());
  if (s >= 1.0) return size;
  return QSize(std::max(1, int(std::lround(size.width() * s))), std::max(1, int(std::lround(size.height() * s))));
}

engine::Bytes pngBytes(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // 8 bits per channel with alpha, whatever the picture's own format.
  if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) return {};
  return engine::Bytes(png.begin(), png.end());
}

// The EXIF facts getQuickMeta reads: the orientation when stored as an
// unsigned 16-bit number, and the date text of DateTimeOriginal, else DateTime,
// when stored as text.
struct ExifFacts {
  std::optional<long> orientation;
  std::optional<std::string> date;
};

ExifFacts readExifFacts(const QString& path) {
  prepareExiv2();
  ExifFacts facts;
  try {
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    if (!image.get()) return facts;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (orientation != exif.end() && orientation->typeId() == Exiv2::unsignedShort && orientation->count() > 0)
      facts.orientation = orientation->toLong(0);
    for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Image.DateTime"}) {
      auto it = exif.findKey(Exiv2::ExifKey(key));
      if (it != exif.end() && it->typeId() == Exiv2::asciiString) {
        facts.date = it->toString();
        break;
      }
    }
  } catch (...) {
    // Unreadable metadata: the size alone is answered.
  }
  return facts;
}

// Reads a decimal number the way the C library's atoi does, within `field`:
// leading blanks and a sign accepted, stopping at the first other byte.
std::optional<int> fieldNumber(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i]))) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  const size_t digits = i;
  int value = 0;
  while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i]))) value = value * 10 + (field[i++] - '0');
  if (i == digits) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

std::optional<int64_t> exifDateTimeMillis(std::string_view text) {
  if (text.size() < 19) return std::nullopt;
  const auto year = fieldNumber(text.substr(0, 4));
  const auto month = fieldNumber(text.substr(5, 2));
  const auto day = fieldNumber(text.substr(8, 2));
  const auto hour = fieldNumber(text.substr(11, 2));
  const auto minute = fieldNumber(text.substr(14, 2));
  const auto second = fieldNumber(text.substr(17, 2));
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // The range a system calendar time can hold.
  if (*year < 1601 || *year > 30827) return std::nullopt;
  const QDate date(*year, *month, *day);
  const QTime time(*hour, *minute, *second);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  // Capture times are local time everywhere in the system.
  const QDateTime when(date, time, Qt::LocalTime);
  if (!when.isValid()) return std::nullopt;
  const qint64 ms = when.toMSecsSinceEpoch();
  if (ms <= 0) return std::nullopt;
  return ms;
}

engine::Value thumbnailReply(const engine::Value& arguments) {
  if (!arguments.is<engine::ValueMap>()) return {};
  const QString path = pathArgument(arguments);
  const int width = sideArgument(arguments, "width");
  const int height = sideArgument(arguments, "height");
  if (path.isEmpty() || width <= 0 || height <= 0) return {};
  const double scale = scaleArgument(arguments);
  const QSize box(requestedSide(width, scale), requestedSide(height, scale));

  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  // A few bytes may claim gigapixels, and a reduced JPEG decode still keeps
  // every coefficient of a progressive one: such a picture gets no thumbnail.
  if (stored.isValid() && qint64(stored.width()) * stored.height() > kMaxThumbnailSourcePixels) return {};
  QSize reduceTo;     // upright: reduced here rather than by the reader
  QSize readerScale;  // stored: reduced by the reader
  qint64 cost = 0;
  if (stored.isValid() && !stored.isEmpty()) {
    QSize upright = stored;
    const bool swap = swapsSides(reader);
    if (swap) upright.transpose();
    QSize target = fitWithin(upright, box);
    const bool scaled = target != upright;
    if (scaled && !pictures::reducesWell(reader.imageFormat())) reduceTo = target;
    if (swap) target.transpose();
    // The application's decoder refuses what passes its budget; so does this.
    cost = decodeBytes(path, reader.format(), reader.imageFormat(), stored, scaled ? target : QSize());
    if (cost > base::kPictureDecodeBudgetBytes) return {};
    // The reader scales the stored picture (reduced JPEG decoding) before turning it upright.
    if (scaled && !reduceTo.isValid()) readerScale = target;
  }
  // A photo's file is read whole before the decode waits for the room, so
  // that a file that stops answering holds this thumbnail alone, never the
  // room; a larger one is decoded as it is read.
  const std::unique_ptr<pictures::PictureFile> file = pictures::PictureFile::open(path, nullptr);
  // A file that ends before its pixels would come out black or grey where they are missing.
  if (!file || pictures::endsBeforeItsPixels(file->device())) return {};
  QImageReader decoding(&file->device(), reader.format());
  decoding.setAutoTransform(true);
  if (readerScale.isValid()) decoding.setScaledSize(readerScale);
  QImage image;
  {
    // Within the room the application's decodes share: together they stay in it.
    const pictures::RoomHold room(cost + file->heldBytes(reader.format()));
    QString note;
    image = pictures::readInSrgb(decoding, &note);
    if (!note.isEmpty()) std::cerr << "Thumbnail: " << note.toStdString() << " (" << path.toStdString() << ")\n";
    if (image.isNull()) return {};
    if (reduceTo.isValid()) image = pictures::reducedThrough8Bit(std::move(image), reduceTo);
  }
  if (image.isNull()) return {};
  if (!stored.isValid()) image = image.scaled(fitWithin(image.size(), box), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  engine::Bytes png = pngBytes(image);
  if (png.empty()) return {};
  return png;
}

engine::Value quickMetaReply(const engine::Value& arguments) {
  if (!arguments.is<engine::ValueMap>()) return {};
  const QString path = pathArgument(arguments);
  if (path.isEmpty()) return {};

  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  QSize size = reader.size();
  const QByteArray format = reader.format();
  if (!size.isValid()) {
    // A format whose header does not tell the size: only decoding does.
    if (format.isEmpty()) return {};
    const QImage image = reader.read();
    if (image.isNull()) return {};
    size = image.size();
  }
  if (size.isEmpty()) return {};

  engine::ValueMap reply;
  int width = size.width();
  int height = size.height();
  std::optional<int64_t> captured;
  // The formats whose EXIF the application's decoder applies when it turns a
  // picture upright.
  if (format == "jpeg" || format == "tiff") {
    const ExifFacts facts = readExifFacts(path);
    if (facts.orientation && *facts.orientation >= 5 && *facts.orientation <= 8) std::swap(width, height);
    if (facts.date) captured = exifDateTimeMillis(*facts.date);
  }
  reply["width"] = int32_t(width);
  reply["height"] = int32_t(height);
  if (captured) reply["capturedAtMillis"] = int64_t(*captured);
  return reply;
}

MediaChannels::MediaChannels(engine::MethodChannel& thumbnailChannel, engine::MethodChannel& mediaInfoChannel)
    : thumbnailChannel_(thumbnailChannel), mediaInfoChannel_(mediaInfoChannel) {
  workers_.setObjectName(QStringLiteral("media_channel_workers"));
  workers_.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
  serve(thumbnailChannel_, "getThumbnail", &thumbnailReply);
  serve(mediaInfoChannel_, "getQuickMeta", &quickMetaReply);
}

void MediaChannels::serve(engine::MethodChannel& channel, const char* method, Reply reply) {
  channel.setMethodCallHandler(
      [this, method, reply](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        if (call.method != method) {
          result->notImplemented();
          return;
        }
        answerOnWorker(std::move(result), call.arguments, reply);
      });
}

MediaChannels::~MediaChannels() {
  thumbnailChannel_.setMethodCallHandler({});
  mediaInfoChannel_.setMethodCallHandler({});
  workers_.waitForDone();
}

void MediaChannels::answerOnWorker(std::unique_ptr<engine::MethodResult> result, engine::Value arguments,
                                   Reply reply) {
  // The answer is sent from the worker; the messenger brings it to the UI thread.
  std::shared_ptr<engine::MethodResult> pending(std::move(result));
  workers_.start([pending, arguments = std::move(arguments), reply] {
    base::lowerThisThreadPriority();  // thumbnails give way to the window
    engine::Value value;
    try {
      value = reply(arguments);
    } catch (...) {
      // Neither method ever answers with an error: a failure is a null answer.
      value = {};
    }
    pending->success(value);
  });
}

}  // namespace host
