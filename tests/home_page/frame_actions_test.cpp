// The frame-type chips and their frame files on the home screen: picking a
// file for a kind, applying kinds, replacing and deleting files through the
// options sheet, and the files that are refused.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/features/framed_photo/home_image_grid.h"
#include "app/features/framed_photo/image_grid_item.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/features/home/presentation/frame_options_sheet.h"
#include "app/features/home/presentation/frame_type_chip.h"
#include "app/features/home/presentation/home_control_bar.h"
#include "app/features/home/presentation/home_frame_actions.h"
#include "app/features/home/presentation/home_page.h"
#include "app/features/home/presentation/home_page_state.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/shared/app_dialog.h"
#include "app/startup/vexilo_pro_app.h"
#include "tests/home_page/home_actions_support.h"
#include "tests/home_page/home_page_support.h"
#include "tests/support/hostile_pictures.h"

using hometest::HomeEnv;
using hometest::HomeWindow;
using hometest::takeMessage;

namespace {

// The chips the control bar shows now, in order.
QList<FrameTypeChip*> chips(HomePageState& state) {
  // Read again at each call, because applying a kind can change which chips the row holds. Other
  // widgets in the row are skipped by the cast.
  QList<FrameTypeChip*> out;
  for (QWidget* w : state.controlBar()->rowItems()) {
    if (auto* chip = qobject_cast<FrameTypeChip*>(w)) out << chip;
  }
  return out;
}

// Null when the row has no chip of this kind, as for Portrait once Polaroid has been applied and
// only two chips are left.
FrameTypeChip* chipFor(HomePageState& state, FrameType type) {
  for (FrameTypeChip* chip : chips(state)) {
    if (chip->type() == type) return chip;
  }
  return nullptr;
}

// A see-through frame, alpha 120 of 255, always 60 x 80. The tests use it for Landscape and
// Polaroid too, so a frame file is not refused for its shape.
QString framePng(HomeEnv& env, const QString& name) {
  const QString path = env.file(name + QStringLiteral(".png"));
  QImage frame(60, 80, QImage::Format_ARGB32);
  frame.fill(QColor(200, 30, 30, 120));
  frame.save(path);
  return path;
}

// Waits until a T with this object name is visible. After a timeout it returns what the last look
// found, which is null or a dialog still hidden, so callers check for null before use.
template <class T>
T* waitForDialog(HomeWindow& home, const char* name) {
  T* dialog = nullptr;
  testutil::waitUntil([&] {
    dialog = home.app.root->window()->findChild<T*>(QString::fromLatin1(name));
    return dialog && dialog->isVisible();
  });
  return dialog;
}

// One entry for each photo in list order, so the expected lists below follow the order in which
// the photos were added.
QList<FrameType> frameTypes(HomeEnv& env) {
  QList<FrameType> out;
  for (const ImageItem& p : env.images().images()) out << p.frameType;
  return out;
}

// The members are built in this order, so the environment exists before the scripted dialogs are
// installed. A test puts the coming answer in dialogs.next before the action that opens the
// dialog, and reads from dialogs.requests what was asked.
struct FrameHome {
  HomeEnv env;
  hometest::ScriptedFileDialogs& dialogs = hometest::installScriptedDialogs();
};

}  // namespace

// No answer is put in dialogs.next, and the request then ends without a file, which stands for the
// user's cancel.
TEST(HomeFrames, AChipWithoutAFileAsksForOneAndCancelChangesNothing) {
  FrameHome f;
  f.env.addPhoto(QStringLiteral("a"), QSize(30, 40));
  // The folder need not exist: the test only follows the saved text into the request's
  // startFolder.
  ASSERT_TRUE(PrintPreferencesService::saveLastFrameDir(QStringLiteral("/frames/last")).isSuccess());
  HomeWindow home;
  HomePageState& state = home.state();
  chipFor(state, FrameType::Portrait)->chip()->click();
  // The request can come on a later turn of the event loop, so it is waited for before
  // requests.first() is read.
  ASSERT_TRUE(testutil::waitUntil([&] { return f.dialogs.requests.size() == 1; }));
  const OpenFilesRequest& request = f.dialogs.requests.first();
  EXPECT_EQ(request.title, QStringLiteral("בחר מסגרת לאורך"));
  EXPECT_EQ(request.startFolder, QStringLiteral("/frames/last"));
  EXPECT_FALSE(request.multiple);
  EXPECT_EQ(request.nameFilters, QStringList{QStringLiteral("PNG (*.png)")});
  // There is no event to wait for when nothing changes, so the loop gets a moment in which a wrong
  // change could still happen.
  testutil::pump(50);
  EXPECT_FALSE(f.env.frames().hasFrameFileForType(FrameType::Portrait));
  EXPECT_EQ(frameTypes(f.env), QList<FrameType>{FrameType::None});
  // An empty string means that no message came. The short limit keeps the test quick, since the
  // wait is expected to run out.
  EXPECT_EQ(takeMessage(home.page(), 200), QString());
}

