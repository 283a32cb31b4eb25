// Photo and frame values: the orientation rule, copyWith and the JSON forms.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/core/localization/app_locale.h"
#include "app/core/models/frame.h"
#include "app/core/models/frame_type.h"
#include "app/core/models/image_item.h"
#include "app/core/models/json_fields.h"

namespace {

// Checks the value types behind the photo list without any service or file: the orientation rule,
// the frame kind names, copyWith and the JSON forms. One fully filled photo with a frame serves as
// the start for both copying and storing, so a field that gets lost shows up as an inequality. The
// JSON tests write that photo, read it back, and then change one key at a time in a valid object
// to separate tolerated input from input that throws ModelJsonError.
Frame sampleFrame() {
  return Frame{"f1", "Gold", "/frames/gold.png", FrameOrientation::Landscape, QSizeF(1200, 800)};
}

// Editing and session fields are filled as well, though JSON does not store them. The round trip
// can then show that they come back as defaults, such as a scale of 1.0 instead of 1.5.
ImageItem samplePhoto() {
  ImageItem p;
  p.id = "id-1";
  p.path = "/photos/a.jpg";
  p.name = QStringLiteral("a.jpg");
  p.thumbnailPath = QStringLiteral("/cache/a.jpg");
  p.dimensions = QSizeF(4000, 3000);
  p.orientation = orientationForSize(p.dimensions);
  p.appliedFrame = sampleFrame();
  p.frameType = FrameType::Polaroid;
  p.imageOffset = QPointF(3, -4);
  p.imageScale = 1.5;
  p.imageRotation = -7;
  p.isEditMode = true;
  p.duplicateCount = 3;
  p.detectedFacesCount = 2;
  p.isAutoDetected = true;
  p.editorViewportSize = QSizeF(300, 200);
  p.capturedAt = QDateTime(QDate(2023, 7, 14), QTime(18, 5, 9), Qt::LocalTime);
  p.isStarred = true;
  p.cropLocked = true;
  return p;
}

}  // namespace

TEST(PhotoModels, OrientationRule) {
  // Landscape needs a width strictly greater than the height, so a square, and also an empty size
  // of 0 by 0, is portrait.
  EXPECT_EQ(orientationForSize(4000, 4000), ImageOrientation::Portrait);
  EXPECT_EQ(orientationForSize(4001, 4000), ImageOrientation::Landscape);
  EXPECT_EQ(orientationForSize(0, 0), ImageOrientation::Portrait);
}

TEST(PhotoModels, FrameTypesHaveDistinctLabelsKeysAndNames) {
  QSet<QString> labels, keys, names;
  for (FrameType t : kAllFrameTypes) {
    labels.insert(QString::fromUtf8(frameTypeLabel(t)));
    // Keys and names are passed with their length, since a view need not end in a zero byte; the
    // label is read as a plain C string.
    keys.insert(QString::fromUtf8(frameTypeKey(t).data(), qsizetype(frameTypeKey(t).size())));
    names.insert(QString::fromUtf8(frameTypeName(t).data(), qsizetype(frameTypeName(t).size())));
    EXPECT_EQ(frameTypeFromName(frameTypeName(t)), t);
  }
  // A set drops duplicates, so a size of 5 proves that no two kinds share a text. A repeated name
  // would also break the lookup from name to kind above.
  EXPECT_EQ(labels.size(), 5);
  EXPECT_EQ(keys.size(), 5);
  EXPECT_EQ(names.size(), 5);
  // The lookup is case-sensitive and answers an unknown name with none instead of failing.
  EXPECT_EQ(frameTypeFromName("Polaroid"), FrameType::None);
  AppLocale::setEnglish(true);
  EXPECT_EQ(frameTypeDisplayName(FrameType::Polaroid), QStringLiteral("Polaroid"));
  // The language is global state, so the switch to English is undone here, and the display name
  // must then equal the label.
  AppLocale::setEnglish(false);
  EXPECT_EQ(frameTypeDisplayName(FrameType::Polaroid), QString::fromUtf8(frameTypeLabel(FrameType::Polaroid)));
}

