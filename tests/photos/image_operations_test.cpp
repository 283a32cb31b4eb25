// The photo list's operations besides import.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <qcoro/qcorotimer.h>

#include "app/core/services/frame_manager.h"
#include "app/core/services/face_detection_service.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "tests/photos/photo_test_pictures.h"
#include "tests/photos/photo_test_support.h"

namespace {

// Exercises the photo list held by ImageManager: copies, crop lock, frame kinds, batch history and
// face detection. The fixture builds a fresh manager and frame store, seeds photos through
// restoreImageCopy, and puts fakes into the service locator where a test needs print sources or
// faces. The fakes record calls or return prepared answers, so the tests can check both the list
// and what the manager asked of its services. Photos get new ids when seeded, so tests must use
// the items that seed returns, not the ones passed in.
class RecordingPrintSources : public PrintSourceProvider {
 public:
  explicit RecordingPrintSources(QList<QStringList>* calls) : calls_(calls) {}
  void warmFastBake(const QStringList& paths, int maxEdge) override {
    EXPECT_EQ(maxEdge, 2560);
    calls_->append(paths);
  }

 private:
  // Not owned. The list lives in the fixture, since the locator owns this object and the test
  // needs to read the calls from outside.
  QList<QStringList>* calls_;
};

// Faces by path; a path listed in `failing` cannot be read. Calls are held
// until release() when `hold` is set.
class FakeFaces : public FaceDetectionService {
 public:
  QHash<QString, int> faces;
  QSet<QString> failing;
  bool hold = false;
  // Polled by waitForRelease() every 5 ms, so setting it on the test's thread is enough to let a
  // held call go on.
  bool released = false;
  bool throwOnInit = false;

  QCoro::Task<void> initialize() override {
    // Thrown inside a coroutine, so the caller meets the exception when it awaits the task, not at
    // the call itself.
    if (throwOnInit) throw std::runtime_error("Failed to initialize face detector: no model");
    co_return;
  }
  QCoro::Task<Result<FaceDetectionResult>> detectFacesInImage(QString id, QString path) override {
    // Awaited first, so that throwOnInit reaches the manager as an exception, unlike an unreadable
    // path, which comes back as a Failure.
    co_await initialize();
    if (hold) co_await waitForRelease();
    // Checked after the hold, so a held call looks at the paths as they are once it has been
    // released.
    if (failing.contains(path)) co_return Failure{GenericError(QStringLiteral("cannot read ") + path)};
    FaceDetectionResult r = FaceDetectionResult::empty(id);
    r.facesCount = faces.value(path);
    co_return Success{r};
  }
  // The batch form succeeds as a whole and marks unreadable photos one by one through the failed
  // flag. It neither initializes nor holds, so throwOnInit and hold have no effect here.
  QCoro::Task<Result<QList<FaceDetectionResult>>> detectFacesInImages(QStringList ids, QStringList paths) override {
    QList<FaceDetectionResult> out;
    for (int i = 0; i < ids.size(); ++i) {
      FaceDetectionResult r = FaceDetectionResult::empty(ids[i], 0, failing.contains(paths[i]));
      if (!r.failed) r.facesCount = faces.value(paths[i]);
      out.append(r);
    }
    co_return Success{out};
  }
  QVariantMap getStatistics() const override { return {}; }

 private:
  QCoro::Task<void> waitForRelease() {
    while (!released) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  }
};

// The path doubles as the id until seeding replaces it, and the name is the path without its
// leading slash. Orientation is derived from the size, so the two cannot disagree.
ImageItem photo(const QString& path, QSizeF size, int copies = 1) {
  ImageItem p;
  p.id = path;
  p.path = path;
  p.name = path.mid(1);
  p.dimensions = size;
  p.orientation = orientationForSize(size);
  p.duplicateCount = copies;
  return p;
}

struct OperationsTest : ::testing::Test {
  phototest::PhotoEnv env;
  FrameManager frames;
  // Declared after frames because it is built from it: members are constructed in this order and
  // destroyed in reverse. There is no preferences store here; the crop lock test makes its own
  // manager with one.
  ImageManager images{frames, nullptr, 4};
  QList<QStringList> warmed;

