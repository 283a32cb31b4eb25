// libFuzzer target: the application's picture path takes any bytes without
// harm. Each input goes through what an import does with a new file (size,
// thumbnail or probe decode, EXIF capture date through Exiv2, the check that
// the file reads whole) and through the reduced decode a framed cell asks for.
// The import's check runs on every input, also on those claiming gigapixels:
// its memory must stay bounded (the test runs with -rss_limit_mb=1024).
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/core/services/image_meta_worker.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/services/picture_file_check.h"

namespace {

// Larger pictures are only measured (see below).
constexpr qint64 kMaxDecodedPixels = qint64(1) << 24;

// Removed when the fuzzer exits.
QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

// The cell decodes to a width (or height) in steps of 128, the other side
// following the picture's aspect.
void decodeForCell(const QString& path, int step, bool wider) {
  const auto info = PictureDecoder::readInfo(path);
  if (!info || info->size.isEmpty()) return;
  const int side = 128 * (1 + step % 4);
  const double w = info->size.width();
  const double h = info->size.height();
  const QSize scaled = wider ? QSize(side, std::max(1, int(std::lround(side * h / w))))
                             : QSize(std::max(1, int(std::lround(side * w / h))), side);
  // A thin picture asked for at a cell's height may be enlarged to near the
  // decoder's limit: slow by design, as above.
  if (qint64(scaled.width()) * scaled.height() > kMaxDecodedPixels) return;
  const QImage picture = PictureDecoder::decode(path, {.scaledSize = scaled});
  if (!picture.isNull() && picture.size() != scaled) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Qt's readers warn about every damaged picture; that is expected here.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // No window is shown: the fuzzer runs without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return folder().isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString path = folder().filePath(QStringLiteral("photo"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) std::abort();
  }
  const uint8_t choice = size > 0 ? data[size - 1] : 0;

  const PictureFileProblem problem = picture_file_check::check(path);

  // A header may claim up to the decoder's limit of pixels, which a decoder
  // fills for seconds even from a few bytes: by design, and no use to the
  // fuzzer. Such pictures are only measured and their EXIF read.
  if (const auto info = PictureDecoder::readInfo(bytes);
      info && qint64(info->storedSize.width()) * info->storedSize.height() > kMaxDecodedPixels) {
    readExifCaptureText(bytes);
    return 0;
  }
  // Within the pixel limit nothing is refused as too large.
  if (problem == PictureFileProblem::TooLarge) std::abort();

  // The import asks for the size and a 256-pixel probe, or a thumbnail.
  const bool thumb = choice & 1;
  const QVariantMap reply = imageMetaWorkerFromPath({{QStringLiteral("path"), path},
                                                     {QStringLiteral("thumb"), thumb},
                                                     {QStringLiteral("longEdge"), 256},
                                                     {QStringLiteral("quality"), 60},
                                                     {QStringLiteral("skipExif"), false}});
  const int width = reply.value(QStringLiteral("width")).toInt();
  const int height = reply.value(QStringLiteral("height")).toInt();
  if (width < 0 || height < 0 || qint64(width) * height > PictureDecoder::kMaxPixels) std::abort();
  if (thumb && width > 0 && reply.value(QStringLiteral("thumbBytes")).toByteArray().isEmpty()) std::abort();

  decodeForCell(path, choice >> 1, choice & 0x10);
  // The decoder reads bytes in memory the same way as a file.
  const auto fromFile = PictureDecoder::readInfo(path);
  const auto fromBytes = PictureDecoder::readInfo(bytes);
  if (fromFile.has_value() != fromBytes.has_value() || (fromFile && fromFile->size != fromBytes->size)) std::abort();
  return 0;
}
