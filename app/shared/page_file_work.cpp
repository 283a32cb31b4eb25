#include "app/shared/page_file_work.h"

#include <QDir>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/image_meta_isolate_pool.h"
#include "app/core/services/service_locator.h"
#include "app/shared/file_name_list.h"

std::chrono::milliseconds operatorFileLimit() {
  const auto* workers = ServiceLocator::tryGet<ImageMetaIsolatePool>();
  return workers ? workers->limit() : std::chrono::milliseconds(FileWorkPool::kDefaultLimit);
}

std::unique_ptr<FileWorkPool> pageFileWork(const QString& name, int threads) {
  auto pool = std::make_unique<FileWorkPool>(name, threads, operatorFileLimit());
  pool->waitForNothingAtEnd();
  return pool;
}

QString folderGaveNoAnswer(const QString& folder) {
  return loc::tr("אין תשובה מהתיקייה {0}", loc::isolatedPath(QDir::toNativeSeparators(folder)));
}

QString filesGaveNoAnswer(const QStringList& paths) {
  return loc::tr("אין תשובה מהקבצים: {0}", fileNameList(paths));
}