TEST(PhotoModels, CopyWith) {
  const ImageItem p = samplePhoto();
  EXPECT_EQ(p.copyWith({}), p);

  // clearFrame wins even when a new frame is given in the same call.
  const ImageItem cleared = p.copyWith({.appliedFrame = sampleFrame(), .clearFrame = true});
  EXPECT_FALSE(cleared.appliedFrame.has_value());

  // Optional fields other than the frame cannot be made absent: not giving them keeps them.
  const ImageItem kept = p.copyWith({.duplicateCount = 7});
  EXPECT_EQ(kept.detectedFacesCount, 2);
  EXPECT_EQ(kept.editorViewportSize, QSizeF(300, 200));
  EXPECT_EQ(kept.duplicateCount, 7);
  // Changing the count back gives an equal photo, which shows that copyWith altered nothing else
  // on the way.
  EXPECT_EQ(kept.copyWith({.duplicateCount = 3}), p);

  // Designated initializers must follow the order in which the fields are declared. The false and
  // 0 values count as given, so they replace true and 2 instead of being taken for missing.
  const ImageItem changed = p.copyWith({.id = "id-2",
                                        .cropLocked = false,
                                        .detectedFacesCount = 0,
                                        .frameType = FrameType::Strips,
                                        .imageOffset = QPointF(1, 1),
                                        .imageRotation = 2,
                                        .imageScale = 0.5,
                                        .isAutoDetected = false,
                                        .isEditMode = false,
                                        .isStarred = false});
  EXPECT_EQ(changed.id, "id-2");
  EXPECT_EQ(changed.detectedFacesCount, 0);
  EXPECT_EQ(changed.frameType, FrameType::Strips);
  EXPECT_EQ(changed.imageScale, 0.5);
  EXPECT_EQ(changed.path, p.path);
  EXPECT_EQ(changed.capturedAt, p.capturedAt);
  EXPECT_EQ(changed.appliedFrame, p.appliedFrame);
  EXPECT_NE(changed, p);
}

TEST(PhotoModels, DisplayNameAndAspectRatio) {
  ImageItem p;
  p.path = "C:\\photos\\x.jpg";
  // Just the forward slash splits a path here, so one with backslashes is shown whole.
  EXPECT_EQ(p.displayName(), "C:\\photos\\x.jpg");
  p.path = "/home/u/photos/x.jpg";
  EXPECT_EQ(p.displayName(), "x.jpg");
  p.name = QStringLiteral("shown");
  EXPECT_EQ(p.displayName(), "shown");
  p.dimensions = QSizeF(4000, 3000);
  EXPECT_DOUBLE_EQ(p.aspectRatio(), 4000.0 / 3000.0);
}

TEST(PhotoModels, JsonRoundTripKeepsTheStoredFieldsOnly) {
  const ImageItem p = samplePhoto();
  const nlohmann::ordered_json j = p.toJson();
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  // ordered_json keeps the order of insertion, so this pins the order in which the keys are
  // written; plain json would sort them.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "path", "name", "orientation", "dimensions", "appliedFrame",
                                             "frameType", "duplicateCount"}));
  // Pins the exact text. Sizes are reals and therefore written as 4000.0, whereas the copy count
  // stays an integer.
  EXPECT_EQ(j.dump(),
            R"({"id":"id-1","path":"/photos/a.jpg","name":"a.jpg","orientation":"landscape",)"
            R"("dimensions":{"width":4000.0,"height":3000.0},"appliedFrame":{"id":"f1","name":"Gold",)"
            R"("path":"/frames/gold.png","orientation":"landscape","originalSize":{"width":1200.0,"height":800.0}},)"
            R"("frameType":"polaroid","duplicateCount":3})");

  // Through text, as stored lists keep it, and through the unordered kind.
  const ImageItem back = ImageItem::fromJson(nlohmann::json::parse(j.dump()));
  // Built from defaults plus the stored fields, so the equality also proves that the fields left
  // out of JSON return to their defaults.
  ImageItem expected;
  expected.id = p.id;
  expected.path = p.path;
  expected.name = p.name;
  expected.orientation = p.orientation;
  expected.dimensions = p.dimensions;
  expected.appliedFrame = p.appliedFrame;
  expected.frameType = p.frameType;
  expected.duplicateCount = p.duplicateCount;
  EXPECT_EQ(back, expected);
  EXPECT_EQ(ImageItem::fromJson(j), expected);
  EXPECT_EQ(back.imageScale, 1.0);
  EXPECT_FALSE(back.cropLocked);
  EXPECT_FALSE(back.isStarred);
  EXPECT_FALSE(back.capturedAt.has_value());

  ImageItem bare = expected;
  bare.name.reset();
  bare.appliedFrame.reset();
  EXPECT_EQ(bare.toJson()["name"], nullptr);
  EXPECT_EQ(bare.toJson()["appliedFrame"], nullptr);
  // Absent optionals are written as null and read back as absent, so the photo survives the trip
  // unchanged.
  EXPECT_EQ(ImageItem::fromJson(bare.toJson()), bare);
}

