/*
 * Checks how the chosen colour profile is stored, read back and named, partly through the printing
 * channel and partly by calling the host functions on a `UserSettings` directly. Tests using the
 * channel fixture send a method call and wait for its reply; the fixture has a temporary folder of
 * its own, so each starts with no stored choice. Reading falls back to "srgb" when nothing usable
 * is stored. The tests on file damage and permissions need the settings path, so they build the
 * settings themselves.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <set>

#include "host/color_profiles.h"
#include "tests/host/channel_fixture.h"

using engine::MethodResponse;
using engine::Value;
using engine::ValueMap;

// The cases share one fixture, so each choice overwrites the one before. That matters for the
// 300-character text: storing it succeeds, but reading gives "srgb", not the 255 characters stored
// just before.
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

// Anything but a map, null included, gets one message; a map whose `profileId` is missing or not a
// string gets the other. The last line shows that no refused call changed the stored choice.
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
  // The stream is a temporary, closed at the end of this statement, so the blocking file exists
  // before the settings are used.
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
  // This code differs from the one for bad arguments: the request was well formed and only the
  // writing failed.
  EXPECT_EQ(got->code, "SET_PROFILE_ERROR");
  EXPECT_EQ(got->message, std::optional<std::string>("Failed to set color profile"));
}

TEST(ColorProfiles, EveryDamagedSettingsFileIsKeptUnderANameOfItsOwn) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("user_settings.json").toStdString();
  // Reads the whole file in binary, so the comparison below is byte for byte.
  const auto slurp = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  host::platform::UserSettings settings(file);
  // A custom profile, then the file is cut short; another choice; cut short again; another choice.
  const std::string damaged[] = {R"({"Software\Stickora\Printing": {"ColorProfile": "custom:/icc/shop.icc")",
                                 std::string(10000, '[') + std::string(10000, ']'), R"({"Software)"};
  // Each round must read the damaged file as "srgb" and still accept a new choice. The second text
  // has balanced brackets but is nested 10000 deep, and counts as damaged too.
  for (const std::string& content : damaged) {
    std::ofstream(file, std::ios::trunc) << content;
    EXPECT_EQ(host::ReadColorProfileSetting(settings), "srgb");
    EXPECT_TRUE(host::WriteColorProfileSetting(settings, "no_conversion"));
    EXPECT_EQ(host::ReadColorProfileSetting(settings), "no_conversion");
  }
  std::set<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) {
    if (entry.path().filename().string().rfind("user_settings.json.damaged-", 0) == 0) kept.insert(slurp(entry.path()));
  }
  // Contents are compared, not names: if a later damaged copy had replaced an earlier one, the set
  // would hold fewer than three texts.
  EXPECT_EQ(kept, std::set<std::string>(std::begin(damaged), std::end(damaged)));
  // The live file holds only the new choice; the 20000 brackets of the second round would break
  // this limit.
  EXPECT_LT(slurp(file).size(), 100u);
}

TEST(ColorProfiles, TheSettingsFolderAndFileArePrivateWhateverTheUmask) {
  // With a umask of 0 the system takes no permission bits away, so 0700 and 0600 can come only
  // from the modes the code asks for. Both folder levels are missing at first and are created by
  // the write.
  testutil::ScopedUmask open(0);
  QTemporaryDir dir;
  const std::string folder = dir.filePath("config/Stickora").toStdString();
  host::platform::UserSettings settings(folder + "/user_settings.json");
  ASSERT_TRUE(host::WriteColorProfileSetting(settings, "adobe_rgb"));
  EXPECT_EQ(testutil::permissionBits(folder), 0700);
  EXPECT_EQ(testutil::permissionBits(dir.filePath("config").toStdString()), 0700);
  EXPECT_EQ(testutil::permissionBits(folder + "/user_settings.json"), 0600);
}

TEST(ColorProfiles, ListAndDisplayNames) {
  PrintingChannelFixture f;
  auto r = f.call("getColorProfiles");
  ASSERT_TRUE(r.isSuccess());
  const auto* list = r.result.getIf<engine::ValueList>();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 4u);
  const char* ids[] = {"srgb", "adobe_rgb", "no_conversion", "custom"};
  // The order is part of what is checked, as each id is expected at a fixed index.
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
  // A custom path is named by the part after its last slash or backslash, so "custom:print.icc",
  // which has neither, gets the general custom name. An unknown id such as "display_p3" is shown
  // as the sRGB default.
  for (const auto& c : cases) EXPECT_EQ(host::ColorProfileDisplayName(c.id), c.name) << c.id;
}
