// The fonts installed on the machine: their family names for the font menus and
// their registration with Qt on first use.
#pragma once

#include <QFont>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/result.h"

class SystemFontsService : public QObject {
  Q_OBJECT
 public:
  // Reads a whole font file; runs on a worker thread.
  using FileReader = std::function<Result<QByteArray>(const QString& path)>;

  // `directories` are scanned in order; the first file to give a family name keeps it.
  explicit SystemFontsService(QStringList directories = defaultFontDirectories(), FileReader reader = {},
                              QObject* parent = nullptr);
  ~SystemFontsService() override;

  // The installed families sorted without regard to case, leaving out the names
  // that `exclude` holds in any letter case. The first call starts the one scan
  // of the process; every call made before it ends waits for it.
  QCoro::Task<QStringList> enumerateSystemFonts(QStringList exclude = {});

  // Every recorded family, sorted without regard to case.
  QStringList availableFamilies() const;

  // True when `family` is registered with Qt after the call. A name the scan did
  // not record answers false without touching the disk; a file that cannot be
  // read or registered answers false and is tried again by the next call.
  QCoro::Task<bool> ensureLoaded(QString family);

  // The face Qt reported when `family` was registered; none before that.
  std::optional<QFont> loadedFace(const QString& family) const;

  // "My_Font--Bold.otf" gives "My Font Bold": the file name alone, never its contents.
  static QString familyNameFromPath(const QString& path);

  // The `fonts` folder of each $XDG_DATA_DIRS entry in order, then the user's font folder.
  static QStringList defaultFontDirectories();

 private:
  struct Scan {
    QList<QPair<QString, QString>> families;  // name, path; in the order recorded
    QString error;                            // why the scan ended early; empty when it did not
  };
  static Scan scanFolders(const QStringList& directories);
  QCoro::Task<void> waitForScan();
  void applyScan(const Scan& scan);
  bool registerFile(const QString& family, const QString& path, const Result<QByteArray>& bytes);

  QStringList directories_;
  FileReader reader_;
  bool enumerated_ = false;
  QFuture<Scan> scan_;
  bool scanApplied_ = false;
  QHash<QString, QString> fontPaths_;
  QStringList sortedFamilies_;
  QHash<QString, QFont> loadedFaces_;
  QHash<QString, QFuture<bool>> loading_;  // one read and registration per family at a time
  QThreadPool pool_;                       // the scan and the font file reads
};
