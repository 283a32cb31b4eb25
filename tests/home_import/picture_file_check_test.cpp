// The import's check of each file: pictures that read whole, files that are no
// picture at all, JPEG and PNG files cut short, and pictures too large to decode.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/core/services/picture_file_check.h"
#include "base/pictures/picture_file.h"
#include "tests/photos/photo_test_pictures.h"
#include "tests/support/flat_pictures.h"
#include "tests/support/hostile_pictures.h"

namespace {

// The first `share` of `from`'s bytes, written to `to`.
bool cutShort(const QString& from, const QString& to, double share) {
  QFile in(from);
  QFile out(to);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = in.readAll();
  return out.write(bytes.left(qsizetype(bytes.size() * share))) > 0;
}

struct Checked {
  PictureFileProblem problem;
  long peakGrowthKiB;  // how far the check raised the peak resident memory
};

// The check run in a child process, which measures its peak memory. The
// child's address space is capped, so a runaway decode fails there instead of
// taking the machine's memory.
std::optional<Checked> checkInChild(const QString& path) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::close(fds[0]);
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t cap = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(2) << 30);
    const rlimit limit{cap, cap};
    ::setrlimit(RLIMIT_AS, &limit);
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);  // a new process's peak starts at its size when forked
    Checked out{picture_file_check::check(path), 0};
    ::getrusage(RUSAGE_SELF, &after);
    out.peakGrowthKiB = after.ru_maxrss - before.ru_maxrss;
    const bool sent = ::write(fds[1], &out, sizeof out) == ssize_t(sizeof out);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  Checked in{};
  const bool got = ::read(fds[0], &in, sizeof in) == ssize_t(sizeof in);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return in;
}

}  // namespace

TEST(PictureFileCheck, TellsWholePicturesFromUnreadableAndCutFiles) {
  QTemporaryDir dir;
  auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
  ASSERT_TRUE(phototest::writeJpeg(path("whole.jpg"), {.width = 640, .height = 480}));
  ASSERT_TRUE(cutShort(path("whole.jpg"), path("cut.jpg"), 0.6));
  ASSERT_TRUE(phototest::writeJpeg(path("layers.jpg"), {.width = 640, .height = 480, .progressive = true}));
  ASSERT_TRUE(cutShort(path("layers.jpg"), path("layers-cut.jpg"), 0.6));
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
                        Case{"layers.jpg", PictureFileProblem::None},
                        Case{"layers-cut.jpg", PictureFileProblem::Incomplete},
                        Case{"cut.png", PictureFileProblem::Unreadable},
                        Case{"notes.jpg", PictureFileProblem::Unreadable},
                        Case{"missing.jpg", PictureFileProblem::Unreadable}}) {
    EXPECT_EQ(picture_file_check::check(path(c.name)), c.problem) << c.name;
  }
}

// Small files whose headers claim far more pixels than they hold, and a grey
// progressive JPEG of 16000 x 16000 with colour at full resolution. Past the
// decoder's pixel limit a picture is refused unread; below it, one whose
// decode would take more memory than all decodes together may is too large,
// never fine: a progressive JPEG keeps the whole picture's coefficients
// whatever scale it decodes to (1.5 GiB for that one), and the other formats
// are read whole before they are scaled (16384 x 16384, the most pixels the
// decoder takes, fill that room on their own). The check itself stays in
// bounded memory. A BMP or an uncompressed TIFF whose few bytes claim such a
// size, or a small JPEG whose header does, is damaged first: its file ends
// before its pixels.
TEST(PictureFileCheck, PicturesClaimingHugeSizesAreTooLargeAndCheckedInBoundedMemory) {
  QTemporaryDir dir;
  using Write = std::function<bool(const QString&)>;
  const auto jpeg = [](int width, int height) -> Write {
    return [=](const QString& path) {
      return phototest::writeJpeg(path, {.width = 320, .height = 240, .progressive = true}) &&
             QFile(path).size() < 64 * 1024 && phototest::claimJpegSize(path, width, height);
    };
  };
  const auto claim = [](const char* format) -> Write {
    return [=](const QString& path) { return hostile::writeSizeClaim(path, format, 16384, 16384); };
  };
  struct Case {
    const char* name;
    Write write;
  };
  for (const Case& c : {Case{"huge.jpg", jpeg(30000, 30000)}, Case{"wide.jpg", jpeg(65000, 4200)},
                        Case{"big.jpg",
                             [](const QString& path) {
                               return flat::writeJpeg(path, {.width = 16000, .height = 16000, .progressive = true,
                                                             .fullColour = true});
                             }},
                        Case{"big.png", claim("png")},
                        Case{"big.tiff", claim("tiff")}, Case{"big.gif", claim("gif")}, Case{"big.bmp", claim("bmp")},
                        Case{"inflating.png", [](const QString& path) {
                               return hostile::writeInflatingPng(path, 16384, 16384);
                             }}}) {
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    ASSERT_TRUE(c.write(path)) << c.name;
    const std::optional<Checked> checked = checkInChild(path);
    ASSERT_TRUE(checked) << c.name;
    const bool shortOfPixels = QByteArrayList{"big.tiff", "big.bmp", "huge.jpg", "wide.jpg"}.contains(c.name);
    EXPECT_EQ(checked->problem, shortOfPixels ? PictureFileProblem::PixelsMissing : PictureFileProblem::TooLarge)
        << c.name;
    EXPECT_LT(checked->peakGrowthKiB, 300 * 1024) << c.name;
  }
}

