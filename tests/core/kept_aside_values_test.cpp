// Stored values the program cannot read are kept aside before anything is
// written over them, under the store's numbered keys, and told once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/stats/event_stats_service.h"
#include "app/shared/message_bar.h"
#include "app/shared/stored_data_notices.h"
#include "tests/core/core_test_util.h"
#include "tests/support/test_util.h"

namespace {

using json = nlohmann::json;

// What the program does on its next start with the stored values: loads the
// print settings and saves them back, loads the statistics, or saves a
// margin preset.
const std::function<void()> kStartPrintPanel = [] {
  // Load and save run back to back, so whatever load() falls back to for a damaged value is
  // written over the same key at once; the original survives only if it was set aside first.
  PrintPreferencesService::save(PrintPreferencesService::load());
};
const std::function<void()> kStartStatistics = [] { EventStatsService().init(); };
const std::function<void()> kSaveAPreset = [] {
  PrintPreferencesService::addUserMarginPreset("Narrow", 1, 1, 1, 1);
};

// Each case writes a preferences file, makes a store on it, runs the start step twice and then
// compares the file on disk and the message shown in the window. The files themselves are valid
// JSON: the damage sits inside single values, so the store loads and the valid neighbours can be
// checked too.
TEST(KeptAsideValues, DamagedValuesAreKeptAsideAndToldOnceWhileTheValidOnesStay) {
  // 100,000 opening and as many closing brackets. It is stored as a JSON string, so the nesting is
  // met by whoever parses that text, not by the parse of the file around it.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    const char* name;
    json stored;  // beside "app_language": "en"
    std::function<void()> start;
    json keptAside;  // key → the value it keeps
    // Can be smaller than keptAside, which also lists values that stay where they were. The
    // counters case lists four keys, but two of them are valid and keep their own names, so 2 is
    // expected.
    int newlyKept;   // of those
    // Left empty, the notice is expected to have no second line.
    QStringList named = {};  // what the notice says was set aside
  } cases[] = {
      {"print settings cut short",
       {{"print_prefs_v2", R"({"lastPrinter": "Office", "rows": 3, "col)"}},
       kStartPrintPanel,
       {{"print_prefs_v2_unreadable", R"({"lastPrinter": "Office", "rows": 3, "col)"}},
       1},
      {"print settings holding a deep text", {{"print_prefs_v2", deep}}, kStartPrintPanel,
       {{"print_prefs_v2_unreadable", deep}}, 1},
      {"counters stored as texts",
       {{"event_start_ts_v1", 1700000000000},
        {"event_pages_printed_v1", "40"},
        {"event_jobs_count_v1", "9"},
        {"event_total_cost_v1", 12.5}},
       kStartStatistics,
       {{"event_start_ts_v1", 1700000000000},
        {"event_pages_printed_v1_unreadable", "40"},
        {"event_jobs_count_v1_unreadable", "9"},
        {"event_total_cost_v1", 12.5}},
       2,
       {loc::tr("מספר הדפים שהודפסו"), loc::tr("מספר עבודות ההדפסה")}},
      {"a second damaged margin-preset list",
       {{"user_margin_presets_v1", "[{\"id\": 2"}, {"user_margin_presets_v1_unreadable", "[{\"id\": 1"}},
       kSaveAPreset,
       {{"user_margin_presets_v1_unreadable", "[{\"id\": 1"}, {"user_margin_presets_v1_unreadable_2", "[{\"id\": 2"}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    coretest::CleanState clean;
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    json content = c.stored;
    content["app_language"] = "en";
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray::fromStdString(content.dump()));
    }
    auto owned = std::make_unique<PreferencesStore>(path);
    // Taken before the move below, which leaves `owned` null; the store object itself stays at the
    // same address.
    PreferencesStore& store = *owned;
    ServiceLocator::registerSingleton(std::move(owned));
    QWidget window;
    window.resize(400, 300);
    window.show();
    // Made before the first start, so it is already there when a value is set aside.
    new StoredDataNotices(store, &window);

    c.start();
    c.start();  // a second start keeps nothing more
    // Puts the pending changes in the file, which is read directly below.
    ASSERT_TRUE(store.flush());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const json written = json::parse(file.readAll().toStdString());
    // Compares just the listed keys, so other entries that a start writes do not matter here.
    for (const auto& [key, value] : c.keptAside.items()) {
      ASSERT_TRUE(written.contains(key)) << key;
      EXPECT_EQ(written[key], value) << key;
    }
    // Counts what this store set aside itself. In the margin-preset case the `_unreadable` entry
    // was in the file beforehand, so the new `_unreadable_2` is the one that counts.
    EXPECT_EQ(store.keptAsideKeys().size(), c.newlyKept) << store.keptAsideKeys().join(' ').toStdString();
    EXPECT_EQ(written["app_language"], "en");

    ASSERT_TRUE(testutil::waitUntil([&] { return MessageBar::current(&window) != nullptr; }));
    QString notice = loc::tr("חלק מהנתונים השמורים לא ניתנו לקריאה. עותק שלהם נשמר ב-{0}", loc::isolated(path));
    if (!c.named.isEmpty()) notice += "\n" + loc::tr("הושמו בצד: {0}", c.named.join(", "));
    EXPECT_EQ(MessageBar::current(&window)->text(), notice);
    // Gives a second notice time to arrive; it would queue behind the one on show.
    testutil::pump(30);
    EXPECT_EQ(MessageBar::current(&window)->queuedCount(), 0) << "told once";
  }
}

}  // namespace