  // Photos appended as they are (restoreImageCopy gives each a new id).
  QList<ImageItem> seed(const QList<ImageItem>& photos) {
    QList<ImageItem> out;
    // The copy count is passed separately because restoreImageCopy takes it as an argument. The
    // returned items carry the new ids, in the order of the input.
    for (const ImageItem& p : photos) out.append(images.restoreImageCopy(p, p.duplicateCount));
    return out;
  }
  void recordWarming() {
    ServiceLocator::registerSingleton<PrintSourceProvider>(std::make_unique<RecordingPrintSources>(&warmed));
  }
  FakeFaces& fakeFaces() {
    ServiceLocator::registerSingleton<FaceDetectionService>(std::make_unique<FakeFaces>());
    // The cast holds because a FakeFaces was registered on the line before. The locator owns it,
    // so the reference is good while that registration lasts.
    return static_cast<FakeFaces&>(ServiceLocator::get<FaceDetectionService>());
  }
  void setFrameFile(FrameType type) {
    const QString file = env.file(QStringLiteral("frame%1.png").arg(int(type)));
    // ASSERT needs a function returning void and leaves just this helper when it fails; the
    // calling test goes on.
    ASSERT_TRUE(phototest::writePng(file, 10, 10, true));
    ASSERT_TRUE(coretest::await(frames.setFrameFileForType(type, file)).isSuccess());
  }
};

}  // namespace

TEST_F(OperationsTest, Copies) {
  recordWarming();
  const auto p = seed({photo("/a.jpg", {40, 30}, 3), photo("/b.jpg", {40, 30}, 0), photo("/c.jpg", {40, 30}, 0)});

  const auto negative = images.updateImageDuplicateCount(p[0].id, -1);
  ASSERT_TRUE(negative.isFailure());
  EXPECT_EQ(negative.error()->message, "Duplicate count must be at least 0");
  EXPECT_EQ(images.updateImageDuplicateCount("nope", 1).error()->message, "Image not found: nope");

  EXPECT_EQ(images.updateImageDuplicateCount(p[0].id, 0).value().duplicateCount, 0);
  // Warming follows a rise from 0 copies. Here 3 goes to 0 and warms nothing; below, 0 to 2 warms
  // /b.jpg, and 2 to 5000 adds no second call.
  EXPECT_TRUE(warmed.isEmpty());
  EXPECT_EQ(images.updateImageDuplicateCount(p[1].id, 2).value().duplicateCount, 2);
  EXPECT_EQ(warmed, (QList<QStringList>{{"/b.jpg"}}));
  EXPECT_EQ(images.updateImageDuplicateCount(p[1].id, 5000).value().duplicateCount, 5000);  // no upper bound here
  EXPECT_EQ(warmed.size(), 1);

  warmed.clear();
  // A negative count is ignored for the whole list, so the total stays 0 + 5000 + 0.
  images.setDuplicateCountForAllImages(-1);
  EXPECT_EQ(images.totalCopiesCount(), 5000);
  images.setDuplicateCountForAllImages(1);  // counts now 0, 5000, 0
  // One call carries both photos that were at 0; /b.jpg already had copies and is left out.
  EXPECT_EQ(warmed, (QList<QStringList>{{"/a.jpg", "/c.jpg"}}));
  EXPECT_EQ(images.totalCopiesCount(), 3);
  // Run twice to cover both going down to 0 and staying there; neither may add a warming call.
  images.setDuplicateCountForAllImages(0);
  images.setDuplicateCountForAllImages(0);
  EXPECT_EQ(warmed.size(), 1);
}

TEST_F(OperationsTest, CopiesWithoutPrintSourcesWarmNothing) {
  const auto p = seed({photo("/a.jpg", {40, 30}, 0)});
  EXPECT_TRUE(images.updateImageDuplicateCount(p[0].id, 1).isSuccess());
  images.setDuplicateCountForAllImages(4);
  EXPECT_EQ(images.totalCopiesCount(), 4);
}

TEST_F(OperationsTest, CropLockAndItsRememberedDefault) {
  PreferencesStore store(env.file("prefs.json"));
  ImageManager withStore(frames, &store, 4);
  withStore.loadCropLockDefault();
  EXPECT_FALSE(withStore.cropLockDefault());
  const ImageItem a = withStore.restoreImageCopy(photo("/a.jpg", {40, 30}), 1);
  const ImageItem b = withStore.restoreImageCopy(photo("/b.jpg", {40, 30}), 1);
  // Locking one photo also stores the choice as the default for later sessions, while the other
  // photo in the list stays as it was.
  withStore.setCropLocked(a.id, true);
  EXPECT_TRUE(withStore.getImageById(a.id)->cropLocked);
  EXPECT_FALSE(withStore.getImageById(b.id)->cropLocked);
  EXPECT_EQ(store.getBool("crop_lock_default"), true);
  // An unknown id must change nothing, not even the remembered default, although the value passed
  // differs from it.
  withStore.setCropLocked("nope", false);
  EXPECT_EQ(store.getBool("crop_lock_default"), true);

  withStore.setCropLockedAll(false);
  EXPECT_FALSE(withStore.getImageById(a.id)->cropLocked);
  withStore.setCropLocked(b.id, true);
  withStore.setCropLocked(b.id, false);
  // The last choice is the one that has to be remembered, after true and false on the same photo.
  withStore.setCropLocked(b.id, true);
  // Written out before a second store opens the same file, otherwise the later manager could read
  // an older state.
  ASSERT_TRUE(store.flush());

  PreferencesStore reopened(env.file("prefs.json"));
  ImageManager later(frames, &reopened, 4);
  later.loadCropLockDefault();
  EXPECT_TRUE(later.cropLockDefault());
}