TEST(PhotoModels, JsonReadingRules) {
  const auto base = R"({"id":"i","path":"/p.jpg","name":null,"orientation":"portrait",
                        "dimensions":{"width":30,"height":40},"appliedFrame":null,
                        "frameType":"strips","duplicateCount":2})"_json;
  // Both helpers work on a fresh copy of base, so a case differs from the valid object in a single
  // key.
  auto with = [&](const char* key, const nlohmann::json& value) {
    nlohmann::json j = base;
    j[key] = value;
    return j;
  };
  auto without = [&](const char* key) {
    nlohmann::json j = base;
    j.erase(key);
    return j;
  };

  // Readable, with these outcomes.
  EXPECT_EQ(ImageItem::fromJson(base).dimensions, QSizeF(30, 40));  // integers read as reals
  // An unknown, wrongly typed or missing frame kind becomes none, so the photo itself stays
  // readable. The orientation is stricter and throws further down.
  EXPECT_EQ(ImageItem::fromJson(with("frameType", "hexagon")).frameType, FrameType::None);
  EXPECT_EQ(ImageItem::fromJson(with("frameType", 3)).frameType, FrameType::None);
  EXPECT_EQ(ImageItem::fromJson(without("frameType")).frameType, FrameType::None);
  // A missing or null count means one copy, not zero. A count that is present must be an integer
  // that fits: 2.0, "2" and 2^40 are all refused below.
  EXPECT_EQ(ImageItem::fromJson(without("duplicateCount")).duplicateCount, 1);
  EXPECT_EQ(ImageItem::fromJson(with("duplicateCount", nullptr)).duplicateCount, 1);
  EXPECT_FALSE(ImageItem::fromJson(without("name")).name.has_value());
  EXPECT_FALSE(ImageItem::fromJson(without("appliedFrame")).appliedFrame.has_value());

  // Not readable.
  const std::pair<const char*, nlohmann::json> bad[] = {
      {"orientation", "square"}, {"orientation", nullptr}, {"duplicateCount", 2.0}, {"duplicateCount", "2"},
      {"duplicateCount", int64_t(1) << 40}, {"id", 5},                {"path", nullptr},       {"name", 3},
      {"dimensions", "30x40"},   {"dimensions", R"({"width":"30","height":40})"_json},
      {"dimensions", R"({"width":30})"_json},
      {"appliedFrame", R"({"id":"f","name":"n","path":"p","orientation":"round","originalSize":{"width":1,"height":1}})"_json},
      {"appliedFrame", R"({"id":"f","name":"n","path":"p","orientation":"portrait"})"_json},
  };
  for (const auto& [key, value] : bad) {
    SCOPED_TRACE(std::string(key) + " = " + value.dump());
    EXPECT_THROW(ImageItem::fromJson(with(key, value)), ModelJsonError);
  }
  // These four have no default, so leaving one out makes the whole photo unreadable, unlike name,
  // appliedFrame, frameType and duplicateCount.
  for (const char* key : {"id", "path", "orientation", "dimensions"}) {
    SCOPED_TRACE(key);
    EXPECT_THROW(ImageItem::fromJson(without(key)), ModelJsonError);
  }
  EXPECT_THROW(ImageItem::fromJson(nlohmann::json::array()), ModelJsonError);
}

TEST(PhotoModels, FrameJson) {
  const Frame f = sampleFrame();
  EXPECT_EQ(Frame::fromJson(f.toJson()), f);
  EXPECT_EQ(Frame::fromJson(R"({"id":"a","name":"b","path":"c","orientation":"portrait",
                                "originalSize":{"width":10,"height":20.5}})"_json)
                .originalSize,
            QSizeF(10, 20.5));
  // The orientation text must match exactly; a capital P is refused, not folded to lower case.
  EXPECT_THROW(Frame::fromJson(R"({"id":"a","name":"b","path":"c","orientation":"Portrait",
                                   "originalSize":{"width":10,"height":20}})"_json),
               ModelJsonError);
  // A frame needs its name, while a photo may do without one.
  EXPECT_THROW(Frame::fromJson(R"({"id":"a","path":"c","orientation":"portrait",
                                   "originalSize":{"width":10,"height":20}})"_json),
               ModelJsonError);
}
