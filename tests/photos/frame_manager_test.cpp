// Frame files per kind and the frame colour adjustments.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <vector>

#include "app/core/services/frame_manager.h"
#include "tests/photos/photo_test_pictures.h"
#include "tests/photos/photo_test_support.h"
#include "tests/support/test_util.h"
#include "tests/support/timed_file_hold.h"
#include "tests/support/window_thread_stats.h"

TEST(FrameManager, ColourAdjustmentsAreClampedAndCounted) {
  FrameManager frames;
  QList<int> versions;
  QObject::connect(&frames, &FrameManager::frameEffectsVersionChanged, [&](int v) { versions.append(v); });

  frames.setAllFramesBrightness(1.7);
  frames.setAllFramesTemperature(-3);
  frames.setAllFramesSaturation(0.25);
  frames.setAllFramesSaturation(0.25);  // unchanged, still counted
  for (FrameType t : kFramedFrameTypes) {
    EXPECT_EQ(frames.getFrameBrightness(t), 1.0);
    EXPECT_EQ(frames.getFrameTemperature(t), -1.0);
    EXPECT_EQ(frames.getFrameSaturation(t), 0.25);
  }
  EXPECT_EQ(frames.getFrameBrightness(FrameType::None), 0.0);
  EXPECT_EQ(frames.getFrameSaturation(FrameType::None), 0.0);
  EXPECT_EQ(frames.frameEffectsVersion(), 4);

  frames.resetAllFrameEffects();
  EXPECT_EQ(frames.getFrameBrightness(FrameType::Strips), 0.0);
  EXPECT_EQ(frames.getFrameTemperature(FrameType::Portrait), 0.0);
  EXPECT_EQ(versions, (QList<int>{1, 2, 3, 4, 5}));

  frames.setAllFramesBrightness(std::nan(""));
  EXPECT_EQ(frames.getFrameBrightness(FrameType::Portrait), 0.0);
}

TEST(FrameManager, FrameFiles) {
  phototest::PhotoEnv env;
  FrameManager frames;
  const QString gold = env.file("gold.png");
  const QString silver = env.file("silver.jpg");
  const QString fake = env.file("fake.png");
  ASSERT_TRUE(phototest::writePng(gold, 60, 40, true));
  ASSERT_TRUE(phototest::writeJpeg(silver, {}));
  ASSERT_TRUE(phototest::writeText(fake, "this is text, not a picture"));

  EXPECT_TRUE(coretest::await(frames.setFrameFileForType(FrameType::Strips, gold)).isSuccess());
  EXPECT_TRUE(coretest::await(frames.setFrameFileForType(FrameType::Portrait, silver)).isSuccess());
  EXPECT_EQ(frames.getFrameTypesWithFiles(), (QList<FrameType>{FrameType::Portrait, FrameType::Strips}));
  EXPECT_EQ(frames.getFrameFileForType(FrameType::Strips), gold);
  EXPECT_FALSE(frames.hasFrameFileForType(FrameType::None));
  EXPECT_EQ(frames.frameEffectsVersion(), 0);

  ASSERT_TRUE(coretest::await(frames.setFrameFileForType(FrameType::Polaroid, gold)).isSuccess());
  const auto notPicture = coretest::await(frames.setFrameFileForType(FrameType::Polaroid, fake));
  ASSERT_TRUE(notPicture.isFailure());
  EXPECT_EQ(notPicture.error()->kind, AppError::Kind::Image);
  EXPECT_EQ(notPicture.error()->message, QString::fromUtf8("לא ניתן לקרוא את תמונת המסגרת: \u2068fake.png\u2069"));
  // A JPEG cut short would print with its lower part grey.
  const QString wide = env.file("wide.jpg"), cut = env.file("cut.jpg");
  ASSERT_TRUE(phototest::writeJpeg(wide, {.width = 640, .height = 480}));
  QFile whole(wide);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  ASSERT_TRUE(phototest::writeText(cut, whole.read(whole.size() * 6 / 10)));
  EXPECT_TRUE(coretest::await(frames.setFrameFileForType(FrameType::Landscape, wide)).isSuccess());
  const auto cutShort = coretest::await(frames.setFrameFileForType(FrameType::Polaroid, cut));
  ASSERT_TRUE(cutShort.isFailure());
  EXPECT_EQ(cutShort.error()->message, QString::fromUtf8("לא ניתן לקרוא את תמונת המסגרת: \u2068cut.jpg\u2069"));
  const auto missing = coretest::await(frames.setFrameFileForType(FrameType::Polaroid, env.file("none.png")));
  ASSERT_TRUE(missing.isFailure());
  EXPECT_EQ(missing.error()->kind, AppError::Kind::FileSystem);
  EXPECT_EQ(missing.error()->message, "Frame file does not exist: " + env.file("none.png"));
  EXPECT_EQ(frames.getFrameFileForType(FrameType::Polaroid), gold);  // the old file stays

  frames.removeFrameFileForType(FrameType::Polaroid);
  EXPECT_FALSE(frames.hasFrameFileForType(FrameType::Polaroid));
  EXPECT_FALSE(frames.getMatchingFrame(ImageOrientation::Portrait).has_value());
  EXPECT_FALSE(frames.getMatchingFrame(ImageOrientation::Landscape).has_value());
}

