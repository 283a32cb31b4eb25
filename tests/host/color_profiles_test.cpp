#include <gtest/gtest.h>

#include <fstream>

#include "host/color_profiles.h"
#include "tests/host/channel_fixture.h"

using engine::MethodResponse;
using engine::Value;
using engine::ValueMap;

TEST(ColorProfiles, StoredChoiceRoundTripsThroughTheChannel) {
  PrintingChannelFixture f;
  auto fresh = f.call("getSelectedColorProfile");
  ASSERT_TRUE(fresh.isSuccess());
  EXPECT_EQ(fresh.result, Value("srgb"));

  struct Case {
    std::string stored;
    std::string readBack;
  } cases[] = {
      {"adobe_rgb", "adobe_rgb"},
      {"", ""},  // an empty stored text stays empty
      {"custom:/home/מפעיל/profiles/print.icc", "custom:/home/מפעיל/profiles/print.icc"},
      {std::string(255, 'a'), std::string(255, 'a')},
      {std::string(300, 'a'), "srgb"},  // longer than the value that can be read back
  };
  for (const auto& c : cases) {
    auto set = f.call("setSelectedColorProfile", Value(ValueMap{{"profileId", Value(c.stored)}}));
    ASSERT_TRUE(set.isSuccess()) << c.stored;
    EXPECT_EQ(set.result, Value(true));
    auto get = f.call("getSelectedColorProfile");
    EXPECT_EQ(get.result, Value(c.readBack)) << c.stored.size();
  }
}

TEST(ColorProfiles, ArgumentErrors) {
  PrintingChannelFixture f;
  struct Case {
    Value arg;
    const char* message;
  } cases[] = {
      {Value(engine::ValueList{Value("srgb")}), "Arguments must be a map"},
      {Value(), "Arguments must be a map"},
      {Value(ValueMap{{"profileId", Value(5)}}), "profileId must be a string"},
      {Value(ValueMap{}), "profileId must be a string"},
  };
  for (const auto& c : cases) {
    auto r = f.call("setSelectedColorProfile", c.arg);
    ASSERT_TRUE(r.isError());
    EXPECT_EQ(r.code, "INVALID_ARGUMENTS");
    EXPECT_EQ(r.message, std::optional<std::string>(c.message));
    EXPECT_TRUE(r.details.isNull());
  }
  EXPECT_EQ(f.call("getSelectedColorProfile").result, Value("srgb"));
}

TEST(ColorProfiles, AnUnwritableSettingIsReportedNotStored) {
  QTemporaryDir dir;
  // The settings folder is a file: nothing can be written below it.
  const std::string blocker = dir.filePath("blocker").toStdString();
  std::ofstream(blocker) << "x";
  host::platform::UserSettings settings(blocker + "/user_settings.json");
  host::HostContext ctx;
  ctx.settings = &settings;
  engine::BinaryMessenger messenger;
  auto hostSide = host::setupPrintingChannel(&messenger, ctx);
  engine::MethodChannel app(&messenger, "printing_channel");
  std::optional<MethodResponse> got;
  app.invokeMethod("setSelectedColorProfile", Value(ValueMap{{"profileId", Value("adobe_rgb")}}),
                   [&](const MethodResponse& r) { got = r; });
  ASSERT_TRUE(testutil::waitUntil([&] { return got.has_value(); }));
  EXPECT_EQ(got->code, "SET_PROFILE_ERROR");
  EXPECT_EQ(got->message, std::optional<std::string>("Failed to set color profile"));
}

TEST(ColorProfiles, ADamagedSettingsFileIsKeptAsideOnWrite) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("user_settings.json").toStdString();
  std::ofstream(file) << "{ not json";
  host::platform::UserSettings settings(file);
  EXPECT_EQ(host::ReadColorProfileSetting(settings), "srgb");
  EXPECT_TRUE(host::WriteColorProfileSetting(settings, "no_conversion"));
  EXPECT_EQ(host::ReadColorProfileSetting(settings), "no_conversion");
  std::ifstream aside(file + ".damaged");
  std::string kept((std::istreambuf_iterator<char>(aside)), {});
  EXPECT_EQ(kept, "{ not json");
}

TEST(ColorProfiles, ListAndDisplayNames) {
  PrintingChannelFixture f;
  auto r = f.call("getColorProfiles");
  ASSERT_TRUE(r.isSuccess());
  const auto* list = r.result.getIf<engine::ValueList>();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 4u);
  const char* ids[] = {"srgb", "adobe_rgb", "no_conversion", "custom"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(*(*list)[i].find("id"), Value(ids[i]));
    EXPECT_EQ(*(*list)[i].find("isBuiltIn"), Value(true));
  }
  EXPECT_EQ(*(*list)[0].find("displayName"), Value("sRGB (מומלץ למרבית המדפסות)"));

  struct Case {
    const char* id;
    const char* name;
  } cases[] = {
      {"custom:C:\\profiles\\print.icc", "מותאם: print.icc"},
      {"custom:/usr/share/color/icc/print.icc", "מותאם: print.icc"},
      {"custom:print.icc", "פרופיל מותאם"},
      {"custom:", "פרופיל מותאם"},
      {"no_conversion", "ללא המרה (צבעים מקוריים)"},
      {"custom", "פרופיל מותאם (ICC/ICM)"},
      {"display_p3", "sRGB (ברירת מחדל)"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::ColorProfileDisplayName(c.id), c.name) << c.id;
}
