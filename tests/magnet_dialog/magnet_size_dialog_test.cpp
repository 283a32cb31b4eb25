// The magnet size dialog: choosing, defining, validating and deleting sizes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/theme_service.h"
#include "app/features/magnet/magnet_size_dialog.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/shared/app_dialog.h"
#include "app/shared/message_bar.h"
#include "app/startup/vexilo_pro_app.h"
#include "tests/core/core_test_util.h"

using Field = MagnetSizeDialog::Field;

namespace {

// A registry with a store and the magnet sizes, and the root component shown.
class MagnetDialogTest : public ::testing::Test {
 protected:
  // Each test starts in Hebrew with the window already shown; a test that needs English closes
  // this window and opens another.
  void SetUp() override { open(false); }
  void TearDown() override { close(); }

  // The store is registered before the size manager, and the language is set before the window is
  // built. Both services are registered anew on each call, so a second call within one test must
  // come after close() and ServiceLocator::resetForTesting(), as in Screenshots.
  void open(bool english) {
    ServiceLocator::registerSingleton(std::make_unique<PreferencesStore>(dir_.filePath("prefs.json")));
    ServiceLocator::registerSingleton(std::make_unique<MagnetSizeManager>());
    AppLocale::setEnglish(english);
    root_ = new VexiloProApp(theme_);
    root_->resize(900, 760);
    root_->show();
  }
  // May run twice in one test: a test that closes the window itself is followed by TearDown, and
  // deleting the null root_ does nothing. Language and layout direction are process-wide, so they
  // are put back here or the next test would inherit them. The window goes before theme_ and dir_,
  // which are destroyed with the fixture.
  void close() {
    delete root_;
    root_ = nullptr;
    AppLocale::setEnglish(false);
    QApplication::setLayoutDirection(Qt::LeftToRight);
  }

  MagnetSizeManager& manager() { return ServiceLocator::get<MagnetSizeManager>(); }

  // Opens the dialog over the root window and waits for it to show. Unless the caller supplies its
  // own callback, confirmed sizes are appended to selected_. The dialog deletes itself after
  // closing, so the returned pointer must not be used once the event loop has run past that.
  MagnetSizeDialog* dialog(MagnetSizeDialog::Options options = {}) {
    if (!options.onSizeSelected) options.onSizeSelected = [this](const MagnetSizeModel& s) { selected_.append(s); };
    auto* d = MagnetSizeDialog::open(root_, options);
    testutil::waitUntil([d] { return d->isVisible(); });
    return d;
  }

  // An empty string also stands for no bar at all, which lets a test check that nothing was
  // announced.
  QString messageText() {
    MessageBar* bar = MessageBar::current(root_);
    return bar ? bar->text() : QString();
  }

  // Expects the form to be open. The sides are typed key by key so that they pass through the
  // fields' input filter, and cleared first because typing adds to the text already there. The
  // name is set in one go.
  void fill(MagnetSizeDialog* d, const QString& name, const QString& width, const QString& height) {
    d->field(Field::Name)->setText(name);
    d->field(Field::Width)->clear();
    d->field(Field::Height)->clear();
    QTest::keyClicks(d->field(Field::Width), width);
    QTest::keyClicks(d->field(Field::Height), height);
  }

  // Declared first, so it is built before the other members and destroyed after them.
  coretest::CleanState clean_;
  QTemporaryDir dir_;
  ThemeService theme_{ThemeModeSetting::Light};
  VexiloProApp* root_ = nullptr;
  // Sizes reported through the default callback, in order of confirmation. It grows over the whole
  // test, so a test that confirms in a loop has to clear it.
  QList<MagnetSizeModel> selected_;
};

// Returns a copy. An unknown id gives a default model instead of a failure, so a mistyped id only
// shows up in the expectations that follow.
MagnetSizeModel builtIn(const char* id) {
  for (const auto& s : PredefinedMagnetSizes::all())
    if (s.id == id) return s;
  return {};
}

// Leaves onSizeSelected unset so that dialog() fills it in. Without an initial size the dialog
// opens on the manager's current size.
MagnetSizeDialog::Options options(bool updateCurrentSize, std::optional<MagnetSizeModel> initialSize = {}) {
  MagnetSizeDialog::Options o;
  o.initialSize = std::move(initialSize);
  o.updateCurrentSize = updateCurrentSize;
  return o;
}

}  // namespace