// A frame file may lie on a share that stopped answering: it is asked on a
// worker, never on the window's thread, and a pipe is never opened.
TEST(FrameManager, TheWindowsThreadNeverAsksAFrameFile) {
  phototest::PhotoEnv env;
  ASSERT_TRUE(QDir().mkpath(env.file("watched")));
  const QString gold = env.file("watched/gold.png");
  const QString pipe = env.file("watched/pipe.png");
  ASSERT_TRUE(phototest::writePng(gold, 60, 40, true));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  FrameManager frames;
  testutil::WindowThreadStats stats(QFile::encodeName(env.file("watched")).toStdString());

  EXPECT_TRUE(coretest::await(frames.setFrameFileForType(FrameType::Portrait, gold)).isSuccess());
  for (const QString& notFile : {env.file("watched/none.png"), pipe}) {
    const auto set = coretest::await(frames.setFrameFileForType(FrameType::Landscape, notFile));
    ASSERT_TRUE(set.isFailure());
    EXPECT_EQ(set.error()->message, "Frame file does not exist: " + notFile);
  }
  EXPECT_EQ(coretest::await(frames.checkFramePicture(pipe)), FrameManager::PictureProblem::Unreadable);
  stats.stop();
  EXPECT_EQ(stats.count(), 0);
}

namespace {

// Sets the modification time of `path` to `when` (seconds, nanoseconds).
bool setModified(const QString& path, timespec when) {
  const timespec times[2] = {{0, UTIME_OMIT}, when};
  return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

timespec modifiedOf(const QString& path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_mtim;
}

}  // namespace

// One frame file shared by kinds, set again and checked again, is read whole
// once per content: a change of its size, its times or the file under its
// name (its inode) reads it again, once, even when the size and the
// modification time were kept. One that cannot be read is read at each check
// (its share may answer again).
TEST(FrameManager, AFrameFileIsReadWholeOncePerContent) {
  using Problem = FrameManager::PictureProblem;
  phototest::PhotoEnv env;
  FrameManager frames;
  const QString square = env.file("square.png");
  ASSERT_TRUE(phototest::writePng(square, 80, 80, true));
  const auto setAndCheck = [&](FrameType type) {
    (void)coretest::await(frames.setFrameFileForType(type, square));
    return coretest::await(frames.checkFramePicture(square));
  };
  EXPECT_EQ(setAndCheck(FrameType::Portrait), Problem::None);
  EXPECT_EQ(setAndCheck(FrameType::Landscape), Problem::None);
  EXPECT_EQ(setAndCheck(FrameType::Portrait), Problem::None);
  int checked = 0;
  QObject::connect(&frames, &FrameManager::framePictureChecked, [&] { ++checked; });
  frames.checkAsShown(square);
  frames.checkAsShown(square);
  ASSERT_TRUE(testutil::waitUntil([&] { return checked == 1; }, testutil::kRealWorkMs));
  EXPECT_EQ(frames.picturesRead(), 1);

  struct Case {
    const char* name;
    std::function<void()> change;
    Problem problem;
    int reads;  // by the three asks after the change
  };
  const std::vector<Case> cases{
      {"written anew", [&] { ASSERT_TRUE(phototest::writePng(square, 90, 90, true)); }, Problem::None, 1},
      {"the same bytes in another file, its times kept",
       [&] {
         const QString copy = env.file("copy.png");
         ASSERT_TRUE(QFile::copy(square, copy));
         ASSERT_TRUE(setModified(copy, modifiedOf(square)));
         ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(square).constData()), 0);
       },
       Problem::None, 1},
      {"spoiled in place, its size and modification time kept",
       [&] {
         const timespec modified = modifiedOf(square);
         QFile file(square);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         const qint64 size = file.size();
         file.write(QByteArray(size, 'x'));
         file.close();
         ASSERT_TRUE(setModified(square, modified));
       },
       Problem::Unreadable, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = frames.picturesRead();
    c.change();
    EXPECT_EQ(coretest::await(frames.checkFramePicture(square)), c.problem);
    EXPECT_EQ(setAndCheck(FrameType::Landscape), c.problem);
    EXPECT_EQ(frames.picturesRead(), before + c.reads);
  }
}

