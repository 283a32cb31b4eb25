// The home screen's import of photos and frame pictures: the file picker, the
// drop onto the photo area (frame pictures recognised and registered, photos
// imported), the reset before an import, and the progress shown while
// ImageManager reads the photos in the background. Owned by HomePageState.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>


class FileWorkPool;
class HomePageState;
class Clock;
using PrintClock = Clock;
class QWidget;
class UploadProgressOverlay;

class HomeImportController : public QObject {
  Q_OBJECT
 public:
  // Progress reports closer together than this are dropped, the last one never.
  static constexpr qint64 kProgressIntervalMs = 80;

  // The progress card is laid over `overlayParent`.
  HomeImportController(HomePageState& state, QWidget* overlayParent);
  ~HomeImportController() override;

  // The clock of the progress rule.
  void setClock(std::shared_ptr<PrintClock> clock);

  // The file picker, then the import of the chosen photos. Not waited for.
  void uploadImages();
  // Sorts the dropped files into frame pictures (registered) and photos
  // (imported). Not waited for; ignored while the enlargements page is open.
  void handleDroppedFiles(QStringList paths);

  // Shows or hides the progress card for the current counts.
  void refresh();

  // Upload progress, as the card shows it.
  bool isUploading() const { return isUploading_; }
  int uploadDone() const { return uploadDone_; }
  int uploadTotal() const { return uploadTotal_; }
  std::optional<QString> uploadCurrentName() const { return uploadCurrentName_; }
  UploadProgressOverlay* overlay() const { return overlay_; }

 signals:
  // Every message given to the message bar, in order.
  void messageShown(const QString& text);
  // A drop was sorted, its frames registered and its import started.
  void dropHandled();

 private:
  static QCoro::Task<void> runUpload(QPointer<HomeImportController> self);
  static QCoro::Task<void> runDrop(QPointer<HomeImportController> self, QStringList paths);
  // `droppedFrames`: the frames a drop registered, said with the photos it
  // uploaded once they are read; none for the picker.
  static QCoro::Task<void> runImport(QPointer<HomeImportController> self, int generation, QStringList paths,
                                     int initialCopies, std::optional<int> droppedFrames);
  void startImport(const QStringList& paths, std::optional<int> droppedFrames = std::nullopt);
  // Tests the dropped pictures, each within the import's limit.
  FileWorkPool& dropLooks();
  void resetEffectsForNewImport();
  void onProgress(int generation, int done, int total, const QString& path);
  // Ends the import of `generation`; false when its batch was replaced and
  // nothing may be reported.
  bool finishImport(int generation);
  void say(const QString& text);
  // Names the files of a finished import that cannot be read as they are
  // (`incomplete`: damaged, a part or all of the picture missing); their
  // photos lose their size and take no copies, so none prints blank or grey.
  void reportProblems(const QStringList& unreadable, const QStringList& tooLarge, const QStringList& incomplete);

  HomePageState& state_;
  UploadProgressOverlay* overlay_;
  std::shared_ptr<PrintClock> clock_;

  bool isUploading_ = false;
  int uploadDone_ = 0;
  int uploadTotal_ = 0;
  std::optional<QString> uploadCurrentName_;
  std::optional<qint64> lastProgressMs_;
  // ImageManager's import generation of the import started last from here.
  std::optional<int> runningGeneration_;
  // Reads the imported files through, beside the import, each within the
  // import's limit; made at the first import.
  std::unique_ptr<FileWorkPool> checks_;
  // The drop's transparency tests and frame kinds; made at the first drop.
  std::unique_ptr<FileWorkPool> dropLooks_;
};
