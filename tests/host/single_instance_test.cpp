// The guard that keeps one copy of the program per profile folder, in the
// cases the program run twice does not reach: a running copy that does not
// answer, and the language of what the second start then says.
#include <gtest/gtest.h>

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include "host/single_instance.h"

using host::SingleInstance;

TEST(SingleInstance, ALockHeldByACopyThatDoesNotAnswerIsReported) {
  QTemporaryDir profile;
  // Held by a live process (this one) that listens on no socket.
  QLockFile held(profile.filePath(QString::fromLatin1(SingleInstance::kLockFileName)));
  ASSERT_TRUE(held.tryLock(0));
  SingleInstance later(profile.path(), {.answerLimitMs = 300});
  EXPECT_EQ(later.start(), SingleInstance::Outcome::OtherNotAnswering);

  held.unlock();
  SingleInstance alone(profile.path());
  EXPECT_EQ(alone.start(), SingleInstance::Outcome::First);
}

TEST(SingleInstance, AlreadyOpenTextFollowsTheStoredInterfaceLanguage) {
  struct Case {
    const char* preferences;  // nullptr: no file
    bool english;
  };
  for (const Case& c : {Case{nullptr, false}, Case{R"({"app_language":"en"})", true},
                        Case{R"({"app_language":"he"})", false}, Case{R"({"app_language":5})", false},
                        Case{"{not json", false}}) {
    QTemporaryDir profile;
    if (c.preferences) {
      QFile file(profile.filePath("preferences.json"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.preferences);
    }
    EXPECT_EQ(SingleInstance::alreadyOpenText(profile.path()),
              c.english ? QStringLiteral("The program is already open.") : QString::fromUtf8("התוכנה כבר פתוחה."))
        << (c.preferences ? c.preferences : "no file");
  }
}