// The screen's check of a frame on a share that stopped answering holds no
// check someone waits for: Print's check of the other frame answers while the
// screen's still waits.
TEST(FrameManager, APrintsCheckNeverWaitsBehindTheScreens) {
  phototest::PhotoEnv env;
  FrameManager frames;
  const QString shared = env.file("held_share_frame.png");
  const QString local = env.file("local_frame.png");
  ASSERT_TRUE(phototest::writePng(shared, 80, 80, true));
  ASSERT_TRUE(phototest::writePng(local, 80, 80, true));
  ASSERT_TRUE(coretest::await(frames.setFrameFileForType(FrameType::Portrait, shared)).isSuccess());
  ASSERT_TRUE(coretest::await(frames.setFrameFileForType(FrameType::Landscape, local)).isSuccess());
  QStringList checked;
  QObject::connect(&frames, &FrameManager::framePictureChecked, [&](const QString& path) { checked << path; });

  testutil::TimedFileHold share("held_share_frame");
  frames.checkAsShown(shared);
  ASSERT_TRUE(testutil::waitUntil([&] { return share.waiting() > 0; }, testutil::kRealWorkMs));
  EXPECT_EQ(coretest::await(frames.checkFramePicture(local)), FrameManager::PictureProblem::None);
  EXPECT_EQ(checked, QStringList{local});
  EXPECT_GT(share.waiting(), 0);
  share.release();
  EXPECT_FALSE(share.expired());
}

namespace {

// Reads the whole file; empty when it cannot.
QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// A check that finds a frame drawable leaves a copy of it in the private
// working folder, one per content, and that copy is what a print draws: a
// frame rewritten gets a copy of its new bytes; one no longer a picture, or
// gone, has none.
TEST(FrameManager, AChecksCopyOfADrawableFrameIsWhatAPrintDraws) {
  phototest::PhotoEnv env;
  testutil::ScopedEnv work{"STICKORA_WORK_DIR", env.file("work").toStdString()};
  FrameManager frames;
  const QString square = env.file("square.png");
  const QString twin = env.file("twin.png");
  ASSERT_TRUE(phototest::writePng(square, 80, 80, true));
  ASSERT_TRUE(QFile::copy(square, twin));
  ASSERT_TRUE(coretest::await(frames.setFrameFileForType(FrameType::Portrait, square)).isSuccess());
  const std::optional<QString> copy = frames.drawableCopyForType(FrameType::Portrait);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->startsWith(env.file("work") + QLatin1Char('/'))) << copy->toStdString();
  EXPECT_EQ(bytesOf(*copy), bytesOf(square));
  EXPECT_EQ(coretest::await(frames.checkFramePicture(twin)), FrameManager::PictureProblem::None);
  EXPECT_EQ(frames.drawableCopy(twin), copy);  // the same content, the same copy

  struct Case {
    const char* name;
    std::function<void()> change;
    bool drawable;
  };
  const std::vector<Case> cases{
      {"written anew", [&] { ASSERT_TRUE(phototest::writePng(square, 90, 70, true)); }, true},
      {"no longer a picture", [&] { ASSERT_TRUE(phototest::writeText(square, "not a picture")); }, false},
      {"gone", [&] { ASSERT_TRUE(QFile::remove(square)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    (void)coretest::await(frames.checkFramePicture(square));
    const std::optional<QString> now = frames.drawableCopy(square);
    ASSERT_EQ(now.has_value(), c.drawable);
    if (now) {
      EXPECT_NE(now, copy);
      EXPECT_EQ(bytesOf(*now), bytesOf(square));
    }
  }
}

namespace {

std::atomic<int> gHeldFrameOpens{0};

void countHeldFrameOpen(const char* path, int) {
  if (std::strstr(path, "held_share_frame")) ++gHeldFrameOpens;
}

}  // namespace

// A frame file that does not answer has no copy to print from, and the check
// that gave up on it reads nothing of it once the share answers again: only
// the next check opens it.
TEST(FrameManager, AFrameThatGaveNoAnswerIsNotReadWhenItAnswersLate) {
  phototest::PhotoEnv env;
  testutil::ScopedEnv work{"STICKORA_WORK_DIR", env.file("work").toStdString()};
  FrameManager frames(nullptr, std::chrono::seconds(2));
  const QString shared = env.file("held_share_frame.png");
  ASSERT_TRUE(phototest::writePng(shared, 80, 80, true));
  gHeldFrameOpens = 0;
  testutil::setFileOpenHook(&countHeldFrameOpen);
  {
    testutil::TimedFileHold share("held_share_frame");
    EXPECT_EQ(coretest::await(frames.checkFramePicture(shared)), FrameManager::PictureProblem::Unreadable);
    EXPECT_FALSE(frames.drawableCopy(shared));
    share.release();
    EXPECT_FALSE(share.expired());
  }
  // The file is asked again once the work given up on it has ended.
  EXPECT_TRUE(testutil::waitUntil(
      [&] { return coretest::await(frames.checkFramePicture(shared)) == FrameManager::PictureProblem::None; },
      testutil::kRealWorkMs));
  testutil::setFileOpenHook(nullptr);
  EXPECT_EQ(gHeldFrameOpens, 1);
  EXPECT_TRUE(frames.drawableCopy(shared));
}
