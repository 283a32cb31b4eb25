// Pictures dropped onto the enlargements page: new, already starred, other
// files and pictures that do not decode.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/starred/starred_page.h"
#include "app/features/starred/starred_storage_service.h"
#include "tests/core/core_test_util.h"
#include "tests/starred_page/starred_page_support.h"

using namespace starredtest;

namespace {

// Keeps the page's messages in the order they were shown, so a test can compare the whole list.
// The connection holds this object's address: a copy would receive nothing further.
struct Messages {
  explicit Messages(StarredPage& page) {
    QObject::connect(&page, &StarredPage::messageShown, &page, [this](const QString& text) { shown << text; });
  }
  QStringList shown;
};

// The file closes as the function returns, so the bytes are written out before the caller hands
// the path on.
QString writeText(StarredEnv& env, const QString& name, const QByteArray& bytes) {
  QFile file(env.file(name));
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
  return file.fileName();
}

}  // namespace

TEST(StarredDrop, OtherFilesAreNamedAndStarredPathsAreReported) {
  StarredEnv env;
  // Starred before the window is built, so the page opens with this picture in it.
  const ImageItem a = env.star(QStringLiteral("a"));
  StarredWindow w;
  StarredPage& page = w.page();
  Messages messages(page);

  // The drop is handled asynchronously; the checks below hold only once it has finished.
  coretest::await(page.handleDroppedFiles({writeText(env, QStringLiteral("notes.txt"), "hello")}));
  EXPECT_EQ(page.items().size(), 1);
  // Named, not dropped without a word.
  EXPECT_EQ(messages.shown, QStringList{QString::fromUtf8("קבצים שאינם תמונות נתמכות, לא הועלו: \u2068notes.txt\u2069")});
  messages.shown.clear();

  coretest::await(page.handleDroppedFiles({a.path}));
  EXPECT_EQ(page.items().size(), 1);
  EXPECT_EQ(messages.shown, QStringList{QString::fromUtf8("כל התמונות שנגררו כבר קיימות בהגדלות")});
}

TEST(StarredDrop, NewPicturesComeWithOneCopyAndTheBrokenOneIsNamed) {
  StarredEnv env;
  // Starting from zero is switched on, yet the dropped pictures are expected with one copy each.
  PrintPreferencesService::saveStarredStartFromZero(true);
  PrintPreferencesService::saveStarredStroke(0.35);
  env.star(QStringLiteral("old"));
  StarredWindow w;
  StarredPage& page = w.page();
  Messages messages(page);
  const QString portrait = env.picture(QStringLiteral("p"), {300, 400});
  const QString landscape = env.picture(QStringLiteral("l"), {500, 200});
  // A PNG header that promises a picture whose data is not there.
  QByteArray header;
  {
    QFile whole(portrait);
    whole.open(QIODevice::ReadOnly);
    // A PNG opens with an 8-byte signature and a 25-byte header chunk, so 64 bytes are enough to
    // state the size, 300 x 400, but not to hold the pixels.
    header = whole.read(64);
  }
  const QString broken = writeText(env, QStringLiteral("broken.png"), header);

  // The last path names a file that was never written; it is reported as unsupported all the same.
  coretest::await(page.handleDroppedFiles({portrait, broken, landscape, portrait + QStringLiteral(".txt")}));
  ASSERT_EQ(page.items().size(), 3);
  // Item 0 is the picture starred earlier; the new ones follow it in the order they were dropped.
  const ImageItem& p = page.items()[1];
  const ImageItem& l = page.items()[2];
  EXPECT_EQ(p.path, portrait);
  EXPECT_EQ(l.path, landscape);
  EXPECT_TRUE(p.id.startsWith(QStringLiteral("starred_")) && p.id.endsWith(QStringLiteral("_0")));
  // The number is the place in the drop, not among the pictures added: the broken file takes 1, so
  // the landscape, third in the list, ends in 2.
  EXPECT_TRUE(l.id.endsWith(QStringLiteral("_2")));
  EXPECT_EQ(p.duplicateCount, 1);
  EXPECT_EQ(l.duplicateCount, 1);
  EXPECT_EQ(p.orientation, ImageOrientation::Portrait);
  EXPECT_EQ(l.orientation, ImageOrientation::Landscape);
  EXPECT_EQ(l.dimensions, QSizeF(500, 200));
  EXPECT_EQ(ids(StarredStorageService::loadStarredItems()), ids(page.items()));
  // One drop gives up to three messages, in this order: files of other kinds, the count added, and
  // pictures that failed to load.
  EXPECT_EQ(messages.shown, (QStringList{QString::fromUtf8("קבצים שאינם תמונות נתמכות, לא הועלו: \u2068p.png.txt\u2069"),
                                         QString::fromUtf8("נוספו 2 תמונות להגדלות"),
                                         QString::fromUtf8("חלק מהתמונות לא הועלו: broken.png")}));
  // The page's stroke reaches the new shadows alone, never the stored default.
  const EffectsManager& effects = ServiceLocator::get<EffectsManager>();
  // 0.35 is the stroke saved at the top of the test, read back through the shadow id made from the
  // new item's id.
  EXPECT_DOUBLE_EQ(effects.getImageEffects(StarredPage::toShadowId(l.id)).getEffect(EffectType::stroke), 0.35);
  EXPECT_FALSE(ServiceLocator::get<PreferencesStore>().contains(EffectsManager::userDefaultKey(EffectType::stroke)));
  EXPECT_NE(page.cellFor(l.id), nullptr);

  // Only the broken one again: nothing added, and it is named.
  messages.shown.clear();
  // Its name ends in .png, so it is reported among the pictures that failed, not among the
  // unsupported files; with nothing added, no count is shown.
  coretest::await(page.handleDroppedFiles({broken}));
  EXPECT_EQ(page.items().size(), 3);
  EXPECT_EQ(messages.shown, QStringList{QString::fromUtf8("חלק מהתמונות לא הועלו: broken.png")});
}

TEST(StarredDrop, ADropOnThePageShowsTheOverlayAndAddsThePictures) {
  StarredEnv env;
  StarredWindow w;
  StarredPage& page = w.page();
  const QString path = env.picture(QStringLiteral("p"));
  // The drag events keep only a pointer to this data, so it has to outlive both of them.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  QDragEnterEvent enter(QPoint(400, 400), Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(&page, &enter);
  EXPECT_TRUE(page.isDragging());
  EXPECT_TRUE(page.dragOverlay()->isVisible());
  QDropEvent drop(QPointF(400, 400), Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(&page, &drop);
  // Checked straight after the event, without waiting: the overlay goes with the drop itself, not
  // when the picture arrives.
  EXPECT_FALSE(page.dragOverlay()->isVisible());
  // An event hands back nothing to await, so the test polls until the picture is in the list.
  ASSERT_TRUE(testutil::waitUntil([&] { return page.items().size() == 1; }));
  EXPECT_EQ(page.items()[0].path, path);
}
