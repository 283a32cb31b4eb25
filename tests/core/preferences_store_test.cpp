#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/core/services/preferences_store.h"
#include "tests/support/test_util.h"

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST(PreferencesStore, EveryKindOfValueSurvivesARestart) {
  QTemporaryDir dir;
  const QString path = dir.filePath("sub/preferences.json");  // the folder is made on the first write
  {
    PreferencesStore store(path);
    EXPECT_TRUE(store.setString("text", QString::fromUtf8("שלום \"x\"\n")));
    EXPECT_TRUE(store.setInt("int", 2));
    EXPECT_TRUE(store.setInt("big", 9007199254740993LL));  // beyond a double's exact range
    EXPECT_TRUE(store.setDouble("real", 2.0));
    EXPECT_TRUE(store.setDouble("fraction", 0.1));
    EXPECT_TRUE(store.setBool("flag", false));
    EXPECT_TRUE(store.setStringList("list", {"a", "", QString::fromUtf8("ב")}));
    EXPECT_TRUE(store.setStringList("empty", {}));
  }  // deleting the store writes what is pending
  PreferencesStore store(path);
  EXPECT_EQ(store.getString("text"), QString::fromUtf8("שלום \"x\"\n"));
  EXPECT_EQ(store.getInt("int"), 2);
  EXPECT_EQ(store.getInt("big"), 9007199254740993LL);
  EXPECT_EQ(store.getDouble("real"), 2.0);
  EXPECT_EQ(store.getDouble("fraction"), 0.1);
  EXPECT_EQ(store.getBool("flag"), false);
  EXPECT_EQ(store.getStringList("list"), (QStringList{"a", "", QString::fromUtf8("ב")}));
  EXPECT_EQ(store.getStringList("empty"), QStringList());
  EXPECT_EQ(store.keys().size(), 8);
}

TEST(PreferencesStore, IntegerAndRealStayDistinct) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.json");
  {
    PreferencesStore store(path);
    store.setInt("two", 2);
    store.setDouble("twoReal", 2.0);
    store.setDouble("ten", 10.0);
  }
  const auto json = nlohmann::json::parse(readFile(path).toStdString());
  EXPECT_TRUE(json["two"].is_number_integer());
  EXPECT_TRUE(json["twoReal"].is_number_float());
  EXPECT_NE(readFile(path).indexOf("10.0"), -1);  // written back as a real

  PreferencesStore store(path);
  EXPECT_EQ(store.getInt("two"), 2);
  EXPECT_EQ(store.getInt("twoReal"), std::nullopt);  // a real never reads as an integer
  EXPECT_EQ(store.getDouble("two"), 2.0);            // an integer reads as a real
  // Changing 2 to 2.0 is a change of kind, so it is written.
  store.setDouble("two", 2.0);
  EXPECT_TRUE(store.hasPendingChanges());
  ASSERT_TRUE(store.flush());
  EXPECT_TRUE(nlohmann::json::parse(readFile(path).toStdString())["two"].is_number_float());
}

TEST(PreferencesStore, ValuesOfAnotherKindReadAsMissing) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.json");
  writeFile(path, R"({"theme_mode": 1, "n": "3", "flag": 1, "list": ["a", 2], "obj": {"k": 1}, "neg": -5})");
  PreferencesStore store(path);
  EXPECT_TRUE(store.contains("theme_mode"));
  EXPECT_EQ(store.getString("theme_mode"), std::nullopt);
  EXPECT_EQ(store.getInt("n"), std::nullopt);
  EXPECT_EQ(store.getBool("flag"), std::nullopt);
  EXPECT_EQ(store.getStringList("list"), std::nullopt);
  EXPECT_EQ(store.getString("obj"), std::nullopt);
  EXPECT_EQ(store.getInt("neg"), -5);
  EXPECT_EQ(store.getString("missing"), std::nullopt);
  EXPECT_FALSE(store.setDouble("nan", std::nan("")));
  EXPECT_FALSE(store.contains("nan"));
  // Entries the application does not know are kept on the next write.
  store.setString("added", "x");
  ASSERT_TRUE(store.flush());
  EXPECT_EQ(nlohmann::json::parse(readFile(path).toStdString())["obj"]["k"], 1);
}

TEST(PreferencesStore, DamagedFileIsKeptAsBackupAndDefaultsAreUsed) {
  for (const QByteArray& damaged : {QByteArray("{\"app_language\": \"en\", "), QByteArray("[1, 2]"), QByteArray("")}) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    writeFile(path, damaged);
    PreferencesStore store(path);
    EXPECT_TRUE(store.keys().isEmpty());
    ASSERT_FALSE(store.damagedFileBackup().isEmpty()) << damaged.toStdString();
    EXPECT_EQ(readFile(store.damagedFileBackup()), damaged);
    EXPECT_FALSE(QFile::exists(path));

    // A second damaged file at another start gets its own backup.
    store.setString("k", "v");
    ASSERT_TRUE(store.flush());
    writeFile(path, "not json");
    PreferencesStore again(path);
    EXPECT_NE(again.damagedFileBackup(), store.damagedFileBackup());
    EXPECT_EQ(readFile(store.damagedFileBackup()), damaged);
  }
}

