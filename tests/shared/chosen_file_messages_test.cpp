// Messages about a file the operator chose: a write that fails names that
// file (isolated, never the hidden file the write goes through first) and says
// why in the interface's language; a collage saved with blank cells names the
// photos missing from it, and "Add photos" refuses what does not decode.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/file_bytes.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/theme/app_theme.h"
#include "app/features/collage/presentation/collage_export_notice.h"
#include "app/features/collage/services/collage_service.h"
#include "app/features/magnet/magnet_size_model.h"
#include "tests/collage_core/collage_test_support.h"
#include "tests/support/test_util.h"

namespace {

const MagnetSizeModel kSize{"size_7_5x10", "7.5x10", 7.5, 10, false};

// The language is the test's own: set for a case, Hebrew again after it.
struct ScopedLanguage {
  explicit ScopedLanguage(bool english) { AppLocale::setEnglish(english); }
  ~ScopedLanguage() { AppLocale::setEnglish(false); }
};

QString collageSaved(const QString& path) { return loc::tr("נשמר: {0}", loc::isolatedPath(path)); }

// A collage of the folder's photo, exported to `chosen`; the message the screen shows.
QString exportCollage(const QString& folder, const QString& chosen) {
  CollageService service;
  service.createNewProject("c", kSize, 1, 1);
  collagetest::await(service.addPhotoToCell(0, 0, folder + "/photo.png"));
  collagetest::ScopedSaveDialog dialog(chosen);
  return CollageExportNotice::of(collagetest::await(service.exportToPng(120, 160)), collageSaved).text;
}

QString writeFile(const QString&, const QString& chosen) {
  const Result<void> written = writeFileBytes(chosen, QByteArray(64 * 1024, 'x'));
  return written.isFailure() ? written.error()->message : QString();
}

}  // namespace

// The CSV export, the design's export and the diagnostics report show the
// write's message after their own words; the collage's export shows its own.
TEST(ChosenFileMessages, AFailedWriteNamesTheChosenFileAndWhyInTheInterfacesLanguage) {
  struct Writer {
    const char* name;
    std::function<QString(const QString& folder, const QString& chosen)> write;
  } writers[] = {{"a CSV, a design or a report", writeFile}, {"the collage's picture", exportCollage}};
  struct Cause {
    const char* name;
    const char* reason;
    bool diskFull;  // else a folder has the chosen name
  } causes[] = {{"a full disk", "אין מספיק מקום פנוי בדיסק", true},
                {"a folder of that name", "קיימת תיקייה בשם זה", false}};
  for (const bool english : {false, true}) {
    for (const Writer& writer : writers) {
      for (const Cause& cause : causes) {
        SCOPED_TRACE(std::string(english ? "en, " : "he, ") + writer.name + ", " + cause.name);
        ScopedLanguage language(english);
        QTemporaryDir dir;
        const QString chosen = dir.filePath("out 1.png");
        collagetest::writeSolid(dir.path(), "photo", {64, 64}, Qt::red);
        if (!cause.diskFull) {
          ASSERT_TRUE(QDir().mkpath(chosen));
        }
        QString message;
        {
          std::optional<testutil::ScopedFileSizeLimit> full;
          if (cause.diskFull) full.emplace(16);
          message = writer.write(dir.path(), chosen);
        }
        EXPECT_TRUE(message.contains(loc::isolatedPath(chosen))) << message.toStdString();
        EXPECT_TRUE(message.contains(loc::tr(cause.reason))) << message.toStdString();
        EXPECT_FALSE(message.contains(".stickora-")) << message.toStdString();
        QString rest = message;
        rest.remove(loc::isolatedPath(chosen));
        if (!english) {
          EXPECT_FALSE(rest.contains(QRegularExpression("[A-Za-z]"))) << message.toStdString();
        }
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_FALSE(left.join(' ').contains(".new")) << left.join(' ').toStdString();
      }
    }
  }
}

// A photo moved away before the export, or one that never decoded, leaves its
// cell blank: the collage is saved, and the message names the photo in orange.
TEST(ChosenFileMessages, ACollageSavedWithBlankCellsNamesThem) {
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "en" : "he");
    ScopedLanguage language(english);
    QTemporaryDir dir;
    CollageService service;
    service.createNewProject("c", kSize, 1, 2);
    const QString kept = collagetest::writeSolid(dir.path(), "kept", {64, 64}, Qt::red);
    const QString moved = collagetest::writeSolid(dir.path(), "moved away", {64, 64}, Qt::blue);
    ASSERT_TRUE(collagetest::await(service.addPhotoToCell(0, 0, kept)));
    ASSERT_TRUE(collagetest::await(service.addPhotoToCell(0, 1, moved)));
    ASSERT_TRUE(QFile::rename(moved, dir.filePath("elsewhere.png")));

    const QString chosen = dir.filePath("collage.png");
    collagetest::ScopedSaveDialog dialog(chosen);
    const Result<CollageService::Exported> exported = collagetest::await(service.exportToPng(200, 100));
    ASSERT_TRUE(exported.isSuccess());
    EXPECT_EQ(exported.value().blank, QStringList{moved});
    const CollageExportNotice notice = CollageExportNotice::of(exported, collageSaved);
    EXPECT_TRUE(notice.saved);
    EXPECT_EQ(notice.text, collageSaved(chosen) + "\n" +
                               loc::tr("תמונות שלא ניתן לקרוא, התאים שלהן נשארו ריקים: {0}",
                                       loc::isolated("moved away.png")));
    EXPECT_EQ(notice.background, QColor::fromRgba(AppTheme::kWarningColor));
  }
}

// "Add photos" takes a picture only when its pixels decode, not its header alone.
TEST(ChosenFileMessages, AddPhotosRefusesAPictureThatDoesNotDecode) {
  QTemporaryDir dir;
  const QString good = collagetest::writeSolid(dir.path(), "good", {64, 64}, Qt::red);
  // A PNG whose compressed pixels are damaged: its size reads, its pixels do not.
  QFile whole(good);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  QByteArray bytes = whole.readAll();
  const qsizetype data = bytes.indexOf("IDAT") + 4;
  ASSERT_GT(data, 4);
  for (qsizetype i = data; i < data + 8 && i < bytes.size(); ++i) bytes[i] = char(0xFF);
  const QString cut = dir.filePath("cut.png");
  QFile part(cut);
  ASSERT_TRUE(part.open(QIODevice::WriteOnly));
  part.write(bytes);
  part.close();
  ASSERT_TRUE(PictureDecoder::readInfo(cut).has_value());
  ASSERT_TRUE(PictureDecoder::decode(cut).isNull());

  CollageService service;
  service.createNewProject("c", kSize, 1, 2);
  const CollageService::Filled filled = collagetest::await(service.autoFillWithPhotos({cut, good}));
  EXPECT_EQ(filled.placed, 1);
  EXPECT_EQ(filled.unreadable, QStringList{cut});
  EXPECT_EQ(service.getPhotoAt(0, 0)->imagePath, good);
}
