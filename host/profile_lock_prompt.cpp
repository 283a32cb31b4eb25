/*
 * Turns the outcome of taking the profile lock into a decision: go on, or end with an exit code.
 * Outcomes that need no words return at once, others show a message box, and a lock from another
 * computer leads to a question whose yes tries the lock again. The boxes are modal and run before
 * the program's own event loop, so a QApplication must already exist.
 */
#include "host/profile_lock_prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

#include "host/single_instance.h"

namespace host {
namespace {

// Both strings are UTF-8 and must carry the same placeholders, since the caller fills them without
// knowing which was chosen.
struct Text {
  const char* hebrew;
  const char* english;
};

constexpr Text kLeftByOtherComputer{
    "נתוני התוכנה נעולים על ידי מחשב אחר (%1). אם התוכנה אינה פתוחה שם, אפשר לפתוח אותה כאן. אם היא פתוחה "
    "שם, שני המחשבים ידרסו זה את נתוני זה.",
    "The program's data is locked by another computer (%1). If the program is not open there, it can be opened "
    "here. If it is open there, the two computers will overwrite each other's data."};
constexpr Text kOpenAnyway{"פתח בכל זאת", "Open anyway"};
constexpr Text kClose{"סגור", "Close"};
// The program's name (%1), its process (%2), the lock file (%3).
constexpr Text kHeldByOtherProgram{"לא ניתן לפתוח את התוכנה: תוכנה אחרת (%1, תהליך %2) מחזיקה את קובץ הנעילה %3.",
                                   "The program cannot open: another program (%1, process %2) holds the lock file %3."};

// A name keeps its own direction inside a line of the other.
QString isolated(const QString& text) { return QChar(0x2068) + text + QChar(0x2069); }

class Prompt {
 public:
  // The language is read once, from the stored preferences; if they cannot be read, the texts are
  // Hebrew.
  explicit Prompt(const QString& profileFolder) : english_(SingleInstance::interfaceIsEnglish(profileFolder)) {}

  QString text(const Text& t) const { return QString::fromUtf8(english_ ? t.english : t.hebrew); }

  void tell(const QString& message) const {
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(), message);
    box.setLayoutDirection(direction());
    box.exec();
  }

  bool askToOpenAnyway(const QString& hostName) const {
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    text(kLeftByOtherComputer).arg(isolated(hostName)));
    box.setLayoutDirection(direction());
    QPushButton* open = box.addButton(text(kOpenAnyway), QMessageBox::AcceptRole);
    open->setObjectName(QStringLiteral("openAnyway"));
    // Closing is the safe answer: the program may still run over there.
    QPushButton* close = box.addButton(text(kClose), QMessageBox::RejectRole);
    close->setObjectName(QStringLiteral("close"));
    box.setDefaultButton(close);
    box.setEscapeButton(close);
    box.exec();
    // Escape counts as a click on the close button, so only a press of the open button gives true.
    return box.clickedButton() == open;
  }

 private:
  Qt::LayoutDirection direction() const { return english_ ? Qt::LeftToRight : Qt::RightToLeft; }

  bool english_;
};

}  // namespace

std::optional<int> settleProfileLock(SingleInstance& instance, const QString& profileFolder) {
  const Prompt prompt(profileFolder);
  SingleInstance::Outcome outcome = instance.start();
  // Only a confirmed takeover comes round again; every other outcome returns.
  for (;;) {
    switch (outcome) {
      case SingleInstance::Outcome::First:
      // Without a lock the program still opens, just unprotected against a second copy.
      case SingleInstance::Outcome::NoLock:
        return std::nullopt;
      case SingleInstance::Outcome::HandedOver:
        return 0;
      case SingleInstance::Outcome::OtherNotAnswering:
        prompt.tell(SingleInstance::alreadyOpenText(profileFolder));
        return 1;
      case SingleInstance::Outcome::HeldByOtherProgram:
        // All three values go into one arg() call, which replaces them in a single pass: a program
        // named "a%3" keeps its "%3" instead of having the lock path put there.
        prompt.tell(prompt.text(kHeldByOtherProgram)
                        .arg(isolated(instance.holderName()), QString::number(instance.holderPid()),
                             isolated(QDir::toNativeSeparators(
                                 QDir(profileFolder).filePath(QString::fromLatin1(SingleInstance::kLockFileName))))));
        return 1;
      case SingleInstance::Outcome::LeftByOtherComputer:
        if (!prompt.askToOpenAnyway(instance.lockHostName())) return 0;
        // A takeover that removes the lock starts again by itself, so any outcome may come back,
        // even this one with a new host name to ask about.
        outcome = instance.takeOver();
        break;
    }
  }
}

}  // namespace host
