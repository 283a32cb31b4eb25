/*
 * Follows user presets between the manager and the preferences store, where the whole list is kept
 * as JSON text under one key. Loading reads that text once; adding or deleting changes the list in
 * memory, saves it and notifies. Much of the suite guards against data loss: entries that cannot
 * be read are carried along on the next save, and a list that cannot be read as a whole is moved
 * to a second key.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <algorithm>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "app/core/services/preferences_store.h"
#include "app/features/effects/services/user_presets_manager.h"
#include "tests/effects/effects_test_util.h"

namespace {

constexpr const char* kKey = "user_effect_presets_v1";

// A missing key is parsed as JSON null, whose size is 0, so the size checks fail plainly instead
// of on a parse error.
nlohmann::ordered_json storedList(const PreferencesStore& store) {
  return nlohmann::ordered_json::parse(store.getString(kKey).value_or("null").toStdString());
}

// The list is stored as a string inside the preferences JSON, so it is encoded twice and dump()
// escapes its quotes. The caller owns the returned store.
PreferencesStore* storeWithPresets(const QTemporaryDir& dir, const std::string& presetsText) {
  nlohmann::json prefs;
  prefs[kKey] = presetsText;
  return new PreferencesStore(effectstest::writePreferences(dir, QByteArray::fromStdString(prefs.dump())));
}

}  // namespace

TEST(UserPresetsManager, SaveReloadAndDelete) {
  QTemporaryDir dir;
  PreferencesStore store(dir.filePath("preferences.json"));
  UserPresetsManager manager(&store);
  QSignalSpy notified(&manager.presetsNotifier(), &ChangeCounter::changed);
  manager.load();
  EXPECT_TRUE(manager.presets().isEmpty());

  const UserPreset warm = manager.addPreset(" Warm ", {{EffectType::temperature, 0.4}, {EffectType::exposure, 10}});
  const UserPreset twin = manager.addPreset(" Warm ", {{EffectType::contrast, -0.2}});
  EXPECT_NE(warm.id, twin.id);  // also when both are made within one millisecond
  EXPECT_EQ(warm.name, " Warm ");  // stored as given; the panel trims
  // One notification for each addPreset; the load() of an empty store above added none.
  EXPECT_EQ(notified.count(), 2);
  bool isNumber = false;
  warm.id.toLongLong(&isNumber);
  EXPECT_TRUE(isNumber);

  // The stored form: one list, effect names as keys, in effect order.
  const auto stored = storedList(store);
  ASSERT_EQ(stored.size(), 2u);
  // Temperature was passed first, yet exposure is written first, and the whole number 10 is stored
  // as 10.0.
  EXPECT_EQ(stored[0].dump(),
            R"({"id":")" + warm.id.toStdString() + R"(","name":" Warm ","values":{"exposure":10.0,"temperature":0.4}})");

  // A second manager on the same store has no memory of the first, so what it shows comes from the
  // stored text.
  UserPresetsManager reread(&store);
  reread.load();
  ASSERT_EQ(reread.presets().size(), 2);
  EXPECT_EQ(reread.presets()[0], warm);
  EXPECT_EQ(reread.presets()[1], twin);

  manager.deletePreset(warm.id);
  ASSERT_EQ(manager.presets().size(), 1);
  EXPECT_EQ(manager.presets()[0].id, twin.id);
  manager.deletePreset("no such id");  // still saves and notifies
  // Two additions and two deletions, the one with the unknown id included.
  EXPECT_EQ(notified.count(), 4);
  EXPECT_EQ(storedList(store).size(), 1u);
}

TEST(UserPresetsManager, ReadsTheStoredListOnce) {
  QTemporaryDir dir;
  std::unique_ptr<PreferencesStore> store(storeWithPresets(dir, R"([{"id":"1","name":"a","values":{}}])"));
  UserPresetsManager manager(store.get());
  manager.load();
  // The store now holds an empty list; a second read would leave no presets instead of one.
  store->setString(kKey, "[]");
  manager.load();
  EXPECT_EQ(manager.presets().size(), 1);
}

TEST(UserPresetsManager, AddingBeforeLoadingKeepsTheStoredPresets) {
  QTemporaryDir dir;
  std::unique_ptr<PreferencesStore> store(storeWithPresets(dir, R"([{"id":"1","name":"old","values":{"hue":0.5}}])"));
  UserPresetsManager manager(store.get());
  // There is no load() before this call on purpose. Adding has to read the stored list first, or
  // the save would replace the old preset with the new one alone.
  manager.addPreset("new", {});
  ASSERT_EQ(manager.presets().size(), 2);
  EXPECT_EQ(manager.presets()[0].name, "old");
  EXPECT_EQ(storedList(*store).size(), 2u);
}

// Damage is judged at two levels. A bad or unknown effect value costs only that value and the
// preset survives, while a wrong id, name or values container makes the entire entry unreadable.
TEST(UserPresetsManager, DamagedEntriesAreDroppedAlone) {
  struct Case {
    const char* name;
    std::string stored;
    QStringList names;  // presets read, in order
    int unreadable;     // entries left out
  } cases[] = {
      {"integer and unknown effect",
       R"([{"id":"1","name":"a","values":{"exposure":10,"sparkle":3}}])", {"a"}, 0},
      {"value that is no number", R"([{"id":"1","name":"a","values":{"exposure":"10","hue":true,"blur":0.5}}])",
       {"a"}, 0},
      {"values absent", R"([{"id":"1","name":"a"}])", {"a"}, 0},
      {"name missing", R"([{"id":"1","name":"a"},{"id":"2"},{"id":"3","name":"c"}])", {"a", "c"}, 1},
      {"id not a text", R"([{"id":2,"name":"b"},{"id":"3","name":"c"}])", {"c"}, 1},
      {"values not an object", R"([{"id":"1","name":"a","values":[1]},{"id":"3","name":"c"}])", {"c"}, 1},
      {"element not an object", R"([7,"x",{"id":"3","name":"c"}])", {"c"}, 2},
      {"empty list", "[]", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    std::unique_ptr<PreferencesStore> store(storeWithPresets(dir, c.stored));
    UserPresetsManager manager(store.get());
    manager.load();
    QStringList names;
    for (const UserPreset& p : manager.presets()) names << p.name;
    EXPECT_EQ(names, c.names);

    // The next save keeps the unreadable entries, after the presets.
    manager.addPreset("new", {});
    const auto stored = storedList(*store);
    // Readable presets, the new one and the unreadable entries add up: for "element not an object"
    // that is 1 + 1 + 2 = 4.
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(c.names.size() + 1 + c.unreadable));
    const auto original = nlohmann::ordered_json::parse(c.stored);
    int kept = 0;
    for (const auto& element : original) {
      // Counts each original entry that fromJson rejects and that still occurs unchanged in the
      // saved list.
      if (!UserPreset::fromJson(element)) kept += std::count(stored.begin(), stored.end(), element) > 0;
    }
    EXPECT_EQ(kept, c.unreadable);
  }

  QTemporaryDir dir;
  std::unique_ptr<PreferencesStore> store(
      storeWithPresets(dir, R"([{"id":"1","name":"a","values":{"exposure":10,"sparkle":3}}])"));
  UserPresetsManager manager(store.get());
  manager.load();
  ASSERT_EQ(manager.presets().size(), 1);
  // Only exposure is left: the integer 10 is read as 10.0 and the unknown "sparkle" is gone.
  EXPECT_EQ(manager.presets()[0].values, (EffectValueMap{{EffectType::exposure, 10.0}}));
}

TEST(UserPresetsManager, AnUnreadableListIsKeptAside) {
  // The first text is not JSON at all; the second is valid JSON but an object where a list is
  // expected.
  for (const std::string text : {"not json {", R"({"id":"1","name":"a"})"}) {
    SCOPED_TRACE(text);
    QTemporaryDir dir;
    std::unique_ptr<PreferencesStore> store(storeWithPresets(dir, text));
    UserPresetsManager manager(store.get());
    manager.load();
    EXPECT_TRUE(manager.presets().isEmpty());
    manager.addPreset("new", {});
    EXPECT_EQ(storedList(*store).size(), 1u);
    // The old text survives word for word under the second key, while the main key holds a fresh
    // list with just the new preset.
    EXPECT_EQ(store->getString(QString(kKey) + "_unreadable"), QString::fromStdString(text));
  }
}

TEST(UserPresetsManager, AListStoredAsAnArrayInsteadOfATextIsKeptAside) {
  QTemporaryDir dir;
  const nlohmann::json array = nlohmann::json::array({{{"id", "1"}, {"name", "a"}}});
  const QString path = effectstest::writePreferences(dir, QByteArray::fromStdString(nlohmann::json{{kKey, array}}.dump()));
  {
    // This store lives only inside the block, so the one opened afterwards works from what reached
    // the file.
    PreferencesStore store(path);
    UserPresetsManager manager(&store);
    manager.load();
    EXPECT_TRUE(manager.presets().isEmpty());
    manager.addPreset("new", {});
  }
  PreferencesStore reread(path);
  EXPECT_EQ(storedList(reread).size(), 1u);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file is parsed directly to show that the value was set aside as the array it was, not
  // turned into text.
  EXPECT_EQ(nlohmann::json::parse(file.readAll().toStdString())[std::string(kKey) + "_unreadable"], array);
}