TEST(HomeFrames, UploadAppliesTheKindToItsOrientationOnly) {
  FrameHome f;
  f.env.addPhoto(QStringLiteral("tall"), QSize(30, 40));
  f.env.addPhoto(QStringLiteral("wide"), QSize(40, 30));
  HomeWindow home;
  HomePageState& state = home.state();
  const QString frame = framePng(f.env, QStringLiteral("portrait_frame"));
  // Set before the call, because the dialog is answered from here as soon as it is asked for.
  f.dialogs.next = FileDialogAnswer::chosenPaths({frame});
  state.frameActions()->handleFrameTypeSelection(FrameType::Portrait);
  EXPECT_EQ(takeMessage(home.page()), QStringLiteral("הועלתה והוחלה מסגרת: לאורך"));
  // The tall photo was added first, so it is the one with Portrait; the wide one keeps None.
  EXPECT_EQ(frameTypes(f.env), (QList<FrameType>{FrameType::Portrait, FrameType::None}));
  EXPECT_EQ(f.env.frames().getFrameFileForType(FrameType::Portrait), frame);
  // The manager remembers Portrait as the selected kind although only one of the two photos has
  // it. The chips go by the photos instead, so none of them is selected.
  EXPECT_EQ(f.env.images().selectedFrameType(), FrameType::Portrait);
  // The upload stores the folder of the chosen file, the same setting from which the next dialog
  // takes its start folder.
  EXPECT_EQ(PrintPreferencesService::loadLastFrameDir(), QFileInfo(frame).absolutePath());
  // Mixed kinds: no chip is selected; the portrait chip has its mark and badge.
  for (FrameTypeChip* chip : chips(state)) EXPECT_FALSE(chip->isSelected()) << int(chip->type());
  FrameTypeChip* portrait = chipFor(state, FrameType::Portrait);
  EXPECT_TRUE(portrait->hasCheckMark());
  EXPECT_NE(portrait->badge(), nullptr);

  // With its file set, the chip applies the kind at once.
  f.env.images().applyFrameTypeToAllImages(FrameType::None);
  // The photos were set back to None through the manager while the file stayed assigned, so this
  // click has a kind to apply and no file to ask for.
  portrait->chip()->click();
  EXPECT_EQ(takeMessage(home.page()), QStringLiteral("הוחלה מסגרת: לאורך"));
  // The one request is the upload's; a dialog opened by the click would make it two.
  EXPECT_EQ(f.dialogs.requests.size(), 1);

  // None clears every kind, and says so even when nothing had one.
  for (int i = 0; i < 2; ++i) {
    // The first pass goes from Portrait to None and the second from None to None; both must give
    // the same message and the same state.
    chipFor(state, FrameType::None)->chip()->click();
    EXPECT_EQ(takeMessage(home.page()), QStringLiteral("הוסרו כל המסגרות"));
    EXPECT_EQ(frameTypes(f.env), (QList<FrameType>{FrameType::None, FrameType::None}));
    EXPECT_FALSE(f.env.images().selectedFrameType());
  }
}

TEST(HomeFrames, PolaroidLeavesTwoChips) {
  FrameHome f;
  f.env.addPhoto(QStringLiteral("tall"), QSize(30, 40));
  f.env.addPhoto(QStringLiteral("wide"), QSize(40, 30));
  HomeWindow home;
  HomePageState& state = home.state();
  f.dialogs.next = FileDialogAnswer::chosenPaths({framePng(f.env, QStringLiteral("polaroid"))});
  chipFor(state, FrameType::Polaroid)->chip()->click();
  EXPECT_EQ(takeMessage(home.page()), QStringLiteral("הועלתה והוחלה מסגרת: פולארויד"));
  // Stops the test here if the count is wrong, since the lines below index the first two chips.
  ASSERT_EQ(chips(state).size(), 2);
  EXPECT_EQ(chips(state)[0]->type(), FrameType::Polaroid);
  // Selected with a tall and a wide photo in the list, unlike Portrait above, which reached only
  // one of the two and left every chip unselected.
  EXPECT_TRUE(chips(state)[0]->isSelected());
  EXPECT_EQ(chips(state)[1]->type(), FrameType::None);
  chips(state)[0]->chip()->click();
  // Polaroid has its own wording when applied again, without the colon that the Portrait message
  // has.
  EXPECT_EQ(takeMessage(home.page()), QStringLiteral("הוחלה מסגרת פולארויד"));
}

