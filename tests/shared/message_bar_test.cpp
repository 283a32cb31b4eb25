#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/core/theme/app_theme.h"
#include "app/shared/app_dialog.h"
#include "app/shared/message_bar.h"
#include "app/shared/progress_dialog_content.h"
#include "app/shared/soft_shadow.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_util.h"

TEST(MessageBar, FloatsAtTheBottomAndReplacesTheLastMessage) {
  const auto clock = testutil::ManualClock::installForApp();
  QWidget window;
  window.resize(800, 600);
  auto* screen = new QWidget(&window);
  window.show();

  MessageBar* bar = MessageBar::show(screen, QStringLiteral("first"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->parentWidget(), &window);
  EXPECT_EQ(bar->width(), 320);
  EXPECT_EQ(bar->geometry().center().x(), window.rect().center().x());
  EXPECT_EQ(bar->geometry().bottom() + 1, 600 - MessageBar::kBottomMargin);
  EXPECT_EQ(bar->findChild<QLabel*>()->font().pixelSize(), 12);

  MessageBar::Style red;
  red.background = QColor(0xFFE53935);
  red.durationMs = 50;
  EXPECT_EQ(MessageBar::show(screen, QStringLiteral("second"), red), bar);  // one bar per window
  EXPECT_EQ(bar->text(), "second");

  window.resize(1000, 700);  // follows the window
  EXPECT_EQ(bar->geometry().center().x(), window.rect().center().x());
  EXPECT_EQ(bar->geometry().bottom() + 1, 700 - MessageBar::kBottomMargin);

  clock->advance(49);
  EXPECT_EQ(MessageBar::current(screen), bar);
  clock->advance(1);
  EXPECT_EQ(MessageBar::current(screen), nullptr);
}

// A message said just before a dialog covers the window (the pages' preview
// after the print-time check) is read in that dialog, then back in the window.
TEST(MessageBar, AModalDialogOverTheWindowShowsItsMessageUntilTheDialogGoes) {
  const auto clock = testutil::ManualClock::installForApp();
  QWidget window;
  window.resize(800, 600);
  auto* screen = new QWidget(&window);
  window.show();
  ASSERT_NE(MessageBar::show(screen, QStringLiteral("left out")), nullptr);
  const auto shownIn = [&]() -> QWidget* {
    MessageBar* bar = MessageBar::current(screen);
    return bar && bar->isVisible() ? bar->window() : nullptr;
  };

  auto* progress = new QDialog(&window);
  progress->resize(300, 200);
  progress->open();
  QCoreApplication::processEvents();
  EXPECT_EQ(shownIn(), progress);
  EXPECT_EQ(MessageBar::current(screen)->geometry().bottom() + 1, progress->height() - MessageBar::kBottomMargin);

  // The progress gives way to the preview while the message has time left,
  // and is deleted as it goes.
  QDialog preview(&window);
  preview.resize(700, 500);
  preview.open();
  delete progress;
  QCoreApplication::processEvents();
  EXPECT_EQ(shownIn(), &preview);
  EXPECT_EQ(MessageBar::current(screen)->text(), "left out");
  // A message for the window meanwhile shows in the dialog too.
  MessageBar::show(screen, QStringLiteral("again"));
  EXPECT_EQ(shownIn(), &preview);
  EXPECT_EQ(MessageBar::current(screen)->text(), "again");

  preview.close();
  QCoreApplication::processEvents();
  EXPECT_EQ(shownIn(), &window);
  EXPECT_EQ(MessageBar::current(screen)->text(), "again");
  EXPECT_EQ(window.findChildren<MessageBar*>().size(), 1);
}

// A dialog as small as its content (a progress with its Cancel, a question
// with its answers, one laid out by hand) makes room below its controls for
// a message carried into it, and gives the room back when the message goes.
TEST(MessageBar, InADialogItCoversNoneOfItsControls) {
  const auto clock = testutil::ManualClock::installForApp();
  const auto progress = [](QWidget* window) -> QDialog* {
    auto* dialog = new QDialog(window);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* content = new ProgressDialogContent(QStringLiteral("preparing"), std::nullopt, [] {});
    content->setFixedWidth(280);
    layout->addWidget(content);
    return dialog;
  };
  const auto question = [](QWidget* window) -> QDialog* {
    auto* text = new QLabel(QStringLiteral("Saved 3 files to:\n/tmp/out"));
    return new AppDialog(QStringLiteral("Open the folder?"), {text},
                         {new QPushButton(QStringLiteral("No")), new QPushButton(QStringLiteral("Yes"))}, window);
  };
  const auto byHand = [](QWidget* window) -> QDialog* {
    auto* dialog = new QDialog(window);
    dialog->resize(340, 120);
    (new QLabel(QStringLiteral("Close anyway?"), dialog))->setGeometry(20, 20, 300, 30);
    (new QPushButton(QStringLiteral("Stay"), dialog))->setGeometry(20, 76, 140, 34);
    (new QPushButton(QStringLiteral("Close"), dialog))->setGeometry(180, 76, 140, 34);
    return dialog;
  };
  // Nine tenths of the window, as the pages' preview: it rises to hold the bar over the window.
  const auto preview = [](QWidget* window) -> QDialog* {
    auto* dialog = new QDialog(window, Qt::Dialog | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(dialog);
    auto* pages = new QLabel(QStringLiteral("pages"));
    pages->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(pages, 1);
    layout->addWidget(new QPushButton(QStringLiteral("Print")));
    dialog->setGeometry(window->geometry().adjusted(40, 30, -40, -30));
    return dialog;
  };
  // At its largest already (as a dialog at its cap): the content gives way, and the dialog keeps its size.
  const auto largest = [preview](QWidget* window) -> QDialog* {
    QDialog* dialog = preview(window);
    dialog->setMaximumSize(dialog->size());
    return dialog;
  };
  const struct {
    const char* name;
    std::function<QDialog*(QWidget*)> make;
  } cases[] = {{"progress", progress},
               {"question", question},
               {"laid out by hand", byHand},
               {"preview", preview},
               {"at its largest", largest}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.setGeometry(100, 100, 800, 600);
    auto* screen = new QWidget(&window);
    window.show();
    QDialog* dialog = c.make(&window);
    dialog->open();
    QCoreApplication::processEvents();
    const QRect before = dialog->geometry();
    const QMargins margins = dialog->layout() ? dialog->layout()->contentsMargins() : QMargins();
    const auto controls = [&] {
      QList<QWidget*> leaves;
      for (QWidget* w : dialog->findChildren<QWidget*>()) {
        bool ofTheBar = dynamic_cast<SoftShadow*>(w) != nullptr;
        for (QWidget* up = w; up && !ofTheBar; up = up->parentWidget()) ofTheBar = qobject_cast<MessageBar*>(up);
        if (!w->isVisible() || ofTheBar) continue;
        const QList<QWidget*> inner = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (std::none_of(inner.begin(), inner.end(), [](QWidget* i) { return i->isVisible(); })) leaves << w;
      }
      return leaves;
    };
    const QList<QWidget*> shownControls = controls();
    ASSERT_GE(shownControls.size(), 2);

    const QString shortText = QStringLiteral("Frames that cannot be read, not printed: border.png");
    const QString longText = shortText + QStringLiteral("\nline two\nline three\nline four");
    MessageBar::Style brief;
    brief.durationMs = 100;
    // Every visit gives back all it took: the second finds the dialog as the first did.
    for (int visit = 1; visit <= 2; ++visit) {
      SCOPED_TRACE(visit);
      for (const QString& text : {shortText, longText, shortText}) {
        MessageBar::show(screen, text, brief);
        QCoreApplication::processEvents();
        MessageBar* bar = MessageBar::current(screen);
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->parentWidget(), dialog);
        EXPECT_TRUE(dialog->rect().contains(bar->geometry())) << text.size();
        EXPECT_TRUE(window.geometry().contains(dialog->geometry()) || !window.geometry().contains(before))
            << "the dialog reaches past its window";
        for (QWidget* control : controls()) {
          const QRect at(control->mapTo(dialog, QPoint(0, 0)), control->size());
          EXPECT_FALSE(at.intersects(bar->geometry()))
              << control->metaObject()->className() << ", a message of " << text.size() << " letters";
        }
      }
      if (visit == 1)
        testutil::saveScreenshot(dialog, QStringLiteral("message_bar_in_%1").arg(QString::fromLatin1(c.name).replace(' ', '_')));
      // The controls stay where they were and read as they did.
      EXPECT_EQ(controls(), shownControls);

      clock->advance(100);
      QCoreApplication::processEvents();
      EXPECT_EQ(MessageBar::current(screen), nullptr);
      EXPECT_EQ(dialog->geometry(), before);
      if (dialog->layout()) {
        EXPECT_EQ(dialog->layout()->contentsMargins(), margins);
      }
    }
    delete dialog;
  }
}

TEST(MessageBar, QueuedMessagesFollowEachOtherInOrder) {
  const auto clock = testutil::ManualClock::installForApp();
  QWidget window;
  window.resize(800, 600);
  window.show();
  MessageBar::Style queued;
  queued.queued = true;
  queued.durationMs = 40;
  MessageBar* bar = MessageBar::show(&window, QStringLiteral("one"), queued);
  MessageBar::show(&window, QStringLiteral("two"), queued);
  MessageBar::show(&window, QStringLiteral("three"), queued);
  EXPECT_EQ(bar->text(), "one");
  EXPECT_EQ(bar->queuedCount(), 2);

  QStringList seen{bar->text()};
  for (int i = 0; i < 3; ++i) {
    clock->advance(40);
    if (MessageBar* now = MessageBar::current(&window)) seen << now->text();
  }
  EXPECT_EQ(seen, QStringList({"one", "two", "three"}));
  EXPECT_EQ(MessageBar::current(&window), nullptr);

  // A message that is not queued replaces the shown one and drops the queue.
  bar = MessageBar::show(&window, QStringLiteral("a"), queued);
  MessageBar::show(&window, QStringLiteral("b"), queued);
  MessageBar::show(&window, QStringLiteral("now"));
  EXPECT_EQ(bar->text(), "now");
  EXPECT_EQ(bar->queuedCount(), 0);
}

TEST(MessageBar, AMessageThatMustBeReadComesBackAfterOneThatReplacesIt) {
  const auto clock = testutil::ManualClock::installForApp();
  QWidget window;
  window.resize(800, 600);
  window.show();
  MessageBar::Style kept;
  kept.keep = true;
  kept.durationMs = 40;
  MessageBar::Style brief;
  brief.durationMs = 40;
  MessageBar* bar = MessageBar::show(&window, QStringLiteral("must be read"), kept);
  MessageBar::show(&window, QStringLiteral("printed"), brief);
  EXPECT_EQ(bar->text(), "printed");
  EXPECT_EQ(bar->queuedCount(), 1);
  clock->advance(40);
  ASSERT_EQ(MessageBar::current(&window), bar);
  EXPECT_EQ(bar->text(), "must be read");

  clock->advance(40);
  ASSERT_EQ(MessageBar::current(&window), nullptr);

  // Queued behind another, it survives a message that drops the queue.
  MessageBar::Style keptQueued;
  keptQueued.keep = true;
  keptQueued.queued = true;
  bar = MessageBar::show(&window, QStringLiteral("first"));
  MessageBar::show(&window, QStringLiteral("must be read"), keptQueued);
  MessageBar::show(&window, QStringLiteral("now"));
  EXPECT_EQ(bar->text(), "now");
  EXPECT_EQ(bar->queuedCount(), 1);
}

// The shadow is blurred once for a box holding its corners and stretched: it
// must match, pixel for pixel, the shadow blurred at the whole size.
TEST(SoftShadow, AStretchedShadowIsTheShadowBlurredWhole) {
  const SoftShadowStyle bar{12, 3, QColor(0, 0, 0, 60), 8};
  const SoftShadowStyle banner{16, 2, QColor(20, 30, 40, 31), 16};
  const SoftShadowStyle thin{2, 0, QColor(0, 0, 0, 200), 0};
  const struct {
    SoftShadowStyle style;
    QSize box;
  } cases[] = {
      {bar, QSize(320, 48)},  {bar, QSize(600, 40)},   {bar, QSize(20, 300)},  {bar, QSize(10, 10)},
      {banner, QSize(500, 65)}, {banner, QSize(81, 81)}, {thin, QSize(100, 7)}, {thin, QSize(0, 0)},
  };
  for (const auto& c : cases) {
    const QImage fast = softShadowPicture(c.box, c.style);
    const QImage whole = blurredShadowPicture(c.box, c.style);
    EXPECT_EQ(fast.size(), c.box + QSize(2 * c.style.pad(), 2 * c.style.pad()));
    EXPECT_TRUE(fast == whole) << c.box.width() << " x " << c.box.height();
  }
}

// Every letter of a message shows: a word wider than the bar's line (a
// saved file's path) wraps where the line ends, losing none of its letters;
// shorter words wrap whole, and the bar is as high as all of its lines.
TEST(MessageBar, EveryLetterOfALongMessageShows) {
  const auto clock = testutil::ManualClock::installForApp();
  const QString messages[] = {
      QString::fromUtf8("CSV נשמר: /home/operator/Documents/Stickora/exports/prints_20261217_2158.csv"),
      QString::fromUtf8("קבצים שלא ניתן לקרוא, לא יודפסו: \u2068IMG_0001_copy_from_the_camera_roll_of_last_summer.jpg\u2069"),
      QString::fromUtf8("תמונות: IMG_0001.jpg IMG_0002.jpg IMG_0003.jpg IMG_0004.jpg IMG_0005.jpg IMG_0006.jpg"),
      QString(70, QChar(0x05D0)),
      QStringLiteral("Saved: report.csv"),
  };
  for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
    QWidget window;
    window.setLayoutDirection(direction);
    window.resize(800, 600);
    window.show();
    for (const QString& message : messages) {
      SCOPED_TRACE(message.toStdString());
      MessageBar* bar = MessageBar::show(&window, message);
      const QLabel* label = bar->findChild<QLabel*>();
      // The label's text is the message, after the mark of the line's direction and with breaks that show nothing.
      QString drawn = label->text().mid(1);
      drawn.remove(QChar(0x200B));
      EXPECT_EQ(drawn.toStdString(), message.toStdString());
      // Laid out as the label lays it out, its lines stay within the label.
      const QRect lines = label->fontMetrics().boundingRect(QRect(0, 0, label->contentsRect().width(), 10000),
                                                             int(label->alignment()) | Qt::TextWordWrap, label->text());
      EXPECT_LE(lines.width(), label->contentsRect().width());
      EXPECT_LE(lines.height(), label->contentsRect().height());
      EXPECT_GE(bar->height(), lines.height() + 28);
    }
  }
}

