// Copies from face counts over all photos, with the real detector on group
// pictures made from one real face: the copies, the report, a picture that
// cannot be analysed, one on a share that gives no answer, a cancel during the
// detection, and no photos.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "app/core/services/image_manager.h"
#include "app/features/face_detection/face_detector_backend.h"
#include "app/features/face_detection/on_device_face_detection_service.h"
#include "app/features/home/presentation/face_copies_action.h"
#include "app/features/home/presentation/home_page.h"
#include "app/features/home/presentation/home_page_state.h"
#include "app/shared/app_dialog.h"
#include "app/shared/page_file_work.h"
#include "app/startup/vexilo_pro_app.h"
#include "base/face/blazeface_detector.h"
#include "tests/home_page/home_actions_support.h"
#include "tests/home_page/home_page_support.h"
#include "tests/support/timed_file_hold.h"
#include "tests/support/window_thread_stats.h"

using hometest::HomeWindow;
using hometest::takeMessage;

namespace {

// The folder is found from the parent of testutil::binDir(), so test-data has to sit beside that
// directory. Nothing is checked here; a picture that is missing shows up later as wrong face
// counts.
QString testData(const char* name) {
  return QString::fromStdString((testutil::binDir().parent_path() / "test-data" / name).string());
}

// The photo list and the on-device detector with the real model.
struct FaceEnv : paneltest::PanelEnv {
  // Registers the services the page looks up, so it has to be built before HomeWindow, as each
  // test does. fileLimit goes to the detection service; a test with a file that never answers
  // passes a shorter one.
  explicit FaceEnv(std::chrono::milliseconds fileLimit = FileWorkPool::kDefaultLimit) {
    hometest::registerPrintPanelServices();
    const auto model = testutil::binDir() / face::kModelRelativePath;
    // The lambda holds its own copy of the model path, so it stays valid if the service calls it
    // after this constructor has returned.
    ServiceLocator::registerSingleton<FaceDetectionService>(
        std::make_unique<OnDeviceFaceDetectionService>([model] { return makeBlazeFaceBackend(model); }, fileLimit));
  }

  // A photo of `picture` saved as `name`, with `copies`.
  ImageItem addPicture(const QString& name, const QImage& picture, int copies) {
    // QImage::save creates no folders, so a name with a subfolder needs that folder made first.
    // The returned item carries the id that copiesOf looks up.
    const QString path = file(name);
    picture.save(path);
    ImageItem photo;
    photo.path = path;
    photo.name = name;
    photo.dimensions = QSizeF(picture.size());
    return images().restoreImageCopy(photo, copies);
  }
};

// `heads` copies of the astronaut's head side by side on a plain background.
QImage group(int heads) {
  // For two heads the canvas is 2 * 260 + 40 = 560 wide, with the heads at x = 40 and 300. Each is
  // 170 wide, which leaves 90 of plain background between them.
  const QImage astronaut(testData("astronaut.png"));
  const QRect head(140, 30, 170, 190);
  // The max keeps group(0) a real picture, 300 x 320 of plain background, instead of a strip 40
  // wide.
  QImage canvas(std::max(1, heads) * 260 + 40, 320, QImage::Format_RGB888);
  canvas.fill(QColor(150, 140, 130));
  QPainter p(&canvas);
  for (int i = 0; i < heads; ++i) p.drawImage(40 + i * 260, 60, astronaut.copy(head));
  return canvas;
}

// Reads the count from the manager by id, because the ImageItem a test holds is a copy from before
// the detection. The photo must still be in the list.
int copiesOf(FaceEnv& env, const ImageItem& photo) { return env.images().getImageById(photo.id)->duplicateCount; }

}  // namespace