TEST_F(MagnetDialogTest, OpensOnTheCurrentSizeAndConfirmsTheSelection) {
  for (bool update : {true, false}) {
    SCOPED_TRACE(update ? "updates the current size" : "leaves the current size");
    // The first pass makes size_20x15 current, so each pass has to set the starting size again.
    manager().setCurrentSize(builtIn("size_10x15"));
    selected_.clear();
    auto* d = dialog(options(update));
    EXPECT_EQ(d->selectedSize().id, "size_10x15");
    EXPECT_TRUE(d->confirmButton()->isEnabled());
    EXPECT_EQ(d->titleText(), QString::fromUtf8("בחירת גודל מגנט"));
    for (const auto& s : PredefinedMagnetSizes::all()) EXPECT_NE(d->row(s.id), nullptr) << s.id.toStdString();

    QTest::mouseClick(d->row("size_20x15"), Qt::LeftButton);
    EXPECT_EQ(d->selectedSize().id, "size_20x15");
    EXPECT_TRUE(d->isVisible()) << "selecting a row keeps the dialog open";

    // Becomes null when the dialog is destroyed, whereas d would dangle.
    QPointer<MagnetSizeDialog> guard(d);
    QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    ASSERT_EQ(selected_.size(), 1);
    EXPECT_EQ(selected_.first().id, "size_20x15");
    // The callback reports the choice in both passes; only updateCurrentSize decides whether the
    // manager's current size follows it.
    EXPECT_EQ(manager().currentSize().id, update ? "size_20x15" : "size_10x15");
    EXPECT_TRUE(testutil::waitUntil([&] { return !guard; })) << "the dialog closes and deletes itself";
  }
}

TEST_F(MagnetDialogTest, CancelClosesWithoutAChoice) {
  auto* d = dialog(options(true, builtIn("size_10x10")));
  // The initial size passed in wins over the manager's current size, which is still size_7_5x10 at
  // the end.
  EXPECT_EQ(d->selectedSize().id, "size_10x10");
  QPointer<MagnetSizeDialog> guard(d);
  bool finishedWithoutResult = false;
  // Checked inside the signal, while the dialog still exists. The flag starts false, so a signal
  // that never arrives fails the test too.
  QObject::connect(d, &QDialog::finished, [&](int r) { finishedWithoutResult = r == QDialog::Rejected && !d->chosenSize(); });
  QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
  EXPECT_TRUE(finishedWithoutResult);
  EXPECT_TRUE(selected_.isEmpty());
  EXPECT_EQ(manager().currentSize().id, "size_7_5x10");
}

TEST_F(MagnetDialogTest, RowLabels) {
  EXPECT_EQ(MagnetSizeDialog::rowLabel(builtIn("size_7_5x10")), QString::fromUtf8("7.5x10 ס״מ"));
  const MagnetSizeModel custom = MagnetSizeManager::createCustomSize("Fridge", 10, 7.5);
  EXPECT_EQ(MagnetSizeDialog::rowLabel(custom), QString::fromUtf8("10x7.5 ס״מ")) << "the custom name is not shown";
  // One decimal, with a tie rounded up: 12.25 is exact in binary, so rounding half to even would
  // give 12.2.
  EXPECT_EQ(MagnetSizeDialog::sideText(12.25), "12.3");
  AppLocale::setEnglish(true);
  EXPECT_EQ(MagnetSizeDialog::rowLabel(builtIn("size_20x15")), "20x15 cm");
  AppLocale::setEnglish(false);
}

TEST_F(MagnetDialogTest, SideFieldsKeepOnlyANumberPrefix) {
  // The prefix ends at the first character that cannot continue a number, here the letter, so the
  // later digits are lost. A leading point is allowed.
  EXPECT_EQ(MagnetSizeDialog::numericPrefix("12a.5.3"), "12");
  EXPECT_EQ(MagnetSizeDialog::numericPrefix(".5"), ".5");
  EXPECT_EQ(MagnetSizeDialog::numericPrefix("abc"), "");

  auto* d = dialog();
  QTest::mouseClick(d->addButton(), Qt::LeftButton);
  ASSERT_TRUE(d->isFormMode());
  QLineEdit* width = d->field(Field::Width);
  // Each key is judged against the text so far: "12" refuses the "a", takes ".5", refuses the
  // second point and takes the "3", which leaves "12.53".
  QTest::keyClicks(width, "12a.5.3");  // one key at a time
  EXPECT_EQ(width->text(), "12.53");

  width->clear();
  // Pasted, the same text arrives as one change and is cut at the "a", leaving "12".
  QApplication::clipboard()->setText("12a.5.3");
  width->setFocus();
  QTest::keySequence(width, QKeySequence::Paste);
  EXPECT_EQ(width->text(), "12");
}

