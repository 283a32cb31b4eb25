// The import's check of each file: pictures that read whole, files that are no
// picture at all, and JPEG and PNG files cut short.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/features/home/picture_file_check.h"
#include "tests/photos/photo_test_pictures.h"

namespace {

// The first `share` of `from`'s bytes, written to `to`.
bool cutShort(const QString& from, const QString& to, double share) {
  QFile in(from);
  QFile out(to);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = in.readAll();
  return out.write(bytes.left(qsizetype(bytes.size() * share))) > 0;
}

}  // namespace

TEST(PictureFileCheck, TellsWholePicturesFromUnreadableAndCutFiles) {
  QTemporaryDir dir;
  auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
  ASSERT_TRUE(phototest::writeJpeg(path("whole.jpg"), {.width = 640, .height = 480}));
  ASSERT_TRUE(cutShort(path("whole.jpg"), path("cut.jpg"), 0.6));
  ASSERT_TRUE(phototest::writePng(path("whole.png"), 300, 200));
  ASSERT_TRUE(cutShort(path("whole.png"), path("cut.png"), 0.5));
  ASSERT_TRUE(phototest::writeHeic(path("phone.heic"), 64, 48));
  ASSERT_TRUE(phototest::writeText(path("notes.jpg"), "not a picture"));

  struct Case {
    const char* name;
    PictureFileProblem problem;
  };
  for (const Case& c : {Case{"whole.jpg", PictureFileProblem::None}, Case{"whole.png", PictureFileProblem::None},
                        Case{"phone.heic", PictureFileProblem::None}, Case{"cut.jpg", PictureFileProblem::Incomplete},
                        Case{"cut.png", PictureFileProblem::Unreadable},
                        Case{"notes.jpg", PictureFileProblem::Unreadable},
                        Case{"missing.jpg", PictureFileProblem::Unreadable}}) {
    EXPECT_EQ(picture_file_check::check(path(c.name)), c.problem) << c.name;
  }
}
