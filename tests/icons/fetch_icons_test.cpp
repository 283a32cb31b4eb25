// The icon fetch: a tarball with the wrong checksum is refused, an installed
// set is left alone without asking npm, and a listed name the package lacks
// fails the run. npm is a stand-in script first on PATH, so nothing here
// reaches the network; the real tarball is the one the build kept.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/test_util.h"

namespace {

const QString kTarball = QStringLiteral("material-design-icons-svg-0.14.15.tgz");

// A failed assertion here leaves only this function; the calling test goes on, already marked as
// failed.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
  file.close();
  if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// A missing file reads as empty, which lets npmCalls() give 0 when npm was never run.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct FetchRun {
  int exitCode = -1;
  QString errors;
};

class FetchIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The stand-in npm notes each call and, for "pack", leaves the file
    // $FAKE_TARBALL (when set) where npm would.
    writeFile(path("bin/npm"),
              "#!/bin/sh\n"
              "echo \"$@\" >>\"$FAKE_NPM_CALLS\"\n"
              "[ -n \"$FAKE_TARBALL\" ] || { echo 'npm: offline' >&2; exit 1; }\n"
              "cp \"$FAKE_TARBALL\" material-design-icons-svg-0.14.15.tgz\n",
              true);
  }

  QString path(const QString& relative) const { return dir_.filePath(relative); }

  FetchRun fetch(const QString& list, const QString& tarball = {}) {
    writeFile(path("icons.txt"), list.toUtf8());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only npm is replaced: the rest of PATH stays so that bash and the script's other tools are
    // found.
    env.insert("PATH", path("bin") + ":" + env.value("PATH"));
    env.insert("FAKE_NPM_CALLS", path("npm-calls"));
    env.insert("FAKE_TARBALL", tarball);
    process.setProcessEnvironment(env);
    process.start("bash", {QString::fromStdString((testutil::sourceDir() / "scripts/fetch_icons.sh").string()),
                           path("build"), path("icons.txt")});
    // The exit code and the collected error text are complete only once the process has finished.
    EXPECT_TRUE(process.waitForFinished(testutil::kRealWorkMs));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
  }

  int npmCalls() const { return readFile(path("npm-calls")).count('\n'); }

  // The real tarball, as the build kept it after checking its checksum.
  static QString realTarball() {
    return QString::fromStdString((testutil::binDir().parent_path() / "icon-set").string()) + "/" + kTarball;
  }

  QTemporaryDir dir_;
};

TEST_F(FetchIcons, ATarballWithAnotherChecksumIsRefusedAndNothingInstalled) {
  writeFile(path("forged/package/LICENSE"), "no licence");
  writeFile(path("forged/package/filled/print.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  // -C makes the entries start with package/, the layout of an npm tarball, so the forged file
  // differs from a real one in content and not in shape.
  ASSERT_EQ(QProcess::execute("tar", {"-czf", path("forged.tgz"), "-C", path("forged"), "package"}), 0);

  const FetchRun run = fetch("print filled\n", path("forged.tgz"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.errors.contains("has SHA-256")) << run.errors.toStdString();
  // Asked once: a wrong checksum does not lead to a second download.
  EXPECT_EQ(npmCalls(), 1);
  EXPECT_FALSE(QFile::exists(path("build/icon-set/filled/print.svg")));
  EXPECT_FALSE(QFile::exists(path("build/icon-set/") + kTarball));
  // The partial file must go too, so that nothing of the refused download stays behind for a later
  // run.
  EXPECT_FALSE(QFile::exists(path("build/icon-set/") + kTarball + ".part"));
}

TEST_F(FetchIcons, AnInstalledSetIsLeftAloneWithoutNpm) {
  writeFile(path("build/icon-set/LICENSE"), "licence");
  // The contents are deliberately no SVG: if the script installed the icon again, the text read
  // back at the end would differ.
  writeFile(path("build/icon-set/filled/print.svg"), "installed");
  writeFile(path("build/icon-set/outlined/filter_alt.svg"), "installed too");

  // The comment and the blank line in the list must be skipped, not taken for icons. No tarball is
  // given, so any call to npm would fail the run.
  const FetchRun run = fetch("# a comment\nprint filled\n\nfilter_alt outlined\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  EXPECT_EQ(npmCalls(), 0);
  EXPECT_EQ(readFile(path("build/icon-set/filled/print.svg")), "installed");
}

TEST_F(FetchIcons, ALongerListIsInstalledFromTheKeptTarballAndAnUnknownNameFails) {
  // Needs a finished build, since the tarball comes from the build's own icon-set folder.
  ASSERT_TRUE(QFile::exists(realTarball())) << "build the icons first";
  QDir().mkpath(path("build/icon-set"));
  // Works on a copy in the test's build folder, so the build's own set is not changed.
  ASSERT_TRUE(QFile::copy(realTarball(), path("build/icon-set/") + kTarball));

  FetchRun run = fetch("print filled\nfilter_alt outlined\n");
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  EXPECT_EQ(npmCalls(), 0);
  EXPECT_TRUE(readFile(path("build/icon-set/outlined/filter_alt.svg")).startsWith("<svg"));
  EXPECT_TRUE(readFile(path("build/icon-set/LICENSE")).contains("Apache License"));

  // A name the package lacks, a style that doesn't exist, and no style at all; the last two share
  // one message.
  const struct {
    const char* list;
    const char* error;
  } bad[] = {
      {"print filled\nno_such_icon filled\n", "has no filled/no_such_icon.svg"},
      {"print glossy\n", "\"print\" has no style"},
      {"print\n", "\"print\" has no style"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.list);
    // The kept tarball is still in place from the run above, so these failures come from the list
    // and not from a download.
    run = fetch(c.list);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(c.error)) << run.errors.toStdString();
    EXPECT_EQ(run.errors.count('\n'), 1) << "one clear line";
  }
}

TEST_F(FetchIcons, AFailedDownloadIsOneLineNamingThePackage) {
  const FetchRun run = fetch("print filled\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.errors.startsWith("fetch_icons: npm pack @material-design-icons/svg@0.14.15 failed (npm: offline)"))
      << run.errors.toStdString();
  // A second line would mean npm's raw output also got through.
  EXPECT_EQ(run.errors.count('\n'), 1);
}

}  // namespace