TEST(HomeFrames, DeletingAFrameThroughTheSheetClearsItsPhotosAndKeepsTheFile) {
  FrameHome f;
  // Five wide photos and one tall: the 5 in the later message shows that only photos that had the
  // kind are counted, not all six.
  for (int i = 0; i < 5; ++i) f.env.addPhoto(QStringLiteral("w%1").arg(i), QSize(40, 30));
  f.env.addPhoto(QStringLiteral("tall"), QSize(30, 40));
  const QString frame = framePng(f.env, QStringLiteral("landscape"));
  HomeWindow home;
  HomePageState& state = home.state();
  f.dialogs.next = FileDialogAnswer::chosenPaths({frame});
  state.frameActions()->handleFrameTypeSelection(FrameType::Landscape);
  // Takes the upload's message off the page, so that the next one read is the deletion's.
  ASSERT_FALSE(takeMessage(home.page()).isEmpty());

  // Cancel on the sheet changes nothing.
  chipFor(state, FrameType::Landscape)->badge()->click();
  // The badge opens the sheet with the options, while the chip itself applies the kind or asks for
  // a file.
  auto* sheet = waitForDialog<FrameOptionsSheet>(home, "frameOptionsSheet");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->frameType(), FrameType::Landscape);
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("מסגרת לרוחב"));
  // Anchored to the bottom of the window.
  EXPECT_EQ(sheet->geometry().bottom(), home.app.root->window()->geometry().bottom());
  sheet->cancelEntry()->click();
  // The first sheet must be gone, not only hidden, before the second is opened: the search by name
  // could otherwise find the old one. The old pointer is not used again; sheet is set anew below.
  ASSERT_TRUE(testutil::waitUntil([&] { return !home.app.root->window()->findChild<FrameOptionsSheet*>(); }));
  EXPECT_TRUE(f.env.frames().hasFrameFileForType(FrameType::Landscape));

  chipFor(state, FrameType::Landscape)->badge()->click();
  sheet = waitForDialog<FrameOptionsSheet>(home, "frameOptionsSheet");
  ASSERT_NE(sheet, nullptr);
  sheet->deleteEntry()->click();
  // Delete on the sheet removes nothing yet. It opens this second dialog, and the frame goes only
  // when that is confirmed.
  auto* confirm = waitForDialog<AppDialog>(home, "deleteFrameDialog");
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->findChild<QLabel*>(QStringLiteral("deleteFrameText"))->text(),
            QStringLiteral("האם אתה בטוח שברצונך למחוק את מסגרת לרוחב?\n\nפעולה זו תסיר את המסגרת מכל התמונות. "
                           "הקובץ עצמו לא יימחק."));
  confirm->findChild<QPushButton*>(QStringLiteral("confirmDeleteFrame"))->click();
  EXPECT_EQ(takeMessage(home.page()), QStringLiteral("מסגרת לרוחב נמחקה • הוסרה מ-5 תמונות"));
  EXPECT_FALSE(f.env.frames().hasFrameFileForType(FrameType::Landscape));
  EXPECT_FALSE(frameTypes(f.env).contains(FrameType::Landscape));
  EXPECT_FALSE(f.env.images().selectedFrameType());
  // Only the assignment to the kind is dropped; the user's picture stays on disk, as the dialog's
  // text promises.
  EXPECT_TRUE(QFile::exists(frame));
  // Fetched after the deletion, so the checks see the chip that the row shows now.
  FrameTypeChip* landscape = chipFor(state, FrameType::Landscape);
  EXPECT_FALSE(landscape->hasCheckMark());
  EXPECT_EQ(landscape->badge(), nullptr);
  // The kind asks for a file again.
  landscape->chip()->click();
  // The first request was the upload's, so the second one comes from this click.
  ASSERT_TRUE(testutil::waitUntil([&] { return f.dialogs.requests.size() == 2; }));
}

