// Frame files per kind and the frame colour adjustments.
#include <gtest/gtest.h>

#include <QDir>
#include <sys/stat.h>

#include "app/core/services/frame_manager.h"
#include "tests/photos/photo_test_pictures.h"
#include "tests/photos/photo_test_support.h"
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