// A line runs in the interface's direction, whatever its first letter:
// "CSV נשמר: ..." reads right to left in Hebrew, "שמירה: report.csv" left to right in English.
TEST(MessageBar, TheLineRunsInTheInterfacesDirection) {
  const auto clock = testutil::ManualClock::installForApp();
  for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
    SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
    QWidget window;
    window.setLayoutDirection(direction);
    window.resize(800, 600);
    window.show();
    for (const QString& text : {QString::fromUtf8("CSV נשמר: /tmp/a.csv"), QString::fromUtf8("שמירה: report.csv")}) {
      MessageBar* bar = MessageBar::show(&window, text);
      EXPECT_EQ(bar->text(), text);
      const QString drawn = bar->findChild<QLabel*>()->text();
      EXPECT_TRUE(drawn.endsWith(text));
      EXPECT_EQ(drawn.isRightToLeft(), direction == Qt::RightToLeft) << drawn.toStdString();
    }
  }
}

namespace {

// A window showing `theme`, as the root component does.
class ThemedWindow : public QWidget, public AppThemeProvider {
 public:
  explicit ThemedWindow(AppTheme theme) : theme_(std::move(theme)) {}
  const AppTheme& appTheme() const override { return theme_; }

 private:
  AppTheme theme_;
};

}  // namespace

