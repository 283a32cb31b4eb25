// The face detection service with the real model on real faces, and the photo
// list counting faces through it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/features/face_detection/on_device_face_detection_service.h"
#include "tests/core/core_test_util.h"
#include "tests/face_detector/face_test_pictures.h"

namespace {

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Handed to the service as its factory, so the model is loaded by the service's start, not by the
// test.
std::unique_ptr<FaceDetectorBackend> realDetector() { return makeBlazeFaceBackend(facetest::modelPath()); }

cv::Rect2d astronautFace() {
  return {facetest::kAstronautFace[0], facetest::kAstronautFace[1], facetest::kAstronautFace[2],
          facetest::kAstronautFace[3]};
}

struct Group {
  QImage picture;
  std::vector<cv::Rect2d> faces;  // where each pasted face is
};

// Five copies of the astronaut's head on a 2000 x 750 canvas, each face between
// 0.56 % and 1.1 % of it: analysed at 1280 x 480, all five count.
Group makeGroup() {
  const QImage astronaut(qpath(facetest::astronautPath()));
  // The cut spans x 140 to 310 and y 30 to 220, so the face box (172 to 280, 72 to 180) lies
  // wholly inside each copy.
  const QRect head(140, 30, 170, 190);
  Group g{QImage(2000, 750, QImage::Format_RGB888), {}};
  QPainter painter(&g.picture);
  QLinearGradient sky(0, 0, 0, 750);
  sky.setColorAt(0, QColor(130, 110, 90));
  sky.setColorAt(1, QColor(180, 170, 160));
  painter.fillRect(g.picture.rect(), sky);
  const double scales[5] = {1.0, 0.85, 1.2, 0.9, 1.1};
  const int xs[5] = {100, 480, 860, 1280, 1650}, ys[5] = {100, 300, 60, 400, 200};
  for (int i = 0; i < 5; ++i) {
    const QSize size(int(std::lround(head.width() * scales[i])), int(std::lround(head.height() * scales[i])));
    painter.drawImage(xs[i], ys[i], astronaut.copy(head).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // The factors come from the rounded size, not from scales[i]: 0.85 of 170 is 144.5, drawn as
    // 145, so kx is 145 / 170. The expected box thus follows the pixels really drawn.
    const double kx = double(size.width()) / head.width(), ky = double(size.height()) / head.height();
    // The face starts 32 right of and 42 below the head's corner; the first copy, at (100, 100)
    // and scale 1, has its face at (132, 142), 108 x 108.
    g.faces.emplace_back(xs[i] + (facetest::kAstronautFace[0] - head.x()) * kx,
                         ys[i] + (facetest::kAstronautFace[1] - head.y()) * ky, facetest::kAstronautFace[2] * kx,
                         facetest::kAstronautFace[3] * ky);
  }
  return g;
}

std::vector<uint8_t> jpegBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 92);
  return {bytes.begin(), bytes.end()};
}

// Carries over the boxes alone, which is what the overlap helpers compare; landmarks and score
// keep their defaults.
std::vector<face::Face> boxes(const FaceDetectionResult& r) {
  std::vector<face::Face> out;
  for (const DetectedFace& d : r.detectedFaces) {
    face::Face f;
    f.left = d.boundingBox.left, f.top = d.boundingBox.top;
    f.width = d.boundingBox.width, f.height = d.boundingBox.height;
    out.push_back(f);
  }
  return out;
}

int lookingCount(const FaceDetectionResult& r) {
  return int(std::count_if(r.detectedFaces.begin(), r.detectedFaces.end(),
                           [](const DetectedFace& f) { return f.isLookingAtCamera; }));
}

}  // namespace

