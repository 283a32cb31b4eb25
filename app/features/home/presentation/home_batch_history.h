// The home screen's recent prints: opens the batch history dialog and puts a
// copy of an earlier photo, with its effects, back among the photos on screen.
// The photos' files are asked on workers, each within the import's limit: a
// photo on a share that stopped answering holds neither the window nor the
// other photos.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

#include "app/core/models/image_item.h"

class FileWorkPool;
class HomePageState;

class HomeBatchHistory : public QObject {
  Q_OBJECT
 public:
  explicit HomeBatchHistory(HomePageState& state);
  ~HomeBatchHistory() override;

  // The dialog over a copy of the history, or the message when it is empty.
  void showBatchHistory();
  // True when a photo with this path is on the screen.
  bool isOnScreen(const QString& path) const;
  // Adds a copy of an earlier photo once a worker found its file; false (with
  // a message when its file is gone or gave no answer in time) when it was
  // not added, also while the same photo is being added already.
  QCoro::Task<bool> restore(ImageItem photo);
  // Whether the file of a photo with this path is being looked at for restore.
  bool isRestoring(const QString& path) const { return restoring_.contains(path); }

 private:
  static QCoro::Task<bool> runRestore(QPointer<HomeBatchHistory> self, ImageItem photo);
  // Made at first use: the import's limit is known once its workers are.
  FileWorkPool& looks();
  FileWorkPool& pictures();
  void add(const ImageItem& photo);

  HomePageState& state_;
  QSet<QString> restoring_;
  // Whether a photo's file is there.
  std::unique_ptr<FileWorkPool> looks_;
  // The dialog's tiles, kept here: a dialog that goes never waits for them.
  std::unique_ptr<FileWorkPool> pictures_;
};