// A red or orange notice reads in either theme: its text keeps at least 4.5:1
// against the bar, also where the theme's bar text is dark (the dark theme).
TEST(MessageBar, ColouredNoticesReadInBothThemes) {
  ASSERT_NEAR(AppTheme::contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
  for (const bool dark : {false, true}) {
    ThemedWindow window(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    window.resize(800, 600);
    window.show();
    for (const QRgb background : {AppTheme::kErrorColor, AppTheme::kWarningColor}) {
      SCOPED_TRACE(std::string(dark ? "dark " : "light ") + QColor::fromRgba(background).name().toStdString());
      MessageBar* bar = MessageBar::show(&window, QStringLiteral("notice"), {.background = QColor::fromRgba(background)});
      const QColor text = bar->findChild<QLabel*>()->palette().color(QPalette::WindowText);
      EXPECT_GE(AppTheme::contrastRatio(text, QColor::fromRgba(background)), 4.5) << text.name().toStdString();
      testutil::saveScreenshot(&window, QStringLiteral("message_bar_%1_%2")
                                            .arg(dark ? "dark" : "light", QColor::fromRgba(background).name().mid(1)));
    }
    // The bar's own colour keeps the theme's own text.
    MessageBar* plain = MessageBar::show(&window, QStringLiteral("plain"));
    EXPECT_EQ(plain->findChild<QLabel*>()->palette().color(QPalette::WindowText),
              window.appTheme().messageBarText().color);
  }
}