// A picture stored without compression whose file ends before its pixels
// (a 1054-byte BMP claiming 16000 x 16000) is damaged, told from its header
// and its length: nothing is allocated for the picture it claims.
TEST(PictureFileCheck, PicturesWhoseFilesEndBeforeTheirPixelsAreDamagedAndCheckedCheaply) {
  QTemporaryDir dir;
  for (const hostile::ShortOfPixels& picture : hostile::kShortOfPixels) {
    SCOPED_TRACE(picture.kind);
    const QString path = dir.filePath(QStringLiteral("short.") + QLatin1String(picture.kind));
    ASSERT_TRUE(hostile::writeShortOfPixels(path, picture));
    const std::optional<Checked> checked = checkInChild(path);
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->problem, PictureFileProblem::PixelsMissing);
    EXPECT_LT(checked->peakGrowthKiB, 100 * 1024);
  }
}

// A JPEG whose data ends long before its pixels: a real 320 x 240 photo,
// progressive or baseline, whose frame header claims 14000 x 14000 or
// 16000 x 16000, is damaged, told from its markers and its length without
// decoding it. A whole JPEG, a flat one whose blocks take the least they may,
// and one cut at 60 %, which still holds most of its picture and stays only
// incomplete, are not. The check shared by every route says the same of
// their bytes.
TEST(PictureFileCheck, JpegsFarShorterThanTheirBlocksAreDamagedAndCheckedCheaply) {
  QTemporaryDir dir;
  using Write = std::function<bool(const QString&)>;
  const auto photo = [](bool progressive, int claimed, double share) -> Write {
    return [=](const QString& path) {
      const QString whole = path + QStringLiteral(".whole");
      return phototest::writeJpeg(whole, {.width = 320, .height = 240, .progressive = progressive}) &&
             (claimed == 0 || phototest::claimJpegSize(whole, claimed, claimed)) && cutShort(whole, path, share);
    };
  };
  struct Case {
    const char* name;
    Write write;
    PictureFileProblem problem;
  };
  for (const Case& c :
       {Case{"claim-progressive.jpg", photo(true, 14000, 1), PictureFileProblem::PixelsMissing},
        Case{"claim.jpg", photo(false, 16000, 1), PictureFileProblem::PixelsMissing},
        Case{"cut.jpg", photo(false, 0, 0.6), PictureFileProblem::Incomplete},
        Case{"cut-progressive.jpg", photo(true, 0, 0.6), PictureFileProblem::Incomplete},
        Case{"whole.jpg", photo(false, 0, 1), PictureFileProblem::None},
        Case{"flat.jpg", [](const QString& path) { return flat::writeJpeg(path, {.width = 2000, .height = 2000, .progressive = true}); },
             PictureFileProblem::None}}) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    ASSERT_TRUE(c.write(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(pictures::endsBeforeItsPixels(file.readAll()), c.problem == PictureFileProblem::PixelsMissing);
    const std::optional<Checked> checked = checkInChild(path);
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->problem, c.problem);
    EXPECT_LT(checked->peakGrowthKiB, 100 * 1024);
  }
}