TEST(HomeFaceCopies, CopiesFollowTheFacesAndThePhotosNotAnalysedKeepTheirs) {
  FaceEnv env;
  // Every photo starts at 5, a count no result below gives, so an untouched photo cannot pass for
  // an updated one.
  const ImageItem two = env.addPicture(QStringLiteral("two.png"), group(2), 5);
  const ImageItem none = env.addPicture(QStringLiteral("none.png"), group(0), 5);
  const ImageItem one = env.addPicture(QStringLiteral("one.png"), group(1), 5);
  HomeWindow home;
  home.state().faceCopiesAction()->detectFaces();
  // The dialog is already there when detectFaces returns. It can be deleted while takeMessage
  // waits, and QPointer then turns null, which the last check of this part accepts.
  QPointer<AppDialog> dialog = home.app.root->window()->findChild<AppDialog*>(QStringLiteral("faceDetectionDialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("photoCount"))->text(), QStringLiteral("מעבד 3 תמונות"));
  const QString message = takeMessage(home.page());
  // The total counts faces, not copies: 2 + 0 + 1 = 3, while the copies afterwards add up to 2 + 1
  // + 1 = 4.
  EXPECT_EQ(message, QStringLiteral("זיהוי פרצופים הושלם!\nנותחו 3 תמונות\nנמצאו 3 פרצופים בסך הכל\n"
                                    "מספרי העותקים עודכנו אוטומטית"));
  EXPECT_EQ(copiesOf(env, two), 2);
  // A photo without faces goes to one copy, not to zero.
  EXPECT_EQ(copiesOf(env, none), 1);
  EXPECT_EQ(copiesOf(env, one), 1);
  EXPECT_TRUE(!dialog || !dialog->isVisible());

  // A picture the detector cannot read keeps its copies and is reported.
  const QString broken = env.file(QStringLiteral("broken.png"));
  {
    // The inner scope closes the file, so its bytes are on disk before the detection opens it.
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The PNG signature is right but no valid chunk follows, so the file looks like a PNG and
    // still fails to decode.
    f.write("\x89PNG\r\n\x1a\n damaged");
  }
  ImageItem damaged;
  damaged.path = broken;
  damaged.dimensions = QSizeF(300, 400);
  damaged = env.images().restoreImageCopy(damaged, 4);
  home.state().faceCopiesAction()->detectFaces();
  EXPECT_EQ(takeMessage(home.page(), 60000),
            QStringLiteral("זיהוי פרצופים הושלם!\nנותחו 3 תמונות\nנמצאו 3 פרצופים בסך הכל\n"
                           "מספרי העותקים עודכנו אוטומטית\n1 תמונות לא נותחו"));
  EXPECT_EQ(copiesOf(env, damaged), 4);
  EXPECT_EQ(copiesOf(env, two), 2);
}

TEST(HomeFaceCopies, APhotoThatGivesNoAnswerIsNamedAndKeepsItsCopiesWhileTheOthersAreCounted) {
  // Short, so that the held photo is given up while the test waits; long
  // enough for the others' analysis on a loaded machine.
  FaceEnv env(std::chrono::seconds(10));
  // The folder must exist before the picture is saved in it. Its name is also the text given to
  // the hold and the counter below, so all of them have to change together.
  ASSERT_TRUE(QDir().mkpath(env.file(QStringLiteral("share_held"))));
  const ImageItem two = env.addPicture(QStringLiteral("two.png"), group(2), 5);
  const ImageItem held = env.addPicture(QStringLiteral("share_held/held.png"), group(1), 4);
  const ImageItem one = env.addPicture(QStringLiteral("one.png"), group(1), 5);
  HomeWindow home;
  // The event loop runs before the hold and the counter exist, so what the window does in this
  // time is neither held nor counted.
  testutil::pump(200);

  testutil::TimedFileHold share("share_held");
  testutil::WindowThreadStats stats("share_held");
  home.state().faceCopiesAction()->detectFaces();
  const QString message = takeMessage(home.page(), testutil::kRealWorkMs);
  // Asked before the release: the message has to arrive while the share is still held.
  EXPECT_FALSE(share.expired()) << "the detection waited for the share";
  // Only the two photos that answered are counted, 2 + 1 = 3 faces; the face in the held picture
  // is not in the total.
  EXPECT_EQ(message, QStringLiteral("זיהוי פרצופים הושלם!\nנותחו 2 תמונות\nנמצאו 3 פרצופים בסך הכל\n"
                                    "מספרי העותקים עודכנו אוטומטית\n1 תמונות לא נותחו\n") +
                         filesGaveNoAnswer({held.path}));
  EXPECT_EQ(copiesOf(env, two), 2);
  EXPECT_EQ(copiesOf(env, held), 4);
  EXPECT_EQ(copiesOf(env, one), 1);
  stats.stop();
  EXPECT_EQ(stats.count(), 0);
  share.release();
}

TEST(HomeFaceCopies, CancelDuringTheDetectionLeavesEveryCopy) {
  FaceEnv env;
  const ImageItem two = env.addPicture(QStringLiteral("two.png"), group(2), 5);
  // Zero is a count to keep as well: a finished detection would have made it 1.
  const ImageItem one = env.addPicture(QStringLiteral("one.png"), group(1), 0);
  HomeWindow home;
  home.state().faceCopiesAction()->detectFaces();
  auto* dialog = home.app.root->window()->findChild<AppDialog*>(QStringLiteral("faceDetectionDialog"));
  ASSERT_NE(dialog, nullptr);
  // No events run between detectFaces and this click, so the cancel comes before any queued result
  // can reach the page.
  dialog->findChild<QPushButton*>(QStringLiteral("cancelDetection"))->click();
  // Closed at once; the message comes when the detection ends.
  ASSERT_TRUE(testutil::waitUntil([&] {
    return !home.app.root->window()->findChild<AppDialog*>(QStringLiteral("faceDetectionDialog"));
  }));
  EXPECT_EQ(takeMessage(home.page(), 60000), QStringLiteral("זיהוי פרצופים בוטל"));
  EXPECT_EQ(copiesOf(env, two), 5);
  EXPECT_EQ(copiesOf(env, one), 0);
}

TEST(HomeFaceCopies, NoPhotosOnlySaysSo) {
  FaceEnv env;
  HomeWindow home;
  home.state().faceCopiesAction()->detectFaces();
  // Looked for straight after the call, when the dialog would already be open if there were
  // photos.
  EXPECT_FALSE(home.app.root->window()->findChild<AppDialog*>(QStringLiteral("faceDetectionDialog")));
  EXPECT_EQ(takeMessage(home.page()), QStringLiteral("אין תמונות לניתוח"));
}