TEST(PreferencesStore, UnreadableFileIsNeverOverwritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.json");
  ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be: it cannot be read
  PreferencesStore store(path);
  EXPECT_FALSE(store.setString("k", "v"));
  EXPECT_FALSE(store.hasPendingChanges());
  EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(PreferencesStore, WritesAreCoalesced) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.json");
  PreferencesStore::Options fast;
  fast.writeDelayMs = 50;
  PreferencesStore store(path, fast);
  for (int i = 0; i < 100; ++i) store.setInt("counter", i);
  EXPECT_FALSE(QFile::exists(path));  // nothing written yet
  ASSERT_TRUE(testutil::waitUntil([&] { return !store.hasPendingChanges(); }));
  EXPECT_EQ(nlohmann::json::parse(readFile(path).toStdString())["counter"], 99);

  // An unchanged value schedules nothing.
  store.setInt("counter", 99);
  EXPECT_FALSE(store.hasPendingChanges());
}

TEST(PreferencesStore, PendingChangesAreWrittenWhenTheApplicationQuits) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.json");
  PreferencesStore::Options slow;
  slow.writeDelayMs = 60000;
  PreferencesStore store(path, slow);
  store.setString("k", "v");
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  EXPECT_FALSE(store.hasPendingChanges());
  EXPECT_EQ(PreferencesStore(path).getString("k"), "v");
}

TEST(PreferencesStore, FailedWriteIsReportedAndRetried) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("blocked");
  const QString path = folder + "/p.json";
  writeFile(folder, "a file where the folder should be");
  PreferencesStore store(path);
  QSignalSpy failed(&store, &PreferencesStore::writeFailed);
  store.setString("k", "v");
  EXPECT_FALSE(store.flush());
  EXPECT_EQ(failed.count(), 1);
  EXPECT_TRUE(store.hasPendingChanges());
  EXPECT_EQ(store.getString("k"), "v");  // nothing lost in memory

  QFile::remove(folder);
  EXPECT_TRUE(store.flush());
  EXPECT_EQ(PreferencesStore(path).getString("k"), "v");
}

TEST(PreferencesStoreDeathTest, CrashBetweenWriteAndRenameLeavesTheOldFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QTemporaryDir dir;
  const QString path = dir.filePath("p.json");
  {
    PreferencesStore store(path);
    store.setString("k", "old");
  }
  const QByteArray before = readFile(path);
  EXPECT_EXIT(
      {
        PreferencesStore::Options crash;
        crash.beforeCommit = [] { _exit(7); };
        PreferencesStore store(path, crash);
        store.setString("k", "new");
        store.flush();
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(readFile(path), before);
  EXPECT_EQ(PreferencesStore(path).getString("k"), "old");
}

TEST(PreferencesStore, DelayedWritesLeaveTheCallingThreadInOrderAndReportFailures) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("blocked");
  const QString path = folder + "/p.json";
  std::atomic<QThread*> writer = nullptr;
  PreferencesStore::Options fast;
  fast.writeDelayMs = 1;
  fast.beforeCommit = [&] { writer = QThread::currentThread(); };
  PreferencesStore store(path, fast);

  store.setString("k", "a");
  ASSERT_TRUE(testutil::waitUntil([&] { return !store.hasPendingChanges(); }));
  EXPECT_NE(writer.load(), nullptr);
  EXPECT_NE(writer.load(), QThread::currentThread());
  EXPECT_EQ(PreferencesStore(path).getString("k"), "a");

  // A delayed write on its way, then a flush: the flushed content is the one that stays.
  writer = nullptr;
  store.setString("k", "b");
  ASSERT_TRUE(testutil::waitUntil([&] { return writer.load() != nullptr; }));
  store.setString("k", "c");
  EXPECT_TRUE(store.flush());
  testutil::pump(20);
  EXPECT_EQ(PreferencesStore(path).getString("k"), "c");

  // A delayed write that fails is reported and its change stays pending.
  QSignalSpy failed(&store, &PreferencesStore::writeFailed);
  QDir(folder).removeRecursively();
  writeFile(folder, "a file where the folder should be");
  store.setString("k", "d");
  ASSERT_TRUE(testutil::waitUntil([&] { return failed.count() == 1; }));
  EXPECT_TRUE(store.hasPendingChanges());
  QFile::remove(folder);
  EXPECT_TRUE(store.flush());
  EXPECT_EQ(PreferencesStore(path).getString("k"), "d");
}
