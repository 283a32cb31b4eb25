#include "app/core/services/picture_decoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include <libheif/heif.h>

#include "base/pictures/grey_png_reduction.h"
#include "base/pictures/picture_file.h"
#include "base/pictures/picture_reduction.h"
#include "base/pictures/srgb_picture.h"
#include "app/core/services/app_console.h"
#include "app/core/services/recent_whole_decodes.h"

namespace {

std::atomic<qint64> decodesStarted{0};

void ensureAllocationLimit() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (QImageReader::allocationLimit() < PictureDecoder::kAllocationLimitMiB)
      QImageReader::setAllocationLimit(PictureDecoder::kAllocationLimitMiB);
  });
}

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

// A colour profile that could not be applied leaves the picture's colours as
// stored, which is said once for each distinct profile.
void reportIgnoredProfile(const QString& note, const QString* path) {
  if (!note.isEmpty())
    AppConsole::print(QStringLiteral("PictureDecoder: ") + note + (path ? QStringLiteral(" (") + *path + u')' : QString()));
}

bool tooLarge(QSize size) {
  return size.isValid() && qint64(size.width()) * size.height() > PictureDecoder::kMaxPixels;
}

// --- Memory ------------------------------------------------------------------

QImage refuseCostly(QString* error) {
  setError(error, QStringLiteral("picture too large to decode"));
  return {};
}

// --- HEIF / HEIC through libheif -------------------------------------------

bool looksLikeHeif(const QByteArray& head) {
  if (head.size() < 12) return false;
  return heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size())) ==
         heif_filetype_yes_supported;
}

QByteArray fileHead(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(64);
}