TEST_F(MagnetDialogTest, SideValidation) {
  struct Case {
    const char* text;
    const char* widthMessage;  // empty: passes
    const char* heightMessage;
  };
  // The checks run in order: missing, not positive, below 1, above 50. Blanks count as missing,
  // while a lone point counts as entered but not positive. ".5" is positive and so fails only on
  // the minimum. Both limits are themselves accepted.
  const Case cases[] = {
      {"", "נדרש רוחב", "נדרש גובה"},
      {"  ", "נדרש רוחב", "נדרש גובה"},
      {".", "רוחב חייב להיות חיובי", "גובה חייב להיות חיובי"},
      {"0", "רוחב חייב להיות חיובי", "גובה חייב להיות חיובי"},
      {".5", "רוחב מינימלי: 1 ס\"מ", "גובה מינימלי: 1 ס\"מ"},
      {"0.99", "רוחב מינימלי: 1 ס\"מ", "גובה מינימלי: 1 ס\"מ"},
      {"50.5", "רוחב מקסימלי: 50 ס\"מ", "גובה מקסימלי: 50 ס\"מ"},
      {"1", "", ""},
      {"50", "", ""},
      {"10.5", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MagnetSizeDialog::validateSide(c.text, true), QString::fromUtf8(c.widthMessage)) << c.text;
    EXPECT_EQ(MagnetSizeDialog::validateSide(c.text, false), QString::fromUtf8(c.heightMessage)) << c.text;
  }
}

TEST_F(MagnetDialogTest, InvalidFormShowsMessagesAndSavesNothing) {
  auto* d = dialog();
  QTest::mouseClick(d->addButton(), Qt::LeftButton);
  // Each field breaks a different rule, and one click must report all three: a name of blanks, a
  // width under 1 and a height over 50.
  fill(d, "   ", ".5", "50.5");
  QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
  EXPECT_TRUE(d->isFormMode());
  EXPECT_EQ(d->fieldError(Field::Name), QString::fromUtf8("נדרש שם למגנט"));
  EXPECT_EQ(d->fieldError(Field::Width), QString::fromUtf8("רוחב מינימלי: 1 ס\"מ"));
  EXPECT_EQ(d->fieldError(Field::Height), QString::fromUtf8("גובה מקסימלי: 50 ס\"מ"));
  EXPECT_TRUE(manager().customSizes().isEmpty());
  EXPECT_TRUE(messageText().isEmpty());

  // The form's cancel goes back to the list and clears it.
  QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(d->isFormMode());
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(d->field(Field::Name)->text().isEmpty());
  EXPECT_TRUE(d->fieldError(Field::Width).isEmpty());
}

TEST_F(MagnetDialogTest, SavingSelectsTheNewSizeWithoutMakingItCurrent) {
  auto* d = dialog(options(true));
  QTest::mouseClick(d->addButton(), Qt::LeftButton);
  // The sides sit exactly on the two limits, and the name carries blanks that saving trims.
  fill(d, "  Fridge  ", "50", "1");
  QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
  ASSERT_EQ(manager().customSizes().size(), 1);
  const MagnetSizeModel added = manager().customSizes().first();
  EXPECT_EQ(added.name, "Fridge");
  EXPECT_EQ(added.widthCm, 50);
  EXPECT_EQ(added.heightCm, 1);
  EXPECT_FALSE(d->isFormMode());
  EXPECT_EQ(d->selectedSize().id, added.id);
  EXPECT_NE(d->row(added.id), nullptr);
  EXPECT_NE(d->deleteButton(added.id), nullptr);
  EXPECT_EQ(d->deleteButton("size_7_5x10"), nullptr) << "built-in sizes cannot be deleted";
  EXPECT_TRUE(d->field(Field::Width)->text().isEmpty());
  EXPECT_EQ(messageText(), QString::fromUtf8("מידות מותאמות נשמרו בהצלחה"));
  // Even with updateCurrentSize set, saving the form only selects the new size.
  EXPECT_EQ(manager().currentSize().id, "size_7_5x10");

  // The same button saves while the form is open and confirms the selection once the list is back;
  // this second click is what changes the current size.
  QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
  EXPECT_EQ(manager().currentSize().id, added.id);
}

TEST_F(MagnetDialogTest, ADuplicateSizeAddsNoRowButIsStillChosen) {
  manager().addCustomSize(MagnetSizeManager::createCustomSize("A", 10, 15));
  auto* d = dialog(options(true));
  QTest::mouseClick(d->addButton(), Qt::LeftButton);
  // Differs from the stored size by 0.004 cm in width and by name, yet counts as a duplicate: the
  // sides are compared with a tolerance and the name does not matter.
  fill(d, "B", "10.004", "15");
  QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
  EXPECT_EQ(manager().customSizes().size(), 1);
  const QString chosenId = d->selectedSize().id;
  // The selection is the newly built size with its own id, not the stored one it duplicates.
  EXPECT_NE(chosenId, manager().customSizes().first().id);
  EXPECT_EQ(d->row(chosenId), nullptr) << "no row shows the selection";
  QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
  EXPECT_EQ(manager().currentSize().id, chosenId);
  // The width stays as typed and is not snapped to the stored 10.
  EXPECT_DOUBLE_EQ(manager().currentSize().widthCm, 10.004);
}

