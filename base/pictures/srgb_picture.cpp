#include "base/pictures/srgb_picture.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QIODevice>
#include <QTransform>
#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "base/pictures/cmyk_jpeg.h"
#include "base/pictures/embedded_icc_profile.h"
#include "base/pictures/icc_to_srgb.h"

namespace pictures {

namespace {

// The profile the reader's file carries, read beside the reader: its device
// is left where it was.
base::EmbeddedIccProfile embeddedProfile(QIODevice* device) {
  if (!device || !device->isOpen() || device->isSequential()) return {};
  const qint64 at = device->pos();
  const base::EmbeddedIccProfile embedded = base::embeddedIccProfile(
      [device](std::int64_t offset, char* into, std::int64_t size) -> std::int64_t {
        return device->seek(offset) ? std::max<qint64>(device->read(into, size), 0) : 0;
      },
      device->size());
  device->seek(at);
  return embedded;
}

QByteArray asBytes(const std::vector<std::uint8_t>& profile) {
  return QByteArray(reinterpret_cast<const char*>(profile.data()), qsizetype(profile.size()));
}

// The reader's turns, as Qt applies them: mirrored and flipped, then a
// quarter turn clockwise.
QImage turned(QImage image, QImageIOHandler::Transformations how) {
  if (how & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
    image = image.mirrored(how & QImageIOHandler::TransformationMirror, how & QImageIOHandler::TransformationFlip);
  if (how & QImageIOHandler::TransformationRotate90) image = image.transformed(QTransform().rotate(90));
  return image;
}

// A CMYK JPEG with a profile, decoded here; null for any other picture or
// when its profile cannot be applied (Qt's reader takes it then).
QImage cmykJpeg(QImageReader& reader, const base::EmbeddedIccProfile& embedded) {
  if (embedded.jpegComponents != 4 || embedded.profile.empty()) return {};
  QIODevice* device = reader.device();
  const qint64 at = device->pos();
  const QByteArray bytes = device->seek(0) ? device->readAll() : QByteArray();
  device->seek(at);
  QImage image = decodeCmykJpeg(bytes, asBytes(embedded.profile), embedded.adobeJpeg, reader.scaledSize());
  if (image.isNull() || !reader.autoTransform()) return image;
  return turned(std::move(image), reader.transformation());
}

// The way into sRGB from each colour space met lately, made once: Qt reads a
// file's profile with every picture, but the tables its conversion works
// through are built per colour space, and cost more than converting a
// thumbnail. A few profiles are all a shop's photos carry.
class ToSrgb {
 public:
  QColorTransform from(const QColorSpace& space) {
    const QByteArray key = space.iccProfile();
    std::lock_guard lock(mutex_);
    for (const auto& [profile, transform] : made_)
      if (profile == key) return transform;
    made_.emplace_back(key, space.transformationToColorSpace(QColorSpace::SRgb));
    if (made_.size() > kKept) made_.pop_front();
    return made_.back().second;
  }

 private:
  static constexpr std::size_t kKept = 16;
  std::mutex mutex_;
  std::deque<std::pair<QByteArray, QColorTransform>> made_;
};

ToSrgb& toSrgb() {
  static ToSrgb* const made = new ToSrgb;
  return *made;
}

}  // namespace

QString ignoredProfileNote() { return QStringLiteral("colour profile ignored: it cannot be read or applied"); }

QImage readInSrgb(QImageReader& reader, QString* note) {
  std::optional<base::EmbeddedIccProfile> embedded;
  if (reader.format() == "jpeg") {
    embedded = embeddedProfile(reader.device());
    if (QImage image = cmykJpeg(reader, *embedded); !image.isNull()) {
      image.setColorSpace(QColorSpace::SRgb);
      return image;
    }
  }
  QImage image = reader.read();
  if (image.isNull()) return image;
  // Qt read the profile: no need to look for it again.
  if (image.colorSpace().isValid()) {
    intoSrgb(image, {});
    return image;
  }
  if (!embedded) embedded = embeddedProfile(reader.device());
  if (!intoSrgb(image, asBytes(embedded->profile)) && note) *note = ignoredProfileNote();
  return image;
}

bool intoSrgb(QImage& image, const QByteArray& iccProfile) {
  if (image.isNull()) return true;
  if (!image.colorSpace().isValid() && !iccProfile.isEmpty()) {
    const QColorSpace own = QColorSpace::fromIccProfile(iccProfile);
    if (own.isValid()) image.setColorSpace(own);
  }
  if (image.colorSpace().isValid()) {
    if (image.colorSpace() != QColorSpace::SRgb) {
      image.applyColorTransform(toSrgb().from(image.colorSpace()));
      image.setColorSpace(QColorSpace::SRgb);
    }
    return true;
  }
  if (iccProfile.isEmpty()) return true;
  // A profile Qt cannot apply: LittleCMS on 32-bit pixels. Grey pictures keep
  // their greys.
  if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16) return true;
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "32-bit pixels are taken as B, G, R, A bytes");
  const QImage::Format was = image.format();
  const QImage::Format straight = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  QImage pixels = image.convertedTo(straight);
  const std::span profile(reinterpret_cast<const std::uint8_t*>(iccProfile.constData()), std::size_t(iccProfile.size()));
  const base::IccOutcome outcome = base::iccToSrgb(profile, base::IccLayout::Bgra, base::IccLayout::Bgra, pixels.bits(),
                                                   pixels.width(), pixels.height(), pixels.bytesPerLine());
  if (outcome == base::IccOutcome::Converted) {
    // Back in the format the picture came in, which its users expect.
    image = was == straight ? std::move(pixels) : pixels.convertedTo(was);
    image.setColorSpace(QColorSpace::SRgb);
  }
  return outcome != base::IccOutcome::Unusable;
}

}  // namespace pictures
