// Work on files and folders the operator named (a picture picked, a folder
// to write into), for a page that owns it: bounded by the import's file limit,
// and never waited for when the operator leaves the page.
//
//   std::unique_ptr<FileWorkPool> reads_ = pageFileWork(FileWorkLane::StarredReads);
//   const std::optional<QSize> size = co_await reads_->run(path, [path] { return readSize(path); });
//   if (!size && reads_->isStuck(path)) ...  // the file or its folder gave no answer: say so
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

#include "app/core/services/file_work_pool.h"

// How long work waits on any one file: the photo metadata workers' limit, so
// that every route gives up on a file that stopped answering at the same time.
std::chrono::milliseconds operatorFileLimit();

// The lane with that limit, its end waiting for nothing.
std::unique_ptr<FileWorkPool> pageFileWork(FileWorkLane lane);

// "No answer from the folder <folder>", the folder isolated: the reason a
// write into a folder that stopped answering failed.
QString folderGaveNoAnswer(const QString& folder);

// "No answer from these files: <names>": files read on such a pool that gave
// no answer within the limit; those in a folder known not to answer are
// named with that folder.
QString filesGaveNoAnswer(const QStringList& paths);
