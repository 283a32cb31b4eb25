// Holds the collage being made and makes every change to it: grid, merged
// cells, photos under the cover rule, captions, the selection; reads each
// photo's pixel size when it is placed and exports the collage as a PNG file.
// One instance for the process, made on first use; it emits changed() after
// every change the screens must show.
#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/models/result.h"
#include "app/core/services/file_work_pool.h"
#include "app/features/collage/models/collage_grid_template.h"
#include "app/features/collage/models/collage_layout_preset.h"
#include "app/features/collage/models/collage_project.h"

class CollageService : public QObject {
  Q_OBJECT
 public:
  // What a read of a photo's file found: its upright pixel size, or none
  // when it cannot be placed (not a picture, damaged, too large, no answer in time).
  struct PhotoSize {
    PhotoSize(std::optional<QSize> read = std::nullopt, bool large = false) : size(read), tooLarge(large) {}
    std::optional<QSize> size;
    bool tooLarge = false;  // a picture, but no decode could hold it
    bool damaged = false;   // a picture, but part of it is missing (cut short, ends before its pixels)
    bool noAnswer = false;  // the file gave no answer within the limit
  };
  // Reads a picture file's size; runs on a worker.
  using SizeReader = std::function<PhotoSize(const QString& path)>;

  // `sizeReader` defaults to the picture file check and the picture decoder's
  // header read. `fileLimit`: how long a photo's file, or the chosen file, may take
  // to answer one read or write.
  explicit CollageService(SizeReader sizeReader = {},
                          std::chrono::milliseconds fileLimit = FileWorkPool::kDefaultLimit, QObject* parent = nullptr);
  ~CollageService() override;

  const std::optional<CollageProject>& currentProject() const { return project_; }
  const QList<CollageGridTemplate>& defaultTemplates() const { return templates_; }

  void createNewProject(QString name, MagnetSizeModel size, int rows, int cols);
  void closeCurrentProject();
  // Replaces the project as given, without the cover rule.
  void updateProject(CollageProject project);

  // A new size; photos keep their zoom and shift. A name that ends in the old
  // size's name (" - 7.5x10", as the collage page names collages) takes the new one.
  void setMagnetSize(MagnetSizeModel size);
  // Equal rows and columns, merges undone (also at the same size), then the cover rule.
  void setGridSize(int rows, int cols);
  // A layout's grid (CollageProject::withLayout), then the cover rule. The
  // photos outside the new grid or on a cell its merged cells cover move, as
  // new photos with the same file, size, effects, turn and fit (pan and zoom
  // start afresh), to the free places in reading order. Returns how many found
  // no place and left the collage.
  int applyLayout(int rows, int cols, std::optional<QList<double>> rowFractions,
                  std::optional<QList<double>> colFractions, QList<CollageCellSpan> spans);
  int applyLayoutPreset(const CollageLayoutPreset& preset) {
    return applyLayout(preset.rows, preset.cols, preset.rowFractions, preset.colFractions, preset.spans);
  }

  // Reads the photo's size, then puts it in the cell (replacing any photo there)
  // at scale 1, unturned, unshifted. An unreadable photo is placed at 0 × 0.
  // True when placed: false when the project was closed or replaced meanwhile.
  QCoro::Task<bool> addPhotoToCell(int row, int col, QString imagePath);
  enum class Placing { Placed, Unreadable, Damaged, TooLarge, Gone };
  // The same, except that a file that does not read as a picture (or gives no
  // answer in time), is damaged or is too large changes nothing: a drop must
  // not swap a photo for a broken one.
  QCoro::Task<Placing> addReadablePhotoToCell(int row, int col, QString imagePath);
  struct Filled {
    int placed = 0;
    QStringList unreadable;  // files that did not read as whole pictures: left out, nothing changed
    QStringList tooLarge;    // pictures no decode could hold: left out likewise
  };
  // Places the paths one after the other into the free uncovered cells, row by
  // row; a file that does not read as a whole picture takes no cell. Ends early when
  // the project goes away.
  QCoro::Task<Filled> autoFillWithPhotos(QStringList paths);
  // The size of the picture at `path`, read on a worker within the file limit.
  QCoro::Task<PhotoSize> readPhotoSize(QString path);
  // The cell's photo or its placeholder; none without a project.
  std::optional<CollagePhotoItem> getPhotoAt(int row, int col) const;
  bool hasPhotoAt(int row, int col) const;
  void removePhotoFromCell(int row, int col);