struct HeifDeleter {
  void operator()(heif_context* c) const { heif_context_free(c); }
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
  void operator()(heif_image* i) const { heif_image_release(i); }
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
template <class T>
using HeifPtr = std::unique_ptr<T, HeifDeleter>;

struct HeifPicture {
  HeifPtr<heif_context> context;
  HeifPtr<heif_image_handle> handle;
};

// Opens the primary picture; `bytes` must outlive the result.
std::optional<HeifPicture> openHeif(const QString* path, const QByteArray* bytes, QString* error) {
  HeifPicture p;
  p.context.reset(heif_context_alloc());
  if (!p.context) {
    setError(error, QStringLiteral("out of memory"));
    return std::nullopt;
  }
  heif_error e = path ? heif_context_read_from_file(p.context.get(), QFile::encodeName(*path).constData(), nullptr)
                      : heif_context_read_from_memory_without_copy(p.context.get(), bytes->constData(),
                                                                    size_t(bytes->size()), nullptr);
  heif_image_handle* handle = nullptr;
  if (e.code == heif_error_Ok) e = heif_context_get_primary_image_handle(p.context.get(), &handle);
  if (e.code != heif_error_Ok) {
    setError(error, QStringLiteral("HEIF: ") + QString::fromUtf8(e.message));
    return std::nullopt;
  }
  p.handle.reset(handle);
  return p;
}

std::optional<PictureDecoder::Info> heifInfo(const HeifPicture& p) {
  // The handle's size is the size after the picture's own transforms (rotation, mirror).
  const QSize size(heif_image_handle_get_width(p.handle.get()), heif_image_handle_get_height(p.handle.get()));
  if (size.isEmpty()) return std::nullopt;
  PictureDecoder::Info info{size, size, QByteArrayLiteral("heif")};
  // As measured at the decode's peak, besides the picture made here: the
  // decoder's colour planes, libheif's copy of them and its RGB picture, all
  // let go before any scaling. Transparency is a second picture through the
  // same steps. A phone's 10-bit photo keeps two bytes a sample until libheif
  // reduces it to 8 bits, and its colour planes may be full size (4:4:4):
  // three times as much. An unknown depth is reckoned as the costlier kind.
  const bool alpha = heif_image_handle_has_alpha_channel(p.handle.get());
  const int depth = heif_image_handle_get_luma_bits_per_pixel(p.handle.get());
  const bool eightBit = depth > 0 && depth <= 8;
  info.decodingBytesPerPixel = eightBit ? (alpha ? 8 : 4) : (alpha ? 14 : 12);
  return info;
}

// The colours an nclx description names, as Qt's colour space; invalid for
// sRGB's own (BT.709 primaries with its curve, or nothing said). *unusable
// for a curve Qt cannot apply (PQ, HLG).
QColorSpace nclxSpace(const heif_color_profile_nclx& nclx, bool* unusable) {
  QColorSpace::TransferFunction curve = QColorSpace::TransferFunction::SRgb;
  float gamma = 0;
  switch (nclx.transfer_characteristics) {
    case heif_transfer_characteristic_ITU_R_BT_709_5:
    case heif_transfer_characteristic_unspecified:
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_IEC_61966_2_1:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
      break;
    case heif_transfer_characteristic_linear:
      curve = QColorSpace::TransferFunction::Linear;
      break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
      curve = QColorSpace::TransferFunction::Gamma, gamma = 2.2f;
      break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
      curve = QColorSpace::TransferFunction::Gamma, gamma = 2.8f;
      break;
    default:
      *unusable = true;
      return {};
  }
  switch (nclx.color_primaries) {
    case heif_color_primaries_ITU_R_BT_709_5:
    case heif_color_primaries_unspecified:
      if (curve == QColorSpace::TransferFunction::SRgb) return {};
      return QColorSpace(QColorSpace::Primaries::SRgb, curve, gamma);
    case heif_color_primaries_SMPTE_EG_432_1:
      return QColorSpace(QColorSpace::Primaries::DciP3D65, curve, gamma);
    default: {
      QColorSpace space(QPointF(nclx.color_primary_white_x, nclx.color_primary_white_y),
                        QPointF(nclx.color_primary_red_x, nclx.color_primary_red_y),
                        QPointF(nclx.color_primary_green_x, nclx.color_primary_green_y),
                        QPointF(nclx.color_primary_blue_x, nclx.color_primary_blue_y), curve, gamma);
      if (!space.isValid()) *unusable = true;
      return space;
    }
  }
}

// The HEIF picture's colours turned into sRGB: by its ICC profile, else by
// its nclx description (the file's colr box, else the coded stream's). False
// when what it says could not be applied (said once for each ICC profile).
bool heifIntoSrgb(QImage& picture, heif_image_handle* handle, const heif_image* decoded) {
  if (const size_t size = heif_image_handle_get_raw_color_profile_size(handle); size > 0) {
    QByteArray profile(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code == heif_error_Ok)
      return pictures::intoSrgb(picture, profile);
  }
  heif_color_profile_nclx* nclx = nullptr;
  if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx) {
    nclx = nullptr;
    if (heif_image_get_nclx_color_profile(decoded, &nclx).code != heif_error_Ok) nclx = nullptr;
  }
  if (!nclx) return true;
  bool unusable = false;
  const QColorSpace space = nclxSpace(*nclx, &unusable);
  heif_nclx_color_profile_free(nclx);
  if (space.isValid()) {
    picture.setColorSpace(space);
    pictures::intoSrgb(picture, {});
  }
  return !unusable;
}