TEST_F(MagnetDialogTest, DeletingAsksFirstAndFixesTheSelection) {
  manager().addCustomSize(MagnetSizeManager::createCustomSize("First", 5, 7));
  manager().addCustomSize(MagnetSizeManager::createCustomSize("Second", 8, 9));
  // Copies, so the ids can still be used after the manager has dropped the sizes.
  const MagnetSizeModel first = manager().customSizes()[0];
  const MagnetSizeModel second = manager().customSizes()[1];
  auto* d = dialog(options(false, first));

  // Presses the named button in the open question and returns the question's text, read before the
  // click because the click closes it. Returns an empty string when no question is open.
  auto answer = [&](const char* button) {
    auto* ask = d->findChild<AppDialog*>("confirmDeleteDialog");
    if (!ask) return QString();
    const QString text = ask->findChildren<QLabel*>().last()->text();
    QTest::mouseClick(ask->findChild<QPushButton*>(button), Qt::LeftButton);
    return text;
  };

  // Cancelled: nothing happens.
  QTest::mouseClick(d->deleteButton(first.id), Qt::LeftButton);
  EXPECT_EQ(answer("cancelDelete"), QString::fromUtf8("האם אתה בטוח שברצונך למחוק את \"First\"?"));
  // The old question must be gone before the next one opens, or the lookup by name could find the
  // wrong one.
  testutil::waitUntil([&] { return !d->findChild<AppDialog*>("confirmDeleteDialog"); });
  EXPECT_EQ(manager().customSizes().size(), 2);

  // Deleting another size keeps the selection.
  QTest::mouseClick(d->deleteButton(second.id), Qt::LeftButton);
  answer("confirmDelete");
  EXPECT_EQ(manager().customSizes().size(), 1);
  EXPECT_EQ(d->selectedSize().id, first.id);
  EXPECT_EQ(d->row(second.id), nullptr);
  EXPECT_EQ(messageText(), QString::fromUtf8("מידות מותאמות נמחקו"));
  testutil::waitUntil([&] { return !d->findChild<AppDialog*>("confirmDeleteDialog"); });

  // Deleting the selected size selects the default.
  QTest::mouseClick(d->deleteButton(first.id), Qt::LeftButton);
  answer("confirmDelete");
  EXPECT_TRUE(manager().customSizes().isEmpty());
  EXPECT_EQ(d->selectedSize().id, "size_7_5x10");
}

TEST_F(MagnetDialogTest, Screenshots) {
  manager().addCustomSize(MagnetSizeManager::createCustomSize("Fridge", 10, 7.5));
  auto* list = dialog();
  EXPECT_EQ(list->layoutDirection(), Qt::RightToLeft);
  EXPECT_LE(list->height(), MagnetSizeDialog::kMaxHeight);
  EXPECT_EQ(list->width(), MagnetSizeDialog::kWidth);
  // "7.5x10 ס״מ" opens with Latin text; it must still read as a Hebrew line.
  EXPECT_TRUE(list->row("size_7_5x10")->findChild<QLabel*>("sizeLabel")->text().isRightToLeft());
  testutil::saveScreenshot(list, "magnet_size_dialog_he");
  QTest::mouseClick(list->addButton(), Qt::LeftButton);
  // Leaves errors in all three fields for the picture: no name, a width that is not positive and
  // no height.
  fill(list, "", "0", "");
  QTest::mouseClick(list->confirmButton(), Qt::LeftButton);
  testutil::saveScreenshot(list, "magnet_size_dialog_form_he");
  list->reject();

  // To switch language, the window goes first, then the services, and then both are built again in
  // English.
  close();
  ServiceLocator::resetForTesting();
  open(true);
  manager().addCustomSize(MagnetSizeManager::createCustomSize("Fridge", 10, 7.5));
  auto* english = dialog();
  EXPECT_EQ(english->layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(english->titleText(), "Choose magnet size");
  EXPECT_EQ(english->row("size_7_5x10")->findChild<QLabel*>("sizeLabel")->text(), "7.5x10 cm");
  testutil::saveScreenshot(english, "magnet_size_dialog_en");
  QTest::mouseClick(english->addButton(), Qt::LeftButton);
  testutil::saveScreenshot(english, "magnet_size_dialog_form_en");
  english->reject();
}