  // The values to change; an unset one keeps the photo's.
  struct PhotoTransform {
    std::optional<QPointF> offset = std::nullopt;
    std::optional<double> rotation = std::nullopt;
    std::optional<double> scale = std::nullopt;
  };
  // Sets a placed photo's transform under the cover rule, once the canvas has
  // been laid out; the offset of the cell being edited is stored as given.
  void updatePhotoTransform(int row, int col, const PhotoTransform& transform);
  void updatePhotoEffects(int row, int col, const ImageEffectsModel& effects);
  // The photo's effects, or a model without values.
  ImageEffectsModel getPhotoEffectsOrDefault(int row, int col) const;

  // Adds a caption in the middle and selects it; its id, or "" without a project.
  QString addTextItem(const QString& text);
  void updateTextItem(const CollageTextItem& item);
  void removeTextItem(const QString& id);
  void setSelectedText(std::optional<QString> id);
  const std::optional<QString>& selectedTextId() const { return selectedTextId_; }
  std::optional<CollageTextItem> selectedText() const;

  // Selecting another cell, or leaving edit mode, puts the photo that was being
  // edited under the cover rule: its shift may leave the cell only while edited.
  void setSelectedCell(int row, int col);
  std::optional<int> selectedRow() const { return selectedRow_; }
  std::optional<int> selectedCol() const { return selectedCol_; }
  void setEditingActive(bool active);
  bool editingActive() const { return editingActive_; }

  // The canvas's size at its last layout, in canvas units; written without a notification.
  void setCanvasSize(QSizeF size) { canvasSize_ = size; }
  std::optional<QSizeF> canvasSize() const { return canvasSize_; }

  struct Exported {
    QString path;
    QStringList blank;  // photos that gave no picture: their cells are left blank
    bool operator==(const Exported&) const = default;
  };
  // Draws the current collage at width × height pixels off the UI thread, asks
  // for a path in the save dialog (suggesting the cleaned name followed by
  // "_collage.png") and writes the PNG there. Each photo is read within the
  // file limit: one that gives no answer is left blank and named as one that
  // cannot be read. What was written, or a Failure: code "CANCELLED" when the
  // operator closed the dialog, "WRITE_ERROR" with the reason in the
  // interface's language when the file could not be written (or gave no
  // answer), else the reason.
  QCoro::Task<Result<Exported>> exportToPng(int width, int height, std::optional<QString> suggestedFileName = {},
                                           QPointer<QWidget> dialogParent = {});

  // Letters, digits, "_", "-" and Hebrew stay; white space runs become one "_",
  // every other character "_".
  static QString sanitizeFileName(const QString& name);

 signals:
  void changed();

 private:
  void replaceProject(CollageProject project);
  // The placed photo with the same id replaced in its place; notifies.
  void replacePhoto(const CollagePhotoItem& photo);
  // Raises every placed photo to its cover minimum and limits its shift.
  void enforceCoverForAllPhotos();
  // The photo of the cell being edited takes the pose the export draws it in,
  // as its editing ends (edit mode left, or another cell selected); no notification.
  void settleEditedPhoto();
  QCoro::Task<Placing> placePhoto(int row, int col, QString imagePath, bool keepUnreadable);

  SizeReader sizeReader_;
  std::optional<CollageProject> project_;
  QList<CollageGridTemplate> templates_;
  std::optional<int> selectedRow_;
  std::optional<int> selectedCol_;
  bool editingActive_ = false;
  std::optional<QString> selectedTextId_;
  std::optional<QSizeF> canvasSize_;
  // Every read and write of a photo's or the chosen file: a share that stops
  // answering holds none of them past the limit, nor the closing.
  std::unique_ptr<FileWorkPool> files_;
  QThreadPool drawing_;  // the export's drawing, which asks no file
};