QImage decodeHeif(const HeifPicture& p, QString* error) {
  const QSize size(heif_image_handle_get_width(p.handle.get()), heif_image_handle_get_height(p.handle.get()));
  if (size.isEmpty() || tooLarge(size)) {
    setError(error, QStringLiteral("HEIF: picture size out of range"));
    return {};
  }
  HeifPtr<heif_decoding_options> options(heif_decoding_options_alloc());
  if (options) options->convert_hdr_to_8bit = 1;
  decodesStarted.fetch_add(1);
  const bool alpha = heif_image_handle_has_alpha_channel(p.handle.get());
  heif_image* raw = nullptr;
  const heif_error e = heif_decode_image(p.handle.get(), &raw, heif_colorspace_RGB,
                                         alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                         options.get());
  HeifPtr<heif_image> image(raw);
  if (e.code != heif_error_Ok || !image) {
    setError(error, QStringLiteral("HEIF: ") + QString::fromUtf8(e.message));
    return {};
  }
  int stride = 0;
  const uint8_t* data = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (!data || w <= 0 || h <= 0) {
    setError(error, QStringLiteral("HEIF: no pixel data"));
    return {};
  }
  // Pixels of another size than the header says mean a damaged file; scaling
  // them to what the header promised would cost seconds for a distorted picture.
  if (QSize(w, h) != size) {
    setError(error, QStringLiteral("HEIF: picture size differs from its header"));
    return {};
  }
  // Into a format that Qt scales as it is: scaling three-byte pixels first
  // converts the whole picture, and more than once.
  const QImage pixels(data, w, h, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  QImage out = pixels.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (out.isNull()) {
    setError(error, QStringLiteral("HEIF: out of memory"));
    return {};
  }
  if (!heifIntoSrgb(out, p.handle.get(), image.get())) reportIgnoredProfile(pictures::ignoredProfileNote(), nullptr);
  return out;
}

// --- GIF ---------------------------------------------------------------------

// Qt's GIF reader spends seconds on a GIF whose blocks break off before its
// first picture's data or whose LZW code size no encoder writes, before it
// fails. Such a file is refused first. `device` reads the whole file from its
// start: running out of bytes means the file is cut short. It is left at its
// start.
bool damagedGif(QIODevice& device) {
  const QByteArray head = device.peek(13);
  if (!head.startsWith("GIF8")) return false;
  const auto at = [&device](qint64 i) -> int {
    char c = 0;
    return device.seek(i) && device.getChar(&c) ? int(uint8_t(c)) : -1;
  };
  const auto colourTable = [](int flags) { return (flags & 0x80) ? qint64(3) << ((flags & 7) + 1) : 0; };
  const bool damaged = [&] {
    if (head.size() < 13) return true;
    qint64 pos = 13 + colourTable(uint8_t(head[10]));
    for (int kind = at(pos); kind >= 0; kind = at(pos)) {
      if (kind == 0x21) {  // extension: label, then sub-blocks up to an empty one
        pos += 2;
        for (int length = at(pos); length > 0; length = at(pos)) pos += 1 + length;
        ++pos;
      } else if (kind == 0x2C) {  // the first picture
        const int flags = at(pos + 9);
        if (flags < 0) return true;
        pos += 10 + colourTable(flags);
        const int codeSize = at(pos);
        return codeSize < 1 || codeSize > 11;
      } else {
        return true;  // the trailer or anything else before a picture
      }
    }
    return true;
  }();
  device.seek(0);
  return damaged;
}

// --- Qt's readers ------------------------------------------------------------

bool swapsSides(QImageReader& reader) {
  return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

// The picture's own bytes, read apart from the reader: the path's file or a
// buffer over `bytes`.
std::unique_ptr<QIODevice> openRaw(const QString* path, const QByteArray* bytes) {
  if (path) {
    auto file = std::make_unique<QFile>(*path);
    if (!file->open(QIODevice::ReadOnly)) return nullptr;
    return file;
  }
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(*bytes);
  if (!buffer->open(QIODevice::ReadOnly)) return nullptr;
  return buffer;
}

std::optional<PictureDecoder::Info> readerInfo(QImageReader& reader, const QString* path, const QByteArray* bytes) {
  reader.setDecideFormatFromContent(true);
  QSize stored = reader.size();
  if (!stored.isValid()) return std::nullopt;
  QSize upright = stored;
  if (swapsSides(reader)) upright.transpose();
  PictureDecoder::Info info{upright, stored, reader.format()};
  const QImage::Format decoded = reader.imageFormat();
  info.bytesPerPixel = pictures::decodedBytesPerPixel(decoded, info.format);
  info.scalingBytesPerPixel = pictures::scalingCopyBytesPerPixel(decoded);
  if (info.format == "jpeg") {
    if (const std::unique_ptr<QIODevice> raw = openRaw(path, bytes))
      info.fixedBytes = base::jpegCoefficientBytes([&raw](char* into, std::int64_t size) { return raw->read(into, size); });
  }
  // Qt's PNG reader reduces 8-bit pictures it reads into 32-bit pixels row by
  // row, and an 8-bit grey one is read so here; an interlaced one (byte 28
  // of the file) is read whole first.
  if (info.format == "png" && (decoded == QImage::Format_ARGB32 || decoded == QImage::Format_RGB32 ||
                               decoded == QImage::Format_Grayscale8)) {
    if (const std::unique_ptr<QIODevice> raw = openRaw(path, bytes)) {
      const QByteArray head = raw->read(29);
      info.reducedWhileRead = head.size() == 29 && head[28] == '\0';
    }
  }
  // The formats Qt reads whose files tell from their length whether they
  // hold their pixels: stored as they are, or a JPEG's blocks.
  static const QByteArrayList judged{"bmp", "tiff", "pbm", "pgm", "ppm", "jpeg"};
  if (judged.contains(info.format)) {
    if (const std::unique_ptr<QIODevice> raw = openRaw(path, bytes)) info.pixelsMissing = pictures::endsBeforeItsPixels(*raw);
  }
  return info;
}

// How a decode reads its picture's bytes.
struct Source {
  const QString* path = nullptr;      // the file's, read by the reader as it decodes
  const QByteArray* bytes = nullptr;  // or the whole file, in memory
  // The file's bytes this decode holds while it runs: those it read whole,
  // or those a reader that keeps the whole file reads from it.
  qint64 fileBytes = 0;
};

// `reader` reads the picture of `source`.
QImage readerDecode(QImageReader& reader, const Source& source, const PictureDecoder::Options& options,
                    QString* error) {
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  const std::optional<PictureDecoder::Info> info = readerInfo(reader, source.path, source.bytes);
  // Damaged, whatever size it claims.
  if (info && info->pixelsMissing) {
    setError(error, pictures::pixelsMissingError());
    return {};
  }
  if (info && tooLarge(info->storedSize)) {
    setError(error, QStringLiteral("picture too large"));
    return {};
  }
  const bool scaled = options.scaledSize.isValid() && !options.scaledSize.isEmpty();
  const qint64 cost = info ? PictureDecoder::decodeBytes(*info, scaled ? options.scaledSize : QSize()) : 0;
  if (cost > PictureDecoder::kDecodeRoomBytes) return refuseCostly(error);
  // Qt's reader would read it whole, then convert and scale it.
  const bool greyReduced = scaled && info && info->reducedWhileRead && reader.imageFormat() == QImage::Format_Grayscale8 &&
                           !swapsSides(reader) && options.scaledSize.width() <= info->storedSize.width() &&
                           options.scaledSize.height() <= info->storedSize.height();
  const bool ownScaling = scaled && !greyReduced && !pictures::reducesWell(reader.imageFormat());
  if (scaled && !ownScaling && !greyReduced) {
    // The reader scales the stored picture before turning it upright.
    QSize target = options.scaledSize;
    if (swapsSides(reader)) target.transpose();
    reader.setScaledSize(target);
  }
  // Qt's WebP reader reads the whole file into memory before it decodes.
  const qint64 fileBytes = source.bytes || (info && info->format == "webp") ? source.fileBytes : 0;
  const PictureDecoder::RoomHold room(cost + fileBytes);
  QImage image;
  decodesStarted.fetch_add(1);
  if (greyReduced && reader.device() && reader.device()->seek(0) && pictures::isPlainGreyPng(*reader.device())) {
    image = pictures::readGreyPngReduced(*reader.device(), options.scaledSize);
    if (image.isNull()) setError(error, QStringLiteral("PNG: damaged picture"));
    return image;
  }
  QString note;
  image = pictures::readInSrgb(reader, &note);
  reportIgnoredProfile(note, source.path);
  if (image.isNull()) setError(error, reader.errorString());
  if (ownScaling && !image.isNull()) {
    image = pictures::reducedThrough8Bit(std::move(image), options.scaledSize);
    if (image.isNull()) setError(error, QStringLiteral("not enough memory"));
  }
  return image;
}

// A requested size beyond the limit is refused before reading: scaling a thin
// picture up to it costs seconds and gigabytes before failing.
QImage refuseScaledSize(QString* error) {
  setError(error, QStringLiteral("requested size too large"));
  return {};
}

QImage refuseDamagedGif(QString* error) {
  setError(error, QStringLiteral("GIF: damaged picture"));
  return {};
}

QImage scaledTo(QImage image, QSize size) {
  if (image.isNull() || !size.isValid() || size.isEmpty() || image.size() == size) return image;
  return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// `fileBytes`: the file's bytes this decode holds; `path`: the file's, when
// the bytes are of a file.
QImage decodeHeifScaled(const std::optional<HeifPicture>& p, const PictureDecoder::Options& options, QString* error,
                        qint64 fileBytes, const QString* path) {
  if (!p) return {};
  const std::optional<PictureDecoder::Info> info = heifInfo(*p);
  const auto decodeTo = [&](QSize size, QString* why) {
    const qint64 cost = info ? PictureDecoder::decodeBytes(*info, size) : 0;
    if (cost > PictureDecoder::kDecodeRoomBytes) return refuseCostly(why);
    const PictureDecoder::RoomHold room(cost + fileBytes);
    return scaledTo(decodeHeif(*p, why), size);
  };
  // HEIF has no reduced decode: each small picture of a big photo would
  // decode it whole. The pictures asked of one photo in a row (the import's
  // check and size probe, the cell's picture) are made from one decode, kept
  // at a screen's size.
  const QSize requested = options.scaledSize;
  const QSize kept = info ? PictureDecoder::fitWithin(info->size, {RecentWholeDecodes::kKeptSide, RecentWholeDecodes::kKeptSide})
                          : QSize();
  if (path && requested.isValid() && !requested.isEmpty() && kept.isValid() && requested.width() <= kept.width() &&
      requested.height() <= kept.height()) {
    if (const std::optional<RecentWholeDecodes::Key> key = RecentWholeDecodes::keyOf(*path))
      return scaledTo(RecentWholeDecodes::shared(*key, [&](QString* why) { return decodeTo(kept, why); }, error),
                      requested);
  }
  return decodeTo(requested, error);
}

// `picture` laid onto white by its alpha; an opaque picture as it is. Null
// when there is no memory for it.
QImage onWhite(QImage picture) {
  if (picture.isNull() || !picture.hasAlphaChannel()) return picture;
  // In place where the format allows: a big photo is not held twice.
  picture.convertTo(QImage::Format_ARGB32_Premultiplied);
  if (picture.format() != QImage::Format_ARGB32_Premultiplied) return {};
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      // Premultiplied: white shows through by what the alpha leaves.
      const int under = 255 - qAlpha(line[x]);
      if (under > 0) line[x] = qRgb(qRed(line[x]) + under, qGreen(line[x]) + under, qBlue(line[x]) + under);
    }
  }
  picture.reinterpretAsFormat(QImage::Format_RGB32);
  return picture;
}

QImage finished(QImage image, const PictureDecoder::Options& options, QString* error) {
  if (image.isNull() || !options.onWhite) return image;
  QImage paper = onWhite(std::move(image));
  if (paper.isNull()) setError(error, QStringLiteral("not enough memory"));
  return paper;
}

}  // namespace

