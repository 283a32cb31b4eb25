/*
 * Takes Hebrew texts through loc::tr and the translation table, and the language choice through
 * AppLocale and the preferences store. The Hebrew text is itself the key, so a missing row still
 * leaves something to show. Further tests feed small tables to the parser and check its
 * complaints, then parse the application's own table. The language is global state, so the tests
 * that switch it hold a CleanState.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/localization/translation_table.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "tests/core/core_test_util.h"

namespace {

// The locator owns the store, and the returned reference is good for as long as it stays
// registered. A CleanState per use is needed, because registering the same type twice throws.
PreferencesStore& registerStore(const QTemporaryDir& dir) {
  ServiceLocator::registerSingleton(std::make_unique<PreferencesStore>(dir.filePath("prefs.json")));
  return ServiceLocator::get<PreferencesStore>();
}

}  // namespace

TEST(Translation, FillsPlaceholdersInBothLanguages) {
  coretest::CleanState clean;
  struct Case {
    const char* text;
    QStringList args;
    const char* hebrew;
    const char* english;
  } cases[] = {
      {" ב-{0}", {"5"}, " ב-5", " in 5"},
      {" עד {0}", {}, " עד {0}", " up to {0}"},                  // no arguments: unchanged
      {"לא בטבלה {0}", {"x"}, "לא בטבלה x", "לא בטבלה x"},       // missing row shows Hebrew
      {"{0} ו-{0}", {"a"}, "a ו-a", "a ו-a"},                    // repeated placeholder
      {"{0} מתוך {1}", {"3"}, "3 מתוך {1}", "3 מתוך {1}"},       // missing argument stays
      {"{0}!", {"{1}", "b"}, "b!", "b!"},                         // argument holding "{1}"
      {"{0}", {"a", "b", "c"}, "a", "a"},                         // surplus arguments ignored
      {"{1}{0}", {"a", "b"}, "ba", "ba"},
  };
  // Placeholders are filled in the order of their numbers, over the result so far. With "{0}!" and
  // the arguments "{1}" and "b", the first step gives "{1}!" and the second "b!".
  for (bool english : {false, true}) {
    AppLocale::setEnglish(english);
    for (const auto& c : cases) {
      EXPECT_EQ(loc::tr(QString::fromUtf8(c.text), c.args), QString::fromUtf8(english ? c.english : c.hebrew))
          << c.text << " english=" << english;
    }
  }
}

TEST(Translation, ArgumentsInTheirOrdinaryTextForm) {
  coretest::CleanState clean;
  AppLocale::setEnglish(true);
  EXPECT_EQ(loc::tr(" ב-{0}", 5), " in 5");
  // A whole double keeps its decimal, so 2.0 gives "2.0" and not "2", and a bool is written as a
  // word.
  EXPECT_EQ(loc::tr("{0} {1} {2} {3}", 2.0, 0.5, true, std::string("s")), "2.0 0.5 true s");
  EXPECT_EQ(loc::tr("{0}/{1}", qint64(-7), QStringLiteral("q")), "-7/q");
  EXPECT_EQ(loc::tr("מתחיל מ-0"), "Start from 0");
  AppLocale::setEnglish(false);
  EXPECT_EQ(loc::tr("מתחיל מ-0"), QString::fromUtf8("מתחיל מ-0"));
}

TEST(Translation, TableHoldsTheFixedRowsExactly) {
  const auto& table = TranslationTable::instance();
  const std::pair<const char*, const char*> rows[] = {
      {"מתחיל מ-0", "Start from 0"},
      {"מתחיל מ-1", "Start from 1"},
      {"כמות עותקים התחלתית לתמונות חדשות", "Initial copies for new images"},
      {"כמות עותקים התחלתית לכל תמונה חדשה", "Starting number of copies for each new photo"},
      {"חלש", "Weak"},
      {"בינוני", "Medium"},
      {"חזק", "Strong"},
      {" ב-{0}", " in {0}"},
      {" עד {0}", " up to {0}"},
      {"ביטול", "Cancel"},
  };
  for (const auto& [he, en] : rows) EXPECT_EQ(table.value(QString::fromUtf8(he)), QString::fromUtf8(en)) << he;
}

TEST(Translation, TableParsesEscapesAndReportsBadRows) {
  QStringList problems;
  // The Hebrew keys are spelled as UTF-8 bytes. \\n puts a backslash and an n into the input,
  // which the parser turns into a line break, while the real \n ends a row.
  const auto table = TranslationTable::parse(
      "# comment\n"
      "\n"
      "\xd7\x90\\n\xd7\x91\tA\\nB\r\n"     // line break escape, CRLF line end
      " \xd7\x92 \t G \n"                   // spaces at both ends belong to the texts
      "no tab here\n"
      "\xd7\x90\\n\xd7\x91\tagain\n"        // second row for a key
      "a\tb\tc\td\n",                      // a fourth field
      &problems);
  EXPECT_EQ(table.size(), 2);
  // The first row for a key wins; the later "again" is reported and dropped. The carriage return
  // at the end of the row is not part of the text.
  EXPECT_EQ(table.value(QString::fromUtf8("א\nב")), "A\nB");
  EXPECT_EQ(table.value(QString::fromUtf8(" ג ")), " G ");
  ASSERT_EQ(problems.size(), 3) << problems.join('\n').toStdString();
  EXPECT_TRUE(problems[0].startsWith("line 5:"));
  EXPECT_TRUE(problems[1].startsWith("line 6:"));
  EXPECT_TRUE(problems[2].startsWith("line 7:"));

  // The table compiled into the application has no bad rows.
  QFile tsv(QString::fromStdString((testutil::sourceDir() / "app/core/localization/translations.tsv").string()));
  ASSERT_TRUE(tsv.open(QIODevice::ReadOnly));
  // Emptied first, because the three problems found above would otherwise be taken for faults in
  // the real table.
  problems.clear();
  TranslationTable::parse(tsv.readAll(), &problems);
  EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

TEST(Translation, EnglishTakesTheSingularRowForACountOfOne) {
  QStringList problems;
  QHash<QString, QString> singulars;
  // A third field holds the singular form and goes into its own hash, under the same key as the
  // ordinary row.
  const auto table = TranslationTable::parse(
      "\xd7\x90 {0}\t{0} photos\t{0} photo\n"  // a singular form
      "\xd7\x91 {0}\t{0} pages\n"               // none
      "\xd7\x92 {0}\tx\t\n",                   // an empty one is a bad row
      &problems, &singulars);
  // The row with an empty third field is refused as a whole, so three rows give two entries.
  EXPECT_EQ(table.size(), 2);
  EXPECT_EQ(singulars, (QHash<QString, QString>{{QString::fromUtf8("א {0}"), "{0} photo"}}));
  ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
  EXPECT_TRUE(problems[0].startsWith("line 3:"));

  // The compiled table, through loc::tr: only a whole 1 in {0} takes the singular, only in English.
  coretest::CleanState clean;
  struct Case {
    const char* text;
    // Arguments are compared as text, so "1.0" and "11" keep the plural row although one equals 1
    // and the other begins with it.
    QStringList args;
    const char* english;
  } cases[] = {
      {"הועלו {0} תמונות", {"1"}, "Uploaded 1 image"},
      {"הועלו {0} תמונות", {"2"}, "Uploaded 2 images"},
      {"הועלו {0} תמונות", {"0"}, "Uploaded 0 images"},
      {"הועלו {0} תמונות", {"1.0"}, "Uploaded 1.0 images"},
      {"הודפסו {0} דפים", {"1"}, "1 page has been printed"},
      {"יש {0} מקומות פנויים בדף האחרון", {"1"}, "There is 1 free place on the last page"},
      {"התווספו {0} תמונות לקולאז׳", {"1"}, "Added 1 photo to the collage"},
      {"{0} תמונות", {"11"}, "11 photos"},
      {"דפים: {0}", {"1"}, "Pages: 1"},  // no singular row: unchanged
  };
  for (bool english : {false, true}) {
    AppLocale::setEnglish(english);
    for (const auto& c : cases) {
      // Without arguments the placeholder stays in, so this is the Hebrew template. Filling it by
      // hand gives the expected Hebrew, which has no singular form even for "1".
      const QString hebrew = loc::tr(QString::fromUtf8(c.text));
      const QString expected = english ? QString::fromUtf8(c.english) : QString(hebrew).replace("{0}", c.args[0]);
      EXPECT_EQ(loc::tr(QString::fromUtf8(c.text), c.args), expected) << c.text << " " << c.args[0].toStdString();
    }
  }
  AppLocale::setEnglish(true);
  // A number passed as an int reaches the singular row as well, by way of its text form.
  EXPECT_EQ(loc::tr("הודפסו {0} דפים", 1), "1 page has been printed");
}

TEST(AppLocale, LoadReadsTheStoredLanguage) {
  struct Case {
    // An empty optional removes the key, which is a different case from storing an empty string.
    std::optional<const char*> stored;  // none: key missing
    bool english;
  } cases[] = {{"en", true}, {"EN", false}, {"he", false}, {"", false}, {std::nullopt, false}};
  for (const auto& c : cases) {
    coretest::CleanState clean;
    QTemporaryDir dir;
    auto& store = registerStore(dir);
    // Starting from the opposite language means a load that does nothing cannot pass. The call
    // also writes its own word into the store, so the stored value has to be set or removed after
    // it.
    AppLocale::setEnglish(!c.english);  // start from the other language
    if (c.stored) {
      store.setString("app_language", *c.stored);
    } else {
      store.remove("app_language");
    }
    AppLocale::load();
    EXPECT_EQ(AppLocale::isEnglish(), c.english) << (c.stored ? *c.stored : "missing");
    // The layout direction follows the language: left to right for English, right to left for
    // Hebrew.
    EXPECT_EQ(AppLocale::direction(), c.english ? Qt::LeftToRight : Qt::RightToLeft);
  }
  {
    coretest::CleanState clean;
    QTemporaryDir dir;
    auto& store = registerStore(dir);
    // English first, so that the Hebrew found at the end must come from load.
    AppLocale::setEnglish(true);
    store.setInt("app_language", 1);  // wrong kind reads as Hebrew
    AppLocale::load();
    EXPECT_FALSE(AppLocale::isEnglish());
  }
  {
    coretest::CleanState clean;  // no store at all
    // With no store registered, load does not throw and settles on Hebrew.
    AppLocale::load();
    EXPECT_FALSE(AppLocale::isEnglish());
  }
}

TEST(AppLocale, SetEnglishStoresAlwaysAndNotifiesOnChange) {
  coretest::CleanState clean;
  QTemporaryDir dir;
  auto& store = registerStore(dir);
  QSignalSpy spy(AppLocale::notifier(), &AppLocaleNotifier::isEnglishChanged);

  // Counts as a change because the clean state starts in Hebrew.
  AppLocale::setEnglish(true);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(store.getString("app_language"), "en");

  // Removing the key makes the next write visible; if it were left in place, "en" would be found
  // whether or not the second call stored anything.
  store.remove("app_language");
  AppLocale::setEnglish(true);  // the same value: stored again, nobody told
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(store.getString("app_language"), "en");

  AppLocale::setEnglish(false);
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(store.getString("app_language"), "he");
}