TEST_F(OperationsTest, ReadingReplacingAndRemoving) {
  const auto p = seed({photo("/w.jpg", {40, 30}, 2), photo("/t.jpg", {30, 40}, 1), photo("/s.jpg", {30, 30}, 0)});
  // The square photo counts as portrait, because landscape needs a width greater than the height.
  EXPECT_EQ(images.getImagesByOrientation(ImageOrientation::Portrait).size(), 2);
  EXPECT_EQ(images.getCurrentFrameType(), FrameType::None);  // all none: none, not absent

  QList<ImageItem> snapshot = images.images();
  EXPECT_TRUE(images.updateImage(p[1].copyWith({.frameType = FrameType::Strips})));
  EXPECT_EQ(snapshot[1].frameType, FrameType::None);  // a copy, not a view
  EXPECT_EQ(images.images()[1].frameType, FrameType::Strips);
  // The update is matched by id, and this photo was not seeded, so nothing is replaced and the
  // result is false.
  EXPECT_FALSE(images.updateImage(photo("/other.jpg", {1, 1})));
  // One photo has strips and the others have none. A mixed list has no current kind, which differs
  // from the FrameType::None reported when all agree.
  EXPECT_FALSE(images.getCurrentFrameType().has_value());

  const QList<QPair<QString, int>> stats = images.getStatistics();
  // Compared as a list, so the order counts too. The strips photo raises imagesWithFrames but
  // neither landscapeFrames nor portraitFrames, and the copies add up as 2 + 1 + 0 = 3.
  const QList<QPair<QString, int>> expected{{"totalImages", 3},     {"imagesWithFrames", 1}, {"imagesWithoutFrames", 2},
                                            {"landscapeImages", 1}, {"portraitImages", 2},   {"landscapeFrames", 0},
                                            {"portraitFrames", 0},  {"totalCopies", 3}};
  EXPECT_EQ(stats, expected);

  EXPECT_TRUE(images.removeImage(p[0].id));
  EXPECT_FALSE(images.removeImage(p[0].id));
  EXPECT_EQ(images.images().size(), 2);
}

TEST_F(OperationsTest, FrameKindsForAllPhotos) {
  seed({photo("/w.jpg", {40, 30}), photo("/t.jpg", {30, 40}), photo("/s.jpg", {30, 30})});
  images.applyFrameTypeToAllImages(FrameType::Portrait);
  QList<FrameType> kinds;
  for (const ImageItem& p : images.images()) kinds.append(p.frameType);
  // Portrait is given to the upright and square photos. The wide one gets none, as no landscape
  // frame file is set in this test.
  EXPECT_EQ(kinds, (QList<FrameType>{FrameType::None, FrameType::Portrait, FrameType::Portrait}));
  EXPECT_EQ(images.imagesWithFramesCount(), 2);
  // Returns how many photos were changed, so a second run finds nothing and gives 0.
  EXPECT_EQ(images.clearFrameTypeFromImages(FrameType::Portrait), 2);
  EXPECT_EQ(images.clearFrameTypeFromImages(FrameType::Portrait), 0);
  images.applyFrameTypeToAllImages(FrameType::Polaroid);
  EXPECT_EQ(images.getCurrentFrameType(), FrameType::Polaroid);
  images.applyFrameTypeToAllImages(FrameType::None);
  EXPECT_EQ(images.imagesWithFramesCount(), 0);
  EXPECT_FALSE(images.selectedFrameType().has_value());  // not touched
}