std::optional<PictureDecoder::Info> PictureDecoder::readInfo(const QString& path) {
  ensureAllocationLimit();
  if (looksLikeHeif(fileHead(path))) {
    auto p = openHeif(&path, nullptr, nullptr);
    return p ? heifInfo(*p) : std::nullopt;
  }
  QImageReader reader(path);
  return readerInfo(reader, &path, nullptr);
}

std::optional<PictureDecoder::Info> PictureDecoder::readInfo(const QByteArray& bytes) {
  ensureAllocationLimit();
  if (looksLikeHeif(bytes.left(64))) {
    auto p = openHeif(nullptr, &bytes, nullptr);
    return p ? heifInfo(*p) : std::nullopt;
  }
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return readerInfo(reader, nullptr, &bytes);
}

namespace {

// `bytes` is the whole file (of `path` when it is not null), `fileBytes` of
// them held for this decode alone.
QImage decodeWhole(const QByteArray& bytes, qint64 fileBytes, const PictureDecoder::Options& options, QString* error,
                   const QString* path) {
  if (tooLarge(options.scaledSize)) return refuseScaledSize(error);
  if (looksLikeHeif(bytes.left(64))) {
    return finished(decodeHeifScaled(openHeif(nullptr, &bytes, error), options, error, fileBytes, path), options,
                    error);
  }
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  if (damagedGif(buffer)) return refuseDamagedGif(error);
  QImageReader reader(&buffer);
  return finished(readerDecode(reader, {.bytes = &bytes, .fileBytes = fileBytes}, options, error), options, error);
}

}  // namespace

