/*
 * Drives PreferencesStore against real files in temporary folders and checks both what the store
 * answers and what is left on disk. Tests typically put a file or an obstacle in place, make a
 * store, change values, and read the result back as JSON or through a second store on the same
 * path. A change is held in memory first and reaches the file through flush(), a delayed write,
 * the destructor or the application's quitting. Options shortens the delays, and its beforeCommit
 * hook lets a test observe, hold or break off a write before the new file takes its place. The
 * full-disk child task is registered here by name and run in a process of its own by a later test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/core/localization/tr.h"
#include "app/core/services/preferences_store.h"
#include "base/whole_file.h"
#include "tests/support/test_util.h"

namespace {

// A file that cannot be opened and an empty file both give an empty array.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held. A failed ASSERT_TRUE leaves this helper but not the test that
// called it; the bytes are on disk once `f` is closed at the end of the scope.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Changes the starred list of the store at args[0], flushed at once or
// delayed (args[1]), where the disk is full: 0 when the store says so.
const testutil::ChildTask kChangeOnAFullDisk("preferences-change-on-a-full-disk", [](const testutil::ChildArgs& args) {
  // Any second argument other than "delayed" takes the flush branch.
  const bool delayed = args.at(1) == "delayed";
  PreferencesStore::Options options;
  options.writeDelayMs = 1;
  PreferencesStore store(QString::fromStdString(args.at(0)), options);
  QString told;
  QObject::connect(&store, &PreferencesStore::writeFailed, [&](const QString& message) { told = message; });
  store.setStringList("starred", {"a.jpg", "b.jpg"});
  // The exit code tells the parent which check failed: 1 when no failure came out of the write, 2
  // when the message is wrong or differs from failureNotice(), 3 when the change is not counted as
  // unsaved. After flush() no events are processed, so the signal must have been delivered by the
  // time it returns.
  if (delayed ? !testutil::waitUntil([&] { return !told.isEmpty(); }) : store.flush()) return 1;
  if (!told.contains(loc::tr("אין מספיק מקום פנוי בדיסק")) || store.failureNotice() != told) return 2;
  return store.hasUnsavedChanges() ? 0 : 3;
});

}  // namespace

TEST(PreferencesStore, EveryKindOfValueSurvivesARestart) {
  QTemporaryDir dir;
  const QString path = dir.filePath("sub/preferences.json");  // the folder is made on the first write
  {
    PreferencesStore store(path);
    EXPECT_TRUE(store.setString("text", QString::fromUtf8("שלום \"x\"\n")));
    EXPECT_TRUE(store.setInt("int", 2));
    // This is 2^53 + 1. Passing through a double would turn it into 9007199254740992, so the check
    // after the restart shows that integers stay integers all the way.
    EXPECT_TRUE(store.setInt("big", 9007199254740993LL));  // beyond a double's exact range
    EXPECT_TRUE(store.setDouble("real", 2.0));
    EXPECT_TRUE(store.setDouble("fraction", 0.1));
    EXPECT_TRUE(store.setBool("flag", false));
    EXPECT_TRUE(store.setStringList("list", {"a", "", QString::fromUtf8("ב")}));
    // An empty list must come back as an empty list, not as a missing value.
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
  // One key for each of the eight values set, so the store adds no entries of its own.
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
  // nlohmann::json compares 2 and 2.0 as equal, so telling this change from no change takes a look
  // at the type as well.
  EXPECT_TRUE(store.hasPendingChanges());
  ASSERT_TRUE(store.flush());
  EXPECT_TRUE(nlohmann::json::parse(readFile(path).toStdString())["two"].is_number_float());
}

TEST(PreferencesStore, ValuesOfAnotherKindReadAsMissing) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.json");
  // Most entries are read below by a getter of another type. In "list" the single number 2 makes
  // the whole list read as missing, rather than giving a list of just "a".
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
  // JSON has no way to write NaN, so the value is refused and no key is made for it.
  EXPECT_FALSE(store.setDouble("nan", std::nan("")));
  EXPECT_FALSE(store.contains("nan"));
  // Entries the application does not know are kept on the next write.
  store.setString("added", "x");
  ASSERT_TRUE(store.flush());
  EXPECT_EQ(nlohmann::json::parse(readFile(path).toStdString())["obj"]["k"], 1);
}

// The three contents differ in kind: JSON cut short, valid JSON whose outermost value is not an
// object, and an empty file.
TEST(PreferencesStore, DamagedFileIsKeptAsBackupAndDefaultsAreUsed) {
  for (const QByteArray& damaged : {QByteArray("{\"app_language\": \"en\", "), QByteArray("[1, 2]"), QByteArray("")}) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    writeFile(path, damaged);
    PreferencesStore store(path);
    EXPECT_TRUE(store.keys().isEmpty());
    ASSERT_FALSE(store.damagedFileBackup().isEmpty()) << damaged.toStdString();
    EXPECT_EQ(readFile(store.damagedFileBackup()), damaged);
    // The damaged file no longer stands at its own path, so the next write starts a new file
    // there.
    EXPECT_FALSE(QFile::exists(path));

    // A second damaged file at another start gets its own backup.
    store.setString("k", "v");
    // A good file has to be in place again before it is damaged a second time; the second store
    // then finds a backup name already taken.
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
  // The change is refused outright rather than held in memory, so no later write is left waiting
  // that could replace what stands at the path.
  EXPECT_FALSE(store.hasPendingChanges());
  EXPECT_TRUE(QFileInfo(path).isDir());
}

// The first case fails when the store is made, so changes are refused. In the second there is no
// file to read and the start looks like a new profile: changes are taken, and the trouble shows
// once they have to be saved.
TEST(PreferencesStore, AStoreThatCannotKeepChangesSaysWhyAndWhetherAnyAreUnsaved) {
  struct Case {
    const char* name;
    std::function<void(const QString& path)> block;  // before the store is made
    bool toldAtStart;
    bool changeTaken;
    bool unsaved;
  } cases[] = {
      {"a folder in place of the file", [](const QString& path) { QDir().mkpath(path); }, true, false, true},
      {"a file in place of its folder",
       [](const QString& path) { writeFile(QFileInfo(path).path(), "not a folder"); }, false, true, true},
      {"a writable place", [](const QString&) {}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/p.json");
    // Must come before the store is made, because the store reads its file on construction.
    c.block(path);
    PreferencesStore store(path);
    EXPECT_EQ(!store.failureNotice().isEmpty(), c.toldAtStart) << store.failureNotice().toStdString();
    EXPECT_FALSE(store.hasUnsavedChanges()) << "nothing changed yet";
    QSignalSpy refused(&store, &PreferencesStore::changeRefused);
    EXPECT_EQ(store.setString("k", "v"), c.changeTaken);
    // Removing a key that was not stored follows the same rule as setting one. With setString
    // above, that makes two refusals in the first case.
    EXPECT_EQ(store.remove("other"), c.changeTaken);
    EXPECT_EQ(refused.count(), c.changeTaken ? 0 : 2) << "each refused change is told";
    // Asked straight after the changes, with no flush() or wait in the test. In the writable place
    // the answer has to be false all the same.
    EXPECT_EQ(store.hasUnsavedChanges(), c.unsaved);
    EXPECT_EQ(!store.failureNotice().isEmpty(), c.unsaved) << "the cause, while it lasts";
  }
}

TEST(PreferencesStore, WritesAreCoalesced) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.json");
  PreferencesStore::Options fast;
  fast.writeDelayMs = 50;
  PreferencesStore store(path, fast);
  // All hundred changes fall within one delay, so one write carrying the last value, 99, is
  // enough.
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
  // A minute's delay keeps the delayed write out of this test, and the store is still alive at the
  // checks, so its destructor cannot have done the writing either.
  slow.writeDelayMs = 60000;
  PreferencesStore store(path, slow);
  store.setString("k", "v");
  // The timer fires once exec() is running; a call to exit() before exec() would have no effect.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  EXPECT_FALSE(store.hasPendingChanges());
  EXPECT_EQ(PreferencesStore(path).getString("k"), "v");
}

TEST(PreferencesStore, FailedWriteIsReportedAndRetried) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("blocked");
  const QString path = folder + "/p.json";
  // With a file standing at the folder's name, the folder cannot be made and the write fails.
  writeFile(folder, "a file where the folder should be");
  PreferencesStore store(path);
  QSignalSpy failed(&store, &PreferencesStore::writeFailed);
  store.setString("k", "v");
  EXPECT_FALSE(store.flush());
  EXPECT_EQ(failed.count(), 1);
  // Since the change stays pending, the second flush() below succeeds without setting the value
  // again.
  EXPECT_TRUE(store.hasPendingChanges());
  EXPECT_EQ(store.getString("k"), "v");  // nothing lost in memory

  QFile::remove(folder);
  EXPECT_TRUE(store.flush());
  EXPECT_EQ(PreferencesStore(path).getString("k"), "v");
}

TEST(PreferencesStoreDeathTest, CrashBetweenWriteAndRenameLeavesTheOldFile) {
  // The "threadsafe" style starts the child by running the test program anew instead of going on
  // from a fork of this process, which matters where other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QTemporaryDir dir;
  const QString path = dir.filePath("p.json");
  {
    PreferencesStore store(path);
    store.setString("k", "old");
  }
  const QByteArray before = readFile(path);
  // _exit() runs no destructors, so the store gets no second chance to write on the way out. Exit
  // code 7 shows that the write came as far as the hook.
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

// A full disk: the write of a change (at once or delayed) fails, the old file
// keeps every byte, the store says the disk is full and that changes are
// unsaved, and a later start finds everything that was written before.
TEST(PreferencesStore, AChangeThatDoesNotFitLeavesTheFileWholeAndSaysTheDiskIsFull) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.json");
  {
    PreferencesStore store(path);
    store.setInt("event_pages_printed_v1", 12);
    store.setStringList("starred", {"a.jpg"});
  }
  const QByteArray before = readFile(path);
  for (const bool delayed : {false, true}) {
    // The limit is the exact size of the present file. The child makes the starred list longer,
    // from one name to two, so its new content cannot fit. Both runs can use the same limit
    // because the first must leave the file unchanged.
    const int result = testutil::runChild("preferences-change-on-a-full-disk",
                                          {path.toStdString(), delayed ? "delayed" : "at once"},
                                          {.fileSizeLimit = std::uintmax_t(before.size())});
    EXPECT_EQ(result, 0) << "delayed " << delayed;
    EXPECT_EQ(readFile(path), before) << "delayed " << delayed;
    // Just the preferences file remains: the failed write leaves no temporary file behind, and
    // hidden ones are counted too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  }
  PreferencesStore later(path);
  EXPECT_EQ(later.getInt("event_pages_printed_v1"), 12);
  EXPECT_EQ(later.getStringList("starred"), QStringList{"a.jpg"});
  EXPECT_TRUE(later.damagedFileBackup().isEmpty());
}

TEST(PreferencesStore, DelayedWritesLeaveTheCallingThreadInOrderAndReportFailures) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("blocked");
  const QString path = folder + "/p.json";
  // Set by the hook on the writing thread and read here, hence atomic. It is declared before the
  // store because the hook refers to it and the store may still write while it is being destroyed.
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
  // Waits until the write of "b" has reached the hook, so that "c" is set while an older write is
  // under way.
  ASSERT_TRUE(testutil::waitUntil([&] { return writer.load() != nullptr; }));
  store.setString("k", "c");
  EXPECT_TRUE(store.flush());
  // Leaves time for a late write of "b" to land; if it could replace the flushed file, the next
  // check would read "b".
  testutil::pump(20);
  EXPECT_EQ(PreferencesStore(path).getString("k"), "c");

  // A delayed write that fails is reported and its change stays pending.
  QSignalSpy failed(&store, &PreferencesStore::writeFailed);
  // The earlier writes made this folder, so it has to go before a file can take its name.
  QDir(folder).removeRecursively();
  writeFile(folder, "a file where the folder should be");
  store.setString("k", "d");
  ASSERT_TRUE(testutil::waitUntil([&] { return failed.count() == 1; }));
  EXPECT_TRUE(store.hasPendingChanges());
  QFile::remove(folder);
  EXPECT_TRUE(store.flush());
  EXPECT_EQ(PreferencesStore(path).getString("k"), "d");
}

// A value is set aside when the getter matching the new type could not have read it. So 7.0 is
// kept when an integer is written, while 7 is not when a real is written, since integers read as
// reals. A stored null is replaced without a copy.
TEST(PreferencesStore, AValueOfAnotherKindIsKeptAsideBeforeItIsReplaced) {
  struct Case {
    const char* name;
    const char* stored;  // the value under "k" in the file
    std::function<void(PreferencesStore&)> write;
    bool keptAside;
  } cases[] = {
      {"a list where a text is written", R"([{"id": "1"}])", [](auto& s) { s.setString("k", "[]"); }, true},
      {"an object where a text is written", R"({"2025-03-07": {"pages": 4}})", [](auto& s) { s.setString("k", "{}"); }, true},
      {"a text where an integer is written", R"("7")", [](auto& s) { s.setInt("k", 0); }, true},
      {"a real where an integer is written", "7.0", [](auto& s) { s.setInt("k", 0); }, true},
      {"a text where a list of texts is written", R"("[\"a\"]")", [](auto& s) { s.setStringList("k", {}); }, true},
      {"a list holding a number where a list of texts is written", R"(["a", 2])",
       [](auto& s) { s.setStringList("k", {}); }, true},
      {"an integer where a real is written", "7", [](auto& s) { s.setDouble("k", 1.5); }, false},
      {"a text where a text is written", R"("old")", [](auto& s) { s.setString("k", "new"); }, false},
      {"null", "null", [](auto& s) { s.setInt("k", 1); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    // The value is pasted in as text, so 7.0 reaches the file spelled as a real.
    writeFile(path, QByteArray(R"({"k": )") + c.stored + "}");
    const auto original = nlohmann::json::parse(c.stored);
    {
      PreferencesStore store(path);
      QSignalSpy kept(&store, &PreferencesStore::unreadableKeptAside);
      c.write(store);
      EXPECT_EQ(kept.count(), c.keptAside ? 1 : 0);
      EXPECT_EQ(store.keptAsideKeys(), c.keptAside ? QStringList{"k_unreadable"} : QStringList());
    }
    // The store is gone by now, and its destructor has written the change.
    const auto written = nlohmann::json::parse(readFile(path).toStdString());
    if (c.keptAside) {
      EXPECT_EQ(written["k_unreadable"], original);
      // Needed beside the comparison above because 7 and 7.0 compare equal; a real kept as an
      // integer would pass unnoticed.
      EXPECT_EQ(written["k_unreadable"].type(), original.type());
    } else {
      EXPECT_FALSE(written.contains("k_unreadable"));
    }
  }
}

TEST(PreferencesStore, KeptValuesNeverReplaceOneAnother) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.json");
  writeFile(path, R"({"k": ["first"], "k_unreadable": "kept earlier"})");
  PreferencesStore store(path);
  // "k_unreadable" already holds a different value, so ["first"] goes to the next free number, 2.
  // The repeated call finds it there and returns the same key.
  EXPECT_EQ(store.keepAside("k"), "k_unreadable_2");
  EXPECT_EQ(store.keepAside("k"), "k_unreadable_2") << "the same value is kept once";
  // This form keeps the text it is given instead of what is stored under "k". "second" matches
  // neither kept value and gets number 3, while "kept earlier" is found under the unnumbered key
  // and adds nothing.
  EXPECT_EQ(store.keepAside("k", "second"), "k_unreadable_3");
  EXPECT_EQ(store.keepAside("k", "kept earlier"), "k_unreadable");
  EXPECT_EQ(store.keepAside("missing"), "");
  ASSERT_TRUE(store.flush());
  const auto written = nlohmann::json::parse(readFile(path).toStdString());
  EXPECT_EQ(written["k_unreadable"], "kept earlier");
  EXPECT_EQ(written["k_unreadable_2"], nlohmann::json::array({"first"}));
  EXPECT_EQ(written["k_unreadable_3"], "second");
  // Names the keys added by this store; "k_unreadable" came with the file and is left out.
  EXPECT_EQ(store.keptAsideKeys(), (QStringList{"k_unreadable_2", "k_unreadable_3"}));
}

TEST(PreferencesStore, DeepOrHugeFilesAreKeptAsideAndNoWriteGrowsWithTheNesting) {
  // Puts `depth` arrays inside one object, which makes depth + 1 levels: deep(64) has 65 and is
  // refused, deep(63) has 64 and is read.
  const auto deep = [](int depth) {
    return QByteArray(R"({"k": )") + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
  };
  struct Case {
    const char* name;
    QByteArray content;
  } cases[] = {
      {"100,000 deep", deep(100000)},
      {"10,000 deep", deep(10000)},
      {"65 deep", deep(64)},  // the outer object is one level
      {"larger than 32 MiB", QByteArray(R"({"k": ")") + QByteArray(33 << 20, 'x') + "\"}"},
  };
  // The last case is shallow and well formed; 33 << 20 characters put it past 32 MiB, so size
  // alone turns it away.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    writeFile(path, c.content);
    PreferencesStore store(path);
    EXPECT_TRUE(store.keys().isEmpty());
    ASSERT_FALSE(store.damagedFileBackup().isEmpty());
    EXPECT_EQ(readFile(store.damagedFileBackup()), c.content);
  }

  // 64 levels are read, and written back in about the size they were read.
  QTemporaryDir dir;
  const QString path = dir.filePath("p.json");
  writeFile(path, deep(63));
  {
    PreferencesStore store(path);
    EXPECT_TRUE(store.damagedFileBackup().isEmpty());
    EXPECT_TRUE(store.contains("k"));
    store.setString("other", "x");
  }
  // deep(63) is 133 bytes long, so the limit is 173. The added entry takes about a dozen bytes,
  // whereas indenting the output would add a line per bracket, longer with every level.
  EXPECT_LT(readFile(path).size(), deep(63).size() + 40);
}

TEST(PreferencesStore, ANewProfileIsPrivateWhateverTheUmask) {
  // With a umask of 0 the system takes no permission bits away, so the modes checked below come
  // from the code that makes the files and folders.
  testutil::ScopedUmask open(0);
  QTemporaryDir dir;
  const QString folder = dir.filePath("share/Stickora");
  const QString path = folder + "/preferences.json";
  {
    PreferencesStore store(path);
    store.setString("k", "v");
    ASSERT_TRUE(store.flush());
  }
  EXPECT_EQ(testutil::permissionBits(folder.toStdString()), 0700);
  // The folder in between is made by the store as well and must be just as private.
  EXPECT_EQ(testutil::permissionBits(dir.filePath("share").toStdString()), 0700);
  EXPECT_EQ(testutil::permissionBits(path.toStdString()), 0600);

  // Writing into the existing file leaves its mode alone, so the backup is made from a file that
  // is already 0600.
  writeFile(path, "{ damaged");
  PreferencesStore again(path);
  EXPECT_EQ(testutil::permissionBits(again.damagedFileBackup().toStdString()), 0600);
}

TEST(PreferencesStore, AFailingDiskIsReportedOnceAndTriedAgainByItself) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("blocked");
  const QString path = folder + "/p.json";
  writeFile(folder, "a file where the folder should be");
  PreferencesStore::Options fast;
  fast.writeDelayMs = 1;
  fast.retryDelayMs = 20;
  PreferencesStore store(path, fast);
  QSignalSpy failed(&store, &PreferencesStore::writeFailed);
  store.setString("k", "a");
  ASSERT_TRUE(testutil::waitUntil([&] { return failed.count() == 1; }));
  EXPECT_TRUE(failed[0][0].toString().contains(path)) << failed[0][0].toString().toStdString();
  store.setString("k", "b");
  EXPECT_FALSE(store.flush());
  // With a retry delay of 20 ms, this leaves room for about five tries. Neither they, the changed
  // value nor the failed flush() may add a message.
  testutil::pump(100);  // several retries meanwhile
  EXPECT_EQ(failed.count(), 1) << "one message for one cause";

  // Once the cause is gone the last change reaches the file without any call.
  QFile::remove(folder);
  ASSERT_TRUE(testutil::waitUntil([&] { return !store.hasPendingChanges(); }));
  EXPECT_EQ(PreferencesStore(path).getString("k"), "b");

  // A new failure after a success is told again.
  QFile::remove(path);
  QDir(folder).removeRecursively();
  writeFile(folder, "blocked again");
  // Nothing is pending after the successful retry, so a new change is needed to start another
  // write.
  store.setString("k", "c");
  ASSERT_TRUE(testutil::waitUntil([&] { return failed.count() == 2; }));
}

// Each try writes a new file of its own name beside the store's: a full disk
// is still the one failure, told once while it lasts, and told again when it
// comes back after a write got through.
TEST(PreferencesStore, AFullDiskIsToldOnceWhileItIsTriedAgain) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.json");
  {
    PreferencesStore store(path);
    store.setString("k", "old");
  }
  PreferencesStore::Options fast;
  fast.writeDelayMs = 1;
  fast.retryDelayMs = 5;
  PreferencesStore store(path, fast);
  QSignalSpy failed(&store, &PreferencesStore::writeFailed);
  // Each value is longer than the one in the file at that moment (3, then 31, then 38 characters),
  // so a limit set to the current file size stops both writes.
  for (const char* value : {"a value longer than the old one", "another value longer than the last one"}) {
    SCOPED_TRACE(value);
    const qsizetype toldBefore = failed.count();
    const QByteArray before = readFile(path);
    {
      // The limit is lifted at the end of this scope, and the next retry then gets through.
      testutil::ScopedFileSizeLimit full(std::uintmax_t(before.size()));
      store.setString("k", QString::fromLatin1(value));
      ASSERT_TRUE(testutil::waitUntil([&] { return failed.count() > toldBefore; }));
      testutil::pump(200);  // tried again many times meanwhile
      EXPECT_EQ(failed.count(), toldBefore + 1) << "one notice for one failure";
      const QString told = failed.last()[0].toString();
      EXPECT_TRUE(told.contains(loc::tr("אין מספיק מקום פנוי בדיסק"))) << told.toStdString();
      // The temporary name differs from try to try. A message containing it would change each time
      // and could not be recognised as the same failure.
      EXPECT_FALSE(told.contains(QLatin1String(base::kReplaceTempPrefix))) << told.toStdString();
      EXPECT_EQ(readFile(path), before);
    }
    // Room again: the change is written by itself.
    ASSERT_TRUE(testutil::waitUntil([&] { return !store.hasPendingChanges(); }));
    EXPECT_EQ(PreferencesStore(path).getString("k"), QString::fromLatin1(value));
  }
  EXPECT_EQ(failed.count(), 2);
}

TEST(PreferencesStore, ADelayedWriteThatFailsWhileFlushWaitsIsNotSuccess) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.json");
  // Shared with the hook, which runs on the writing thread, and declared before the store so that
  // they outlive it.
  std::atomic<bool> started = false, release = false, block = true;
  PreferencesStore::Options options;
  options.writeDelayMs = 1;
  options.retryDelayMs = 20;
  options.beforeCommit = [&] {
    // exchange() returns the former value, so the first write alone goes on to be held and
    // spoiled; later ones, the retries included, pass straight through.
    if (!block.exchange(false)) return;
    started = true;
    while (!release) QThread::msleep(1);
    // The file's place is taken: this write cannot be put in place.
    QDir().mkpath(path + "/taken");
  };
  PreferencesStore store(path, options);
  QSignalSpy failed(&store, &PreferencesStore::writeFailed);
  store.setString("k", "changed just before quitting");
  ASSERT_TRUE(testutil::waitUntil([&] { return started.load(); }));
  // Has to come before flush(): the hook holds the write under way until this is set, and flush()
  // waits for that write.
  release = true;
  EXPECT_FALSE(store.flush());
  // The delayed write and the flush together give one message, not two.
  EXPECT_EQ(failed.count(), 1);
  EXPECT_TRUE(store.hasPendingChanges());

  // Frees the path. The retry, due every 20 ms, then writes the change with no further call to the
  // store.
  QDir(path).removeRecursively();
  ASSERT_TRUE(testutil::waitUntil([&] { return !store.hasPendingChanges(); }));
  EXPECT_EQ(PreferencesStore(path).getString("k"), "changed just before quitting");
}