TEST_F(OperationsTest, FrameChoiceForNewPhotos) {
  // Polaroid and strips apply to both orientations, even when portrait and landscape files exist.
  // Otherwise a photo gets the kind of its own orientation if that kind has a file or is the
  // selected one. Selecting none does not switch off an existing portrait file.
  struct Case {
    const char* what;
    QList<FrameType> files;
    std::optional<FrameType> selected;
    FrameType forPortrait, forLandscape;
  } cases[] = {
      {"nothing", {}, std::nullopt, FrameType::None, FrameType::None},
      {"polaroid selected", {}, FrameType::Polaroid, FrameType::Polaroid, FrameType::Polaroid},
      {"strips selected", {FrameType::Portrait, FrameType::Landscape}, FrameType::Strips, FrameType::Strips,
       FrameType::Strips},
      {"both files, portrait selected", {FrameType::Portrait, FrameType::Landscape}, FrameType::Portrait,
       FrameType::Portrait, FrameType::Landscape},
      {"portrait file only", {FrameType::Portrait}, std::nullopt, FrameType::Portrait, FrameType::None},
      {"portrait file, none selected", {FrameType::Portrait}, FrameType::None, FrameType::Portrait, FrameType::None},
      {"landscape selected without files", {}, FrameType::Landscape, FrameType::None, FrameType::Landscape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The frame manager is shared by all cases, so files left by the previous one must go first.
    for (FrameType t : kFramedFrameTypes) frames.removeFrameFileForType(t);
    for (FrameType t : c.files) setFrameFile(t);
    images.setSelectedFrameType(c.selected);
    ImageItem tall = photo("/t.jpg", {30, 40});
    tall.frameType = FrameType::Strips;  // the snapshot's kind is not kept
    tall.appliedFrame = Frame{"f", "f", "/f.png", FrameOrientation::Portrait, QSizeF(1, 1)};
    const ImageItem t = images.restoreImageCopy(tall, 1);
    const ImageItem w = images.restoreImageCopy(photo("/w.jpg", {40, 30}), 1);
    EXPECT_EQ(t.frameType, c.forPortrait);
    EXPECT_EQ(w.frameType, c.forLandscape);
    EXPECT_FALSE(t.appliedFrame.has_value());
  }
}

TEST_F(OperationsTest, BatchHistory) {
  // Sixteen batches against a limit of 15: batch 0 falls out, leaving 15 as the newest and 1 as
  // the oldest.
  for (int batch = 0; batch < 16; ++batch) {
    seed({photo(QStringLiteral("/%1-a.jpg").arg(batch), {40, 30}), photo(QStringLiteral("/%1-b.jpg").arg(batch), {4, 3}),
          photo(QStringLiteral("/%1-c.jpg").arg(batch), {4, 3})});
    images.clearAllImages();
  }
  // A snapshot of the empty list would become the newest entry and push batch 1 out, which the
  // checks below would notice.
  images.clearAllImages();  // empty: no snapshot
  const QList<ImageBatchSnapshot> history = images.batchHistory();
  ASSERT_EQ(history.size(), 15);
  EXPECT_EQ(history.first().images.first().path, "/15-a.jpg");  // newest first
  EXPECT_EQ(history.last().images.first().path, "/1-a.jpg");
  EXPECT_EQ(history.first().images.size(), 3);
  EXPECT_TRUE(images.images().isEmpty());

  // Restored copies: new ids, appended at the end without sorting, no duplicate test.
  seed({photo("/z.jpg", {4, 3})});
  ImageItem old = history.first().images[1];
  // Set on the copy to show which fields survive a restore: the edit and auto-detect flags are
  // reset, while the image scale is kept.
  old.isEditMode = true;
  old.isAutoDetected = true;
  old.imageScale = 2.0;
  const ImageItem one = images.restoreImageCopy(old, 4);
  const ImageItem two = images.restoreImageCopy(old, 1);
  EXPECT_NE(one.id, two.id);
  EXPECT_NE(one.id, old.id);
  EXPECT_EQ(one.duplicateCount, 4);
  EXPECT_FALSE(one.isEditMode);
  EXPECT_FALSE(one.isAutoDetected);
  EXPECT_EQ(one.imageScale, 2.0);
  QStringList paths;
  for (const ImageItem& p : images.images()) paths.append(p.path);
  EXPECT_EQ(paths, (QStringList{"/z.jpg", "/15-b.jpg", "/15-b.jpg"}));
  EXPECT_EQ(images.batchHistory().first().images[1], history.first().images[1]);  // snapshot unchanged
}

TEST_F(OperationsTest, FacesOfOnePhoto) {
  FakeFaces& faces = fakeFaces();
  const auto p = seed({photo("/group.jpg", {40, 30}, 1), photo("/empty.jpg", {40, 30}, 3),
                       photo("/broken.jpg", {40, 30}, 2)});
  faces.faces = {{"/group.jpg", 5}};
  faces.failing = {"/broken.jpg"};

  const auto group = coretest::await(images.detectFacesInImage(p[0].id));
  ASSERT_TRUE(group.isSuccess());
  EXPECT_EQ(group.value().duplicateCount, 5);
  EXPECT_EQ(group.value().detectedFacesCount, 5);
  EXPECT_TRUE(group.value().isAutoDetected);
  const auto none = coretest::await(images.detectFacesInImage(p[1].id));
  // The count is raised to 1 for printing, but detectedFacesCount keeps the real 0. The earlier 3
  // copies are replaced.
  EXPECT_EQ(none.value().duplicateCount, 1);  // no faces still prints once
  EXPECT_EQ(none.value().detectedFacesCount, 0);

  // A failed detection is not 0 faces: the photo keeps its copies.
  const auto broken = coretest::await(images.detectFacesInImage(p[2].id));
  ASSERT_TRUE(broken.isFailure());
  EXPECT_EQ(broken.error()->message, "cannot read /broken.jpg");
  EXPECT_EQ(images.getImageById(p[2].id)->duplicateCount, 2);
  EXPECT_FALSE(images.getImageById(p[2].id)->detectedFacesCount.has_value());

  EXPECT_EQ(coretest::await(images.detectFacesInImage("nope")).error()->message, "Image not found: nope");

  // The photo leaves the list while its faces are counted.
  faces.hold = true;
  std::optional<Result<ImageItem>> late;
  // The coroutine runs up to the hold in the fake and pauses there, so the removal below happens
  // between its start and its answer. It must look the photo up again afterwards instead of
  // writing to an item that has gone.
  auto run = phototest::storeResult(images.detectFacesInImage(p[0].id), &late);
  images.removeImage(p[0].id);
  faces.released = true;
  ASSERT_TRUE(testutil::waitUntil([&] { return late.has_value(); }));
  EXPECT_EQ(late->error()->message, "Image not found: " + p[0].id);

  // The hold is lifted so that this call meets the exception alone; it comes back as a failure
  // with a prefix, not as a throw.
  faces.hold = false;
  faces.throwOnInit = true;
  EXPECT_EQ(coretest::await(images.detectFacesInImage(p[1].id)).error()->message,
            "Face detection failed for image: Failed to initialize face detector: no model");
}

TEST_F(OperationsTest, FacesOfAllPhotos) {
  // No face service is registered yet, so this message shows that the empty list is noticed before
  // the service is looked up.
  EXPECT_EQ(coretest::await(images.detectFacesInAllImages([] { return false; })).error()->message,
            "No images to analyze");
  const auto p = seed({photo("/a.jpg", {40, 30}, 1), photo("/b.jpg", {40, 30}, 3), photo("/c.jpg", {40, 30}, 2)});
  EXPECT_EQ(coretest::await(images.detectFacesInAllImages([] { return false; })).error()->message,
            "Face detection failed: Service not registered: FaceDetectionService");
  FakeFaces& faces = fakeFaces();
  faces.faces = {{"/a.jpg", 3}, {"/b.jpg", 0}};
  faces.failing = {"/c.jpg"};

  int checks = 0;
  // True on the first check alone. A cancelled run counts as a success with no results, and the
  // copies stay at 1 + 3 + 2 = 6.
  const auto cancelled = coretest::await(images.detectFacesInAllImages([&] { return ++checks == 1; }));
  ASSERT_TRUE(cancelled.isSuccess());
  EXPECT_TRUE(cancelled.value().copiesById.isEmpty());
  EXPECT_EQ(images.totalCopiesCount(), 6);

  const auto all = coretest::await(images.detectFacesInAllImages([] { return false; }));
  ASSERT_TRUE(all.isSuccess());
  // /b.jpg has 0 faces and gets 1 copy, while the unreadable /c.jpg is listed apart and keeps its
  // 2 copies, so a failure is not mistaken for an empty photo.
  EXPECT_EQ(all.value().copiesById, (QMap<QString, int>{{p[0].id, 3}, {p[1].id, 1}}));
  EXPECT_EQ(all.value().failedIds, QStringList{p[2].id});
  EXPECT_EQ(images.getImageById(p[2].id)->duplicateCount, 2);
  EXPECT_FALSE(images.getImageById(p[2].id)->isAutoDetected);
  EXPECT_TRUE(images.getImageById(p[1].id)->isAutoDetected);
}