QImage PictureDecoder::decode(const QString& path, const Options& options, QString* error) {
  ensureAllocationLimit();
  if (tooLarge(options.scaledSize)) return refuseScaledSize(error);
  // A photo's file is read whole before the decode waits for the room, so
  // that a file that stops answering holds this decode alone, never the
  // room; a larger one is decoded as it is read, within the decode's part.
  const std::unique_ptr<pictures::PictureFile> file = pictures::PictureFile::open(path, error);
  if (!file) return {};
  if (const QByteArray* bytes = file->bytes()) return decodeWhole(*bytes, bytes->size(), options, error, &path);
  QIODevice& device = file->device();
  if (looksLikeHeif(device.peek(64)))
    return finished(decodeHeifScaled(openHeif(&path, nullptr, error), options, error, file->size(), &path), options,
                    error);
  if (damagedGif(device)) return refuseDamagedGif(error);
  QImageReader reader(&device);
  return finished(readerDecode(reader, {.path = &path, .fileBytes = file->size()}, options, error), options, error);
}

QImage PictureDecoder::decode(const QByteArray& bytes, const Options& options, QString* error) {
  ensureAllocationLimit();
  // The caller holds the bytes, not this decode.
  return decodeWhole(bytes, 0, options, error, nullptr);
}

QImage PictureDecoder::decode(const QString& path, const QByteArray& bytes, const Options& options, QString* error) {
  ensureAllocationLimit();
  return decodeWhole(bytes, 0, options, error, &path);
}

