// A finished print job: its page files, which it can check and delete.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

struct PreparedPrintJob {
  QString cacheKey;
  QStringList pagePaths;  // page order
  // Of each page, the hash of its content when it was made (as the page
  // cache hashes); the host prints only pages that still have it.
  QStringList pageHashes;
  std::optional<QString> pdfPath;  // never produced
  bool isLandscape = false;
  double paperShortMm = 0;
  double paperLongMm = 0;
  int rows = 0;
  int cols = 0;
  QStringList tempFiles;  // further files or folders deleted with the job
  // The photos left out of the pages, as no picture the compositor reads
  // could be had of them (each once): they take no cell. The operator is
  // told; a later print prepares such a job again rather than reusing it. A
  // job whose every photo was left out has no pages.
  QStringList leftOut;

  bool operator==(const PreparedPrintJob&) const = default;

  // Every temporary entry exists (as anything), then every page as a file.
  bool isFilesValid() const;

  // Deletes the pages and temporary entries with removePrintFiles, inside the
  // per-user working folder only, on a worker thread. Never fails.
  QCoro::Task<void> cleanup() const;
};
