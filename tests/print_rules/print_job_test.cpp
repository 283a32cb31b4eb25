/*
 * Checks the files behind a print job: whether they are still complete, and which of them cleanup
 * may delete. Real files, folders and symbolic links are made under a QTemporaryDir, which removes
 * them when the test ends. Cleanup is tested twice, first by handing removePrintFiles its working
 * folder, then through PreparedPrintJob::cleanup, which gets the folder from the environment. In
 * both, files outside that folder must survive and the print_bg_ folders must stay. The settings
 * test at the start touches no files.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

#include "app/features/printing/models/background_print_settings.h"
#include "app/core/services/print_file_cleanup.h"
#include "app/features/printing/models/prepared_print_job.h"
#include "tests/core/core_test_util.h"

namespace fs = std::filesystem;

namespace {

// Creates missing parent folders too, so one call sets up a print folder with its page, and hands
// the path back for use inline. The path is returned even when the file could not be opened.
QString touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write("x");
  return path;
}

// Looks at the link itself and not at its target. A check that follows links would report a link
// as missing once its target is gone.
bool exists(const QString& path) { return fs::exists(fs::symlink_status(path.toStdString())); }

}  // namespace

TEST(BackgroundPrintSettings, CopyWithAndMargins) {
  BackgroundPrintSettings s;
  s.gammaCorrectionFactor = 1.3;
  s.marginTopMm = 2;
  const auto withPaper = s.copyWith(Papers::fallbackA4());
  EXPECT_EQ(withPaper.gammaCorrectionFactor, 1.3);  // kept without a new factor
  EXPECT_EQ(withPaper.paper->id, "A4");
  // The two arguments treat emptiness differently: without a factor the old one is kept, but an
  // empty paper clears the paper, as the next line shows.
  EXPECT_EQ(withPaper.copyWith(std::nullopt, 0.8).gammaCorrectionFactor, 0.8);
  EXPECT_FALSE(withPaper.copyWith(std::nullopt).paper);
  EXPECT_EQ(s.marginsMm(), (MarginsMm{{"top", 2}, {"right", 1.5}, {"bottom", 1.5}, {"left", 1.5}}));
}

TEST(PreparedPrintJob, FilesValidChecksFoldersThenPages) {
  QTemporaryDir dir;
  PreparedPrintJob job;
  EXPECT_TRUE(job.isFilesValid());  // nothing to check
  job.tempFiles = {dir.filePath("print_bg_1")};
  // Writing the pages also creates print_bg_1, the folder listed in tempFiles above, so both
  // checks have something to find.
  job.pagePaths = {touch(dir.filePath("print_bg_1/page_0.jpg")), touch(dir.filePath("print_bg_1/page_1.jpg"))};
  EXPECT_TRUE(job.isFilesValid());
  QFile::remove(job.pagePaths[1]);
  EXPECT_FALSE(job.isFilesValid());
  job.pagePaths = {dir.filePath("print_bg_1")};  // a page must be a file
  EXPECT_FALSE(job.isFilesValid());
}

TEST(PrintFileCleanup, DeletesOnlyInsideTheWorkingFolder) {
  QTemporaryDir base;
  const QString root = base.filePath("work");
  const QString outside = base.filePath("outside");
  QDir().mkpath(root);
  const QString page0 = touch(root + "/print_bg_1/page_0.jpg");
  const QString page1 = touch(root + "/print_bg_1/page_1.jpg");
  const QString prerender = touch(root + "/print_bg_1/prerender_0001.jpg");
  const QString tempFolder = touch(root + "/tmp_job/part.jpg");
  const QString looseFile = touch(root + "/grid_config.txt");
  const QString stranger = touch(outside + "/photo.jpg");
  const QString strangerDir = touch(outside + "/keep/inner.jpg");
  // Links inside the working folder that lead out of it.
  fs::create_symlink(stranger.toStdString(), (root + "/link_to_photo.jpg").toStdString());
  fs::create_directory_symlink((outside + "/keep").toStdString(), (root + "/link_to_dir").toStdString());
  // This link sits inside a folder that is deleted whole, so the recursive delete must remove the
  // link without descending into the outside folder.
  fs::create_directory_symlink(outside.toStdString(), (root + "/tmp_job/escape").toStdString());

  const std::vector<fs::path> entries = {
      page0.toStdString(), page1.toStdString(), page0.toStdString(),  // listed twice: once
      prerender.toStdString(), (root + "/tmp_job").toStdString(), looseFile.toStdString(),
      stranger.toStdString(), (outside + "/keep").toStdString(),      // outside: kept
      (root + "/link_to_photo.jpg").toStdString(),                      // the link goes, not its target
      (root + "/link_to_dir").toStdString(), (root + "/link_to_dir/inner.jpg").toStdString(),
      (root + "/print_bg_1/../../outside/photo.jpg").toStdString(),    // climbs out
      root.toStdString(), (root + "/missing.jpg").toStdString(), "",
  };
  // Seven is the two pages, the prerender, tmp_job counted once whatever it holds, the loose file
  // and the two links. The repeated page, the outside paths, the root itself, the missing file and
  // the empty path add nothing.
  EXPECT_EQ(printfiles::removePrintFiles(entries, root.toStdString()), 7);

  for (const QString& gone : {page0, page1, prerender, root + "/tmp_job", looseFile, root + "/link_to_photo.jpg",
                              root + "/link_to_dir"})
    EXPECT_FALSE(exists(gone)) << gone.toStdString();
  EXPECT_TRUE(QFileInfo(root + "/print_bg_1").isDir());  // print folders stay
  EXPECT_TRUE(QFileInfo(root).isDir());
  for (const QString& kept : {stranger, strangerDir}) EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();

  EXPECT_EQ(printfiles::removePrintFiles({page0.toStdString()}, base.filePath("no such root").toStdString()), 0);
}

TEST(PreparedPrintJob, CleanupUsesThePerUserWorkingFolder) {
  QTemporaryDir base;
  const QString root = base.filePath("Stickora_Temp");
  QDir().mkpath(root);
  testutil::ScopedEnv env("STICKORA_WORK_DIR", root.toStdString());
  PreparedPrintJob job;
  job.pagePaths = {touch(root + "/print_bg_5/page_0.jpg")};
  // The second file lies beside the working folder, so being listed in tempFiles is not enough to
  // get it deleted.
  job.tempFiles = {touch(root + "/print_bg_5/frame_baked_p.png"), touch(base.filePath("elsewhere.png"))};
  coretest::await(job.cleanup());
  EXPECT_FALSE(QFileInfo::exists(job.pagePaths[0]));
  EXPECT_FALSE(QFileInfo::exists(job.tempFiles[0]));
  EXPECT_TRUE(QFileInfo::exists(job.tempFiles[1]));
  EXPECT_TRUE(QFileInfo(root + "/print_bg_5").isDir());
}