qint64 PictureDecoder::decodeCount() { return decodesStarted.load(); }

qint64 PictureDecoder::decodeBytes(const Info& info, QSize scaledSize) {
  const QSize stored = info.storedSize;
  if (stored.isEmpty()) return info.fixedBytes;
  const bool scaled = scaledSize.isValid() && !scaledSize.isEmpty();
  if (scaled && info.reducedWhileRead) {
    const QSize target = info.size != stored ? scaledSize.transposed() : scaledSize;
    // The reduced picture, and three rows of the stored width at four bytes a sample.
    if (target.width() <= stored.width() && target.height() <= stored.height())
      return info.fixedBytes + qint64(target.width()) * target.height() * 4 + qint64(stored.width()) * 24;
  }
  qint64 decoded = qint64(stored.width()) * stored.height();
  if (scaled && info.format == "jpeg") {
    QSize target = scaledSize;
    if (info.size != info.storedSize) target.transpose();
    decoded = base::jpegReducedPixels(stored.width(), stored.height(), target.width(), target.height());
  }
  const qint64 picture = info.fixedBytes + decoded * info.bytesPerPixel;
  const qint64 decoding = picture + decoded * info.decodingBytesPerPixel;
  if (!scaled || scaledSize == info.size) return decoding;
  // Scaling starts once the decoder has let go of what only it needed.
  return std::max(decoding,
                  picture + decoded * info.scalingBytesPerPixel + qint64(scaledSize.width()) * scaledSize.height() * 4);
}

QSize PictureDecoder::fitWithin(QSize size, QSize bound) {
  if (size.isEmpty() || bound.isEmpty()) return size;
  const double s = std::min(double(bound.width()) / size.width(), double(bound.height()) / size.height());
  if (s >= 1.0) return size;
  return QSize(std::max(1, int(std::lround(size.width() * s))), std::max(1, int(std::lround(size.height() * s))));
}