TEST(FaceServiceModel, CountsTheFacesOfRealPictures) {
  coretest::CleanState clean;
  QTemporaryDir dir;
  const Group group = makeGroup();
  const std::filesystem::path groupFile = dir.filePath("group.jpg").toStdString();
  const std::filesystem::path turnedFile = dir.filePath("group_turned.jpg").toStdString();
  facetest::writeFile(groupFile, jpegBytes(group.picture));
  // Stored a quarter turn back, with EXIF orientation 6 to show it upright.
  const QImage stored = group.picture.transformed(QTransform().rotate(-90));
  // The stored picture is 750 x 2000; orientation 6 turns it a quarter clockwise, back to 2000 x
  // 750. Both files therefore show the same scene and are checked against the same group.faces.
  facetest::writeFile(turnedFile, facetest::withExifOrientation(jpegBytes(stored), 6));

  OnDeviceFaceDetectionService service(realDetector);
  const QStringList ids{"astronaut", "group", "turned", "coffee"};
  const QStringList paths{qpath(facetest::astronautPath()), qpath(groupFile), qpath(turnedFile),
                          qpath(facetest::coffeePath())};
  const auto r = coretest::await(service.detectFacesInImages(ids, paths));
  ASSERT_TRUE(r.isSuccess());
  const QList<FaceDetectionResult>& results = r.value();
  ASSERT_EQ(results.size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(results[i].imageId, ids[i]);
    EXPECT_FALSE(results[i].failed) << i;
  }

  const FaceDetectionResult& astronaut = results[0];
  EXPECT_EQ(astronaut.facesCount, 1);
  ASSERT_EQ(astronaut.detectedFaces.size(), 1);
  EXPECT_TRUE(astronaut.detectedFaces[0].isLookingAtCamera);
  // A fixed value, not the model's score: the scripted tests give a score of 0.9 and expect 0.95
  // too.
  EXPECT_DOUBLE_EQ(astronaut.confidence, 0.95);
  // The reference box was judged by eye, so the overlap limit is loose.
  EXPECT_GE(facetest::iou(facetest::boxOf(boxes(astronaut)[0]), astronautFace()), 0.6);

  // Analysed at 1280 x 480, reported in the pixels of the 2000 x 750 file.
  for (const FaceDetectionResult* g : {&results[1], &results[2]}) {
    EXPECT_EQ(g->facesCount, 5) << g->imageId.toStdString();
    // facesCount and the looking faces must agree, while matchesOneToOne only asks that each
    // pasted face has its own box; further boxes in the list would not fail it.
    EXPECT_EQ(lookingCount(*g), 5) << g->imageId.toStdString();
    EXPECT_TRUE(facetest::matchesOneToOne(group.faces, boxes(*g), 0.5))
        << g->imageId.toStdString() << ": " << g->detectedFaces.size() << " faces";
  }

  // No face gives 0 with failed still false, as checked above, so it differs from a picture that
  // could not be read.
  EXPECT_EQ(results[3].facesCount, 0);
  EXPECT_TRUE(results[3].detectedFaces.isEmpty());
  EXPECT_DOUBLE_EQ(results[3].confidence, 0);

  const QVariantMap stats = service.getStatistics();
  EXPECT_EQ(stats.value("detectorType"), face::BlazeFaceDetector::kName);
  EXPECT_EQ(stats.value("initialized"), true);
}

TEST(FaceServiceModel, PhotoListSetsCopiesFromTheRealService) {
  coretest::CleanState clean;
  // The list below is given no detection service; this registration is what links the two.
  ServiceLocator::registerSingleton<FaceDetectionService>(std::make_unique<OnDeviceFaceDetectionService>(realDetector));
  FrameManager frames;
  ImageManager images(frames, nullptr, 2);
  ImageItem photo;
  photo.path = qpath(facetest::astronautPath());
  photo.name = QStringLiteral("astronaut.png");
  photo.dimensions = QSizeF(512, 512);
  // Starts at 3 so that the 1 found by the detector cannot be mistaken for an untouched value.
  photo.duplicateCount = 3;
  const ImageItem added = images.restoreImageCopy(photo, 3);

  const auto r = coretest::await(images.detectFacesInImage(added.id));
  ASSERT_TRUE(r.isSuccess()) << r.error()->message.toStdString();
  EXPECT_EQ(r.value().detectedFacesCount, 1);
  EXPECT_EQ(r.value().duplicateCount, 1);
  EXPECT_TRUE(r.value().isAutoDetected);
  // The entry is read back from the list: the count must be stored there, not only returned.
  EXPECT_EQ(images.getImageById(added.id)->duplicateCount, 1);
}
