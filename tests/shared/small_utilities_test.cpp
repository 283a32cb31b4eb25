/*
 * Checks two small helpers: the text that gives a size in whole centimetres, and the launch of an
 * outside program on a folder. The launch tests pass their own opener path, so no desktop file
 * manager starts: one is a shell script that writes down what it was given, the other does not
 * exist.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/shared/folder_opener.h"
#include "app/shared/size_formatters.h"
#include "tests/support/test_util.h"

TEST(SizeFormatters, WholeCentimetresRoundedDown) {
  struct Case {
    int w, h;
    // Millimetres go in and the remainder is cut: 297 gives 29, not 30, and 9 gives 0.
    const char* text;
  } cases[] = {{210, 297, "21×29"}, {102, 152, "10×15"}, {99, 9, "9×0"}, {0, 1000, "0×100"}};
  for (const auto& c : cases)
    EXPECT_EQ(SizeFormatters::formatSizeCmRounded(c.w, c.h), QString::fromUtf8(c.text)) << c.w << "x" << c.h;
}

TEST(FolderOpener, StartsTheOpenerWithTheAbsolutePathAsItsOnlyArgument) {
  QTemporaryDir dir;
  // A stand-in opener that records its arguments, one per line.
  const QString log = dir.filePath("args.txt");
  const QString opener = dir.filePath("opener.sh");
  {
    QFile f(opener);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written under another name and then renamed, so the wait below, which looks only for the
    // log's existence, cannot find it half written.
    f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\nmv '%1.part' '%1'\n")
                .arg(log)
                .toUtf8());
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // Unquoted in a shell, this name would split at its spaces and run touch.
  const QString folder = dir.filePath("-print 1; $(touch x)");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());
  const auto result = FolderOpener::open(QStringLiteral("-print 1; $(touch x)"), opener);  // relative
  QDir::setCurrent(before);
  ASSERT_TRUE(result.isSuccess()) << result.error()->message.toStdString();
  ASSERT_TRUE(testutil::waitUntil([&] { return QFile::exists(log); }));
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), folder + "\n");  // one argument, absolute, nothing run
  EXPECT_FALSE(QFile::exists(dir.filePath("x")));
}

TEST(FolderOpener, AMissingOpenerIsAFailure) {
  const auto result = FolderOpener::open(QDir::tempPath(), QStringLiteral("/nonexistent/opener"));
  ASSERT_TRUE(result.isFailure());
  EXPECT_TRUE(result.error()->message.startsWith("Failed to open folder")) << result.error()->message.toStdString();
  EXPECT_EQ(result.error()->kind, AppError::Kind::Generic);
}
