/*
 * Checks magnet sizes from the plain value through storage to the widget that takes its shape from
 * them. The model tests cover turning, the square test and the JSON form. The manager tests change
 * sizes and read them back through another manager or from the stored data itself. Where a store
 * is used, RegisteredStore is created before init(), which loads from it, and a QSignalSpy counts
 * the changed signals. The last tests follow a size into a shown MagnetAspect and through
 * application startup.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/startup/app_startup.h"
#include "app/core/models/json_fields.h"
#include "app/features/magnet/magnet_aspect.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "engine/engine_view.h"
#include "tests/print_rules/store_fixture.h"
#include "tests/support/test_util.h"

namespace {

MagnetSizeModel custom(const char* id, double w, double h) { return {QString::fromLatin1(id), "mine", w, h, true}; }

// Gives the message of the refusal, or an empty string when the size is accepted. Another
// exception type is not caught and fails the test, so a refusal has to be a std::invalid_argument.
QString invalidArgumentOf(double w, double h) {
  try {
    MagnetSizeManager::createCustomSize("x", w, h);
  } catch (const std::invalid_argument& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

}  // namespace

TEST(MagnetSizeModel, BuiltInSizesAndOrientation) {
  const auto all = PredefinedMagnetSizes::all();
  ASSERT_EQ(all.size(), 4);
  const char* ids[] = {"size_7_5x10", "size_10x15", "size_20x15", "size_10x10"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(all[i].id, ids[i]);
    EXPECT_FALSE(all[i].isCustom);
  }
  EXPECT_EQ(all[2].widthCm, 20.0);  // stored wider than high
  EXPECT_EQ(PredefinedMagnetSizes::defaultSize().name, "7.5x10");

  // Turning does not depend on the square test: 10 x 10.09 counts as square, its sides being 0.09
  // apart, yet it still comes back as 10.09 x 10 for a landscape image. At 10 x 10.2 the size is
  // no longer square.
  struct Case {
    double w, h;
    bool landscape;
    double expectW, expectH;
    bool square;
  } cases[] = {
      {7.5, 10, true, 10, 7.5, false},  {7.5, 10, false, 7.5, 10, false}, {20, 15, false, 15, 20, false},
      {20, 15, true, 20, 15, false},    {10, 10, true, 10, 10, true},     {10, 10.09, true, 10.09, 10, true},
      {10, 10.2, false, 10, 10.2, false},
  };
  for (const auto& c : cases) {
    const MagnetSizeModel size{"id", "n", c.w, c.h, true};
    const auto turned = size.getForImageOrientation(c.landscape);
    EXPECT_EQ(turned.widthCm, c.expectW) << c.w << "x" << c.h;
    EXPECT_EQ(turned.heightCm, c.expectH);
    EXPECT_EQ(turned.id, "id");
    EXPECT_TRUE(turned.isCustom);
    EXPECT_EQ(size.isSquare(), c.square) << c.w << "x" << c.h;
  }
  EXPECT_NEAR(all[0].pixelSize().width(), 885.8268, 1e-4);  // 7.5 cm at 300 dpi, not rounded
}

TEST(MagnetSizeModel, JsonForm) {
  const MagnetSizeModel size{"size_10x10", "10x10", 10, 10, false};
  // The text is compared whole, so the key order and whole sides written as 10.0 are part of the
  // stored form.
  EXPECT_EQ(size.toJson().dump(), R"({"id":"size_10x10","name":"10x10","widthCm":10.0,"heightCm":10.0,"isCustom":false})");
  EXPECT_EQ(MagnetSizeModel::fromJson(nlohmann::json::parse(size.toJson().dump())), size);

  // Whole-number sides are read as reals, and a missing or null isCustom means false. A text in
  // isCustom is refused, as are a missing id and a side given as text.
  const auto loose = MagnetSizeModel::fromJson(nlohmann::json::parse(R"({"id":"a","name":"b","widthCm":5,"heightCm":7})"));
  EXPECT_EQ(loose, (MagnetSizeModel{"a", "b", 5.0, 7.0, false}));
  EXPECT_FALSE(MagnetSizeModel::fromJson(
                   nlohmann::json::parse(R"({"id":"a","name":"b","widthCm":5,"heightCm":7,"isCustom":null})"))
                   .isCustom);
  for (const char* bad : {R"({"id":1,"name":"b","widthCm":5,"heightCm":7})", R"({"name":"b","widthCm":5,"heightCm":7})",
                          R"({"id":"a","name":"b","widthCm":"5","heightCm":7})",
                          R"({"id":"a","name":"b","widthCm":5,"heightCm":7,"isCustom":"yes"})", R"([1])"}) {
    EXPECT_THROW(MagnetSizeModel::fromJson(nlohmann::json::parse(bad)), ModelJsonError) << bad;
  }
}

TEST(MagnetSizeManager, CreateCustomSizeChecksBothSides) {
  const QString positive = QString::fromUtf8("מידות המגנט חייבות להיות חיוביות");
  const QString tooLarge = QString::fromUtf8("מידות המגנט גדולות מדי (מקסימום 50 ס\"מ)");
  const QString tooSmall = QString::fromUtf8("מידות המגנט קטנות מדי (מינימום 1 ס\"מ)");
  // Positivity is tested on both sides before the upper limit, so 0 x 60 reports the first message
  // and not "too large". NaN has to land there as well: it compares false with every number, so a
  // check written as w <= 0 would let it through. The limits themselves, 1 and 50, are accepted.
  struct Case {
    double w, h;
    QString error;  // empty: accepted
  } cases[] = {
      {1, 50, {}},           {50, 1, {}},        {0.99, 5, tooSmall},   {5, 50.01, tooLarge},
      {0, 60, positive},     {60, -1, positive}, {-3, -3, positive},
      {std::numeric_limits<double>::quiet_NaN(), 5, positive},
      {5, std::numeric_limits<double>::infinity(), tooLarge},
  };
  for (const auto& c : cases) EXPECT_EQ(invalidArgumentOf(c.w, c.h), c.error) << c.w << " x " << c.h;

  const auto size = MagnetSizeManager::createCustomSize("  my size ", 5, 7);
  // The id holds both sides with one decimal, so 5 becomes 5.0, followed by 13 digits. The name is
  // kept as typed, blanks included.
  EXPECT_TRUE(QRegularExpression("^custom_5\\.0_7\\.0_\\d{13}$").match(size.id).hasMatch()) << size.id.toStdString();
  EXPECT_EQ(size.name, "  my size ");
  EXPECT_TRUE(size.isCustom);
  EXPECT_TRUE(MagnetSizeManager::createCustomSize("x", 10.5, 2).id.startsWith("custom_10.5_2.0_"));
}

TEST(MagnetSizeManager, FreshStartAndStoredChanges) {
  RegisteredStore reg;
  MagnetSizeManager manager;
  manager.init();
  EXPECT_EQ(manager.currentSize(), PredefinedMagnetSizes::defaultSize());
  EXPECT_TRUE(manager.customSizes().isEmpty());
  EXPECT_EQ(manager.availableSizes(), PredefinedMagnetSizes::all());
  EXPECT_FALSE(manager.previewCellAspect());

  QSignalSpy changed(&manager, &MagnetSizeManager::changed);
  manager.setPreviewCellAspect(0.7);
  manager.setCurrentSize(PredefinedMagnetSizes::all()[3]);
  // Two calls, two signals: setCurrentSize drops the cell aspect without sending a signal of its
  // own for that.
  EXPECT_EQ(changed.count(), 2);
  EXPECT_FALSE(manager.previewCellAspect());  // a new size clears the cell aspect
  EXPECT_EQ(manager.effectiveAspectForImage(true), 1.0);
  EXPECT_EQ(manager.effectiveAspectForImage(false), 1.0);

  // Equal sides within 0.01 cm count as present; built-in sizes are not compared.
  manager.addCustomSize(custom("custom_a", 10, 15));
  // 10.004 is 0.004 away from custom_a and is dropped without a signal, while 15.02 is 0.02 away
  // and is added. The three calls therefore raise the count only from 2 to 4, and four built-in
  // sizes plus two custom ones make 6.
  manager.addCustomSize(custom("custom_b", 10.004, 15));
  manager.addCustomSize(custom("custom_c", 10, 15.02));
  EXPECT_EQ(manager.customSizes().size(), 2);
  EXPECT_EQ(changed.count(), 4);
  EXPECT_EQ(manager.availableSizes().size(), 6);
  // The id alone decides: a different name, different sides and a set isCustom flag do not matter.
  // The other way round, custom_a has the 10 x 15 sides of a built-in size and is still not one.
  EXPECT_TRUE(manager.isPredefinedSize({"size_10x15", "renamed", 1, 1, true}));
  EXPECT_FALSE(manager.isPredefinedSize(manager.customSizes()[0]));

  // A second manager on the same store sees the changes, so the setters have written them without
  // a separate save call.
  MagnetSizeManager reread;
  reread.init();
  EXPECT_EQ(reread.currentSize(), PredefinedMagnetSizes::all()[3]);
  EXPECT_EQ(reread.customSizes(), manager.customSizes());

  // Removing the current custom size makes the default current, stored.
  manager.setCurrentSize(manager.customSizes()[0]);
  manager.setPreviewCellAspect(1.5);
  // The spy still holds the earlier signals. Without the clear, the count of 2 below would not
  // belong to removeCustomSize alone, which signals twice when the removed size is the current
  // one.
  changed.clear();
  manager.removeCustomSize("custom_a");
  EXPECT_EQ(manager.currentSize(), PredefinedMagnetSizes::defaultSize());
  EXPECT_FALSE(manager.previewCellAspect());
  EXPECT_EQ(changed.count(), 2);
  MagnetSizeManager afterRemove;
  afterRemove.init();
  EXPECT_EQ(afterRemove.currentSize(), PredefinedMagnetSizes::defaultSize());
  ASSERT_EQ(afterRemove.customSizes().size(), 1);
  EXPECT_EQ(afterRemove.customSizes()[0].id, "custom_c");
}

TEST(MagnetSizeManager, PreviewCellAspectAndCellAspects) {
  coretest::CleanState clean;
  MagnetSizeManager manager;
  QSignalSpy changed(&manager, &MagnetSizeManager::changed);
  manager.setPreviewCellAspect(0.7075);
  manager.setPreviewCellAspect(0.7071);  // below 0.001: no change
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(*manager.previewCellAspect(), 0.7075);
  // Zero is not kept as an aspect but clears the one that is set, which signals once. NaN and
  // nullopt then find nothing to clear and stay silent.
  manager.setPreviewCellAspect(0.0);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_FALSE(manager.previewCellAspect());
  manager.setPreviewCellAspect(std::numeric_limits<double>::quiet_NaN());
  manager.setPreviewCellAspect(std::nullopt);
  EXPECT_EQ(changed.count(), 2);

  // The aspect is width over height and is inverted when it does not suit the image: 1.5 for a
  // portrait gives 1 / 1.5 = 0.6667, and 0.7 for a landscape gives 1 / 0.7 = 1.4286. Values close
  // to 1, here 0.99 and 1.01, come back as they are for either orientation.
  struct Case {
    std::optional<double> aspect;
    bool landscape;
    double expected;
  } cases[] = {
      {1.01, true, 1.01}, {1.01, false, 1.01}, {0.99, true, 0.99}, {1.5, false, 0.6667},
      {1.5, true, 1.5},   {0.7, true, 1.4286}, {0.7, false, 0.7},
  };
  for (const auto& c : cases) {
    manager.setPreviewCellAspect(c.aspect);
    EXPECT_NEAR(manager.effectiveAspectForImage(c.landscape), c.expected, 1e-4) << *c.aspect << " " << c.landscape;
  }
  // Clears the 0.7 left by the last case, which would otherwise be used in place of the size's own
  // 7.5 / 10 = 0.75.
  manager.setPreviewCellAspect(std::nullopt);
  EXPECT_NEAR(manager.effectiveAspectForImage(false), 0.75, 1e-12);  // 7.5x10 portrait
  manager.setCurrentSize(PredefinedMagnetSizes::all()[2]);         // 20x15, no store: stays in memory
  EXPECT_NEAR(manager.effectiveAspectForImage(false), 0.75, 1e-12);
  EXPECT_NEAR(manager.effectiveAspectForImage(true), 20.0 / 15.0, 1e-12);
}

// A size is stored as a JSON text inside the JSON file, hence the escaped quotes: one text for the
// current size and a list of texts for the custom ones. Each text is parsed by itself, so damage
// costs that text alone, and an unusable current size falls back to size_7_5x10.
TEST(MagnetSizeManager, DamagedStoredValuesLoseOnlyThemselves) {
  struct Case {
    const char* json;
    const char* current;
    int customs;
  } cases[] = {
      // A current size without isCustom and with integer sides loads as reals.
      {R"({"current_magnet_size":"{\"id\":\"size_10x10\",\"name\":\"10x10\",\"widthCm\":10,\"heightCm\":10}"})",
       "size_10x10", 0},
      // A damaged current size does not cost the custom list.
      {R"({"current_magnet_size":"{broken","custom_magnet_sizes":["{\"id\":\"custom_1\",\"name\":\"a\",\"widthCm\":5.0,\"heightCm\":7.0,\"isCustom\":true}"]})",
       "size_7_5x10", 1},
      {R"({"current_magnet_size":42})", "size_7_5x10", 0},
      // A size with a side of 0 would divide every cell by zero.
      {R"({"current_magnet_size":"{\"id\":\"custom_z\",\"name\":\"z\",\"widthCm\":0,\"heightCm\":10}"})", "size_7_5x10",
       0},
      // One unreadable custom entry is left out alone.
      {R"({"custom_magnet_sizes":["{\"id\":\"custom_1\",\"name\":\"a\",\"widthCm\":5.0,\"heightCm\":7.0,\"isCustom\":true}","nonsense","{\"id\":\"custom_2\",\"name\":\"b\",\"widthCm\":6.0,\"heightCm\":8.0,\"isCustom\":true}"]})",
       "size_7_5x10", 2},
  };
  for (const auto& c : cases) {
    // Declared before the manager, so the store is registered when init() reads it and is
    // destroyed after the manager.
    RegisteredStore reg(c.json);
    MagnetSizeManager manager;
    manager.init();
    EXPECT_EQ(manager.currentSize().id, c.current) << c.json;
    EXPECT_EQ(manager.customSizes().size(), c.customs) << c.json;
  }
}

TEST(MagnetSizeManager, SavingKeepsCustomEntriesThatDidNotParse) {
  RegisteredStore reg(
      R"({"custom_magnet_sizes":["{\"id\":\"custom_1\",\"name\":\"a\",\"widthCm\":5.0,\"heightCm\":7.0,\"isCustom\":true}","{\"id\":\"future\",\"widthCm\":\"wide\"}"]})");
  MagnetSizeManager manager;
  manager.init();
  ASSERT_EQ(manager.customSizes().size(), 1);
  manager.addCustomSize(custom("custom_2", 9, 9));
  // The readable entries are written first and the unread one after them: custom_1, custom_2, then
  // the "future" text unchanged. Rewriting the list from customSizes() alone would lose that text.
  // Removing custom_1 then leaves two.
  const auto stored = reg.store->getStringList("custom_magnet_sizes").value_or(QStringList());
  ASSERT_EQ(stored.size(), 3);
  EXPECT_EQ(stored[2], R"({"id":"future","widthCm":"wide"})");
  manager.removeCustomSize("custom_1");
  EXPECT_EQ(reg.store->getStringList("custom_magnet_sizes")->size(), 2);
}

// Here the whole value under a key is unreadable, not one entry of a list, so it cannot be carried
// along inside the new value. It is kept under the same key with "_unreadable" added.
TEST(MagnetSizeManager, StoredValuesThatDoNotReadAreKeptAsideWhenWrittenOver) {
  // The backslashes belong to this raw string: the first case puts it between quotes inside a JSON
  // document, where its own quotes have to be escaped.
  const char* size5x7 = R"({\"id\":\"custom_1\",\"name\":\"a\",\"widthCm\":5.0,\"heightCm\":7.0,\"isCustom\":true})";
  struct Case {
    const char* name;
    std::string json;
    const char* key;
  } cases[] = {
      {"custom sizes as one text", std::string(R"({"custom_magnet_sizes":")") + size5x7 + "\"}", "custom_magnet_sizes"},
      {"custom sizes as a list of objects", R"({"custom_magnet_sizes":[{"id":"custom_1","widthCm":5.0}]})",
       "custom_magnet_sizes"},
      {"a current size that does not parse", R"({"current_magnet_size":"{broken"})", "current_magnet_size"},
      {"a current size that is no text", R"({"current_magnet_size":{"id":"size_10x10"}})", "current_magnet_size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegisteredStore reg(c.json.c_str());
    const auto before = nlohmann::json::parse(c.json)[c.key];
    MagnetSizeManager manager;
    manager.init();
    // Both keys are written in each case, so the damaged one is overwritten whichever it is.
    manager.addCustomSize(custom("custom_2", 9, 9));
    manager.setCurrentSize(PredefinedMagnetSizes::all()[1]);
    const auto file = nlohmann::json::parse(reg.fileBytes().toStdString());
    EXPECT_EQ(file[std::string(c.key) + "_unreadable"], before) << file.dump();
    // Only custom_2 is in the new list; nothing from the unreadable value is merged into it.
    EXPECT_EQ(file["custom_magnet_sizes"].size(), 1u);
  }
}

TEST(MagnetAspect, FollowsTheManagerWhileShown) {
  RegisteredStore reg;
  MagnetSizeManager manager;
  auto* label = new QLabel("photo");
  // The false asks for the portrait ratio, 7.5 / 10. The widget holds on to the manager while
  // shown, so the manager is declared first and destroyed last.
  MagnetAspect portrait(label, false, nullptr, &manager);
  portrait.resize(300, 300);
  portrait.show();
  EXPECT_DOUBLE_EQ(portrait.aspectRatio(), 0.75);
  // A height of 300 at 0.75 gives a width of 225. The 75 spare pixels are split between both
  // sides, and 37.5 is cut to 37. A width of 300 would need 300 / 0.75 = 400.
  EXPECT_EQ(label->geometry(), QRect(37, 0, 225, 300));
  EXPECT_EQ(portrait.heightForWidth(300), 400);

  manager.setCurrentSize(PredefinedMagnetSizes::all()[3]);  // 10x10
  EXPECT_DOUBLE_EQ(portrait.aspectRatio(), 1.0);
  EXPECT_EQ(label->geometry(), QRect(0, 0, 300, 300));

  portrait.hide();  // hidden: no longer listening
  manager.setPreviewCellAspect(1.5);
  EXPECT_DOUBLE_EQ(portrait.aspectRatio(), 1.0);
  portrait.show();  // catches up when shown again
  EXPECT_NEAR(portrait.aspectRatio(), 1 / 1.5, 1e-12);
}

TEST(MagnetSizeManager, StartupLoadsTheStoredSizes) {
  coretest::CleanState clean;
  QTemporaryDir dir;
  // A start clears print files that earlier runs left: never the user's own.
  testutil::ScopedEnv work("STICKORA_WORK_DIR", dir.filePath("work").toStdString());
  testutil::ScopedEnv cache("XDG_CACHE_HOME", dir.filePath("cache").toStdString());
  QFile f(dir.filePath("preferences.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"current_magnet_size":"{\"id\":\"size_20x15\",\"name\":\"20x15\",\"widthCm\":20.0,\"heightCm\":15.0,\"isCustom\":false}"})");
  // Closing writes out QFile's buffer, so startup, which gets only the path, finds the complete
  // text.
  f.close();
  engine::EngineView view;
  StartupOptions options;
  options.services.preferencesPath = f.fileName();
  coretest::await(startApplication(&view, options));
  // 20x15 is not the default size, so this id shows that the file was read.
  EXPECT_EQ(ServiceLocator::get<MagnetSizeManager>().currentSize().id, "size_20x15");
}