TEST(HomeFrames, ReplacingTheFileOfAnUnusedKindKeepsThePhotos) {
  FrameHome f;
  f.env.addPhoto(QStringLiteral("tall"), QSize(30, 40));
  HomeWindow home;
  HomePageState& state = home.state();
  // Set through the manager and not by an upload, because an upload would also apply the kind.
  // With only a tall photo in the list, Landscape is a kind with a file that no photo uses.
  auto set = f.env.frames().setFrameFileForType(FrameType::Landscape, framePng(f.env, QStringLiteral("old")));
  ASSERT_TRUE(coretest::await(std::move(set)).isSuccess());
  // The file was set without going through the page's actions, so the page is rebuilt before the
  // chip is asked for its badge.
  state.rebuild();
  const QString replacement = framePng(f.env, QStringLiteral("new"));
  f.dialogs.next = FileDialogAnswer::chosenPaths({replacement});
  chipFor(state, FrameType::Landscape)->badge()->click();
  auto* sheet = waitForDialog<FrameOptionsSheet>(home, "frameOptionsSheet");
  ASSERT_NE(sheet, nullptr);
  sheet->replaceEntry()->click();
  EXPECT_EQ(takeMessage(home.page()), QStringLiteral("מסגרת לרוחב הוחלפה בהצלחה"));
  // The title names the kind and asks for a new frame, unlike the title for a first upload.
  EXPECT_EQ(f.dialogs.requests.last().title, QStringLiteral("בחר מסגרת חדשה עבור לרוחב"));
  EXPECT_EQ(f.env.frames().getFrameFileForType(FrameType::Landscape), replacement);
  // Replacing only changes the file: unlike an upload it does not apply the kind, so the photo
  // stays at None and no kind becomes selected.
  EXPECT_EQ(frameTypes(f.env), QList<FrameType>{FrameType::None});
  EXPECT_FALSE(f.env.images().selectedFrameType());
}

TEST(HomeFrames, ReplacingTheFileOfAKindInUseRedrawsItsCells) {
  FrameHome f;
  const ImageItem photo = f.env.addPhoto(QStringLiteral("tall"), QSize(30, 40));
  HomeWindow home;
  HomePageState& state = home.state();
  // An opaque frame picture covers the whole cell: its centre shows the frame's colour.
  auto paintFrame = [](const QString& path, QColor colour) {
    QImage frame(60, 80, QImage::Format_ARGB32);
    frame.fill(colour);
    // A failed ASSERT in a lambda leaves only the lambda, not the test; the failure is still
    // recorded. It compiles here because the lambda returns nothing.
    ASSERT_TRUE(frame.save(path));
  };
  auto centre = [&] {
    // The cell is looked up at each call, since a rebuild may give the photo another one. grab()
    // paints the box at that moment, so polling this sees the picture as soon as the cell can draw
    // it.
    QWidget* box = state.grid()->cellFor(photo.id)->framedImage()->box();
    return box->grab().toImage().pixelColor(box->width() / 2, box->height() / 2);
  };
  const QString red = f.env.file(QStringLiteral("red_frame.png"));
  paintFrame(red, Qt::red);
  f.dialogs.next = FileDialogAnswer::chosenPaths({red});
  state.frameActions()->handleFrameTypeSelection(FrameType::Portrait);
  ASSERT_FALSE(takeMessage(home.page()).isEmpty());
  // Red has to be on screen first; only then does blue below prove that a cell which had already
  // drawn its frame was redrawn.
  ASSERT_TRUE(testutil::waitUntil([&] { return centre() == QColor(Qt::red); })) << centre().name().toStdString();

  // Another file for the kind the photo has.
  const QString blue = f.env.file(QStringLiteral("blue_frame.png"));
  paintFrame(blue, Qt::blue);
  f.dialogs.next = FileDialogAnswer::chosenPaths({blue});
  state.frameActions()->replaceFrame(FrameType::Portrait);
  EXPECT_EQ(takeMessage(home.page()), QStringLiteral("מסגרת לאורך הוחלפה בהצלחה"));
  // Polled and not read once, because the message may come before the cell has painted the new
  // file.
  EXPECT_TRUE(testutil::waitUntil([&] { return centre() == QColor(Qt::blue); })) << centre().name().toStdString();

  // The same file, changed on disk since it was chosen (a frame saved again from the designer).
  paintFrame(blue, Qt::green);
  // The path is the same as before, so comparing paths shows no change. A picture kept by path
  // alone would still be drawn blue.
  f.dialogs.next = FileDialogAnswer::chosenPaths({blue});
  state.frameActions()->replaceFrame(FrameType::Portrait);
  EXPECT_EQ(takeMessage(home.page()), QStringLiteral("מסגרת לאורך הוחלפה בהצלחה"));
  EXPECT_TRUE(testutil::waitUntil([&] { return centre() == QColor(Qt::green); })) << centre().name().toStdString();
}

// A refused file is named with why, in the interface's language: missing, not
// a picture, or a picture too large to draw at print (16000 x 16000).
TEST(HomeFrames, AMissingUndecodableOrTooLargeFileIsRefusedAndTheKindKeepsItsFile) {
  FrameHome f;
  f.env.addPhoto(QStringLiteral("tall"), QSize(30, 40));
  const QString good = framePng(f.env, QStringLiteral("good"));
  const QString missing = f.env.file(QStringLiteral("gone.png"));
  const QString text = f.env.file(QStringLiteral("notes.png"));
  {
    // The name ends in .png, so it fits the dialog's filter, and only the content can get it
    // refused. The scope closes the file, so the text is written before it is read.
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
  }
  const QString huge = f.env.file(QStringLiteral("huge.png"));
  // Decoded at four bytes a pixel this would take 16000 * 16000 * 4 = 1,024,000,000 bytes, about a
  // gigabyte.
  ASSERT_TRUE(hostile::writeInflatingPng(huge, 16000, 16000));

  struct Case {
    QString path;
    // Chooses between replaceFrame and uploadFrameForType, whose messages begin differently for
    // the same refused file.
    bool replacing;
    // The language the window is opened in, and so the language of the expected message.
    bool english;
    QString message;
  };
  const QString gone = missing;
  for (const Case& c : {
           // The marks U+2068 and U+2069 isolate the file name, so that Latin letters do not
           // disturb the order of the Hebrew sentence around them. The message for a missing file
           // carries the whole path without them.
           Case{missing, false, false, QStringLiteral("שגיאה בהעלאת מסגרת: Frame file does not exist: ") + gone},
           Case{text, false, false, QStringLiteral("שגיאה בהעלאת מסגרת: לא ניתן לקרוא את תמונת המסגרת: \u2068notes.png\u2069")},
           Case{huge, false, false, QStringLiteral("שגיאה בהעלאת מסגרת: תמונת המסגרת גדולה מדי: \u2068huge.png\u2069")},
           Case{missing, true, false, QStringLiteral("שגיאה בהחלפת מסגרת: Frame file does not exist: ") + gone},
           Case{text, true, false, QStringLiteral("שגיאה בהחלפת מסגרת: לא ניתן לקרוא את תמונת המסגרת: \u2068notes.png\u2069")},
           Case{huge, true, false, QStringLiteral("שגיאה בהחלפת מסגרת: תמונת המסגרת גדולה מדי: \u2068huge.png\u2069")},
           Case{text, false, true, QStringLiteral("Error uploading frame: The frame picture cannot be read: \u2068notes.png\u2069")},
           Case{huge, false, true, QStringLiteral("Error uploading frame: The frame picture is too large: \u2068huge.png\u2069")},
       }) {
    SCOPED_TRACE(c.message.toStdString());
    // Each case opens a new window, while the photo and the frame files in f live on through all
    // the cases.
    HomeWindow home(c.english);
    HomePageState& state = home.state();
    // Only the first case uploads the good file; the later ones find it still assigned. Each
    // refusal therefore meets a kind that already has a file to lose.
    if (!f.env.frames().hasFrameFileForType(FrameType::Portrait)) {
      f.dialogs.next = FileDialogAnswer::chosenPaths({good});
      state.frameActions()->uploadFrameForType(FrameType::Portrait);
      ASSERT_FALSE(takeMessage(home.page()).isEmpty());
    }
    f.dialogs.next = FileDialogAnswer::chosenPaths({c.path});
    if (c.replacing) {
      state.frameActions()->replaceFrame(FrameType::Portrait);
    } else {
      state.frameActions()->uploadFrameForType(FrameType::Portrait);
    }
    EXPECT_EQ(takeMessage(home.page()), c.message);
    // The refused file must not displace the good one, and the photo must keep the kind. The next
    // case also relies on this, as it does not upload the good file again.
    EXPECT_EQ(f.env.frames().getFrameFileForType(FrameType::Portrait), good);
    EXPECT_EQ(frameTypes(f.env), QList<FrameType>{FrameType::Portrait});
  }
}
