#include "chooser/unreadable_names_notice.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <dirent.h>
#include <sys/stat.h>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/file_work_pool.h"
#include "base/futures/on_finished.h"

namespace {

// The files of `folder` that match `patterns` and whose names are not UTF-8
// text, as far as they can be shown (each undecodable byte as U+FFFD).
QStringList unreadableNames(const QString& folder, const QStringList& patterns) {
  QStringList names;
  const QByteArray path = QFile::encodeName(folder);
  DIR* dir = ::opendir(path.constData());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    const QString shown = QString::fromUtf8(name);
    if (shown.toUtf8() == name) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    if (patterns.isEmpty() || QDir::match(patterns, shown)) names << shown;
  }
  ::closedir(dir);
  names.sort();
  return names;
}

}  // namespace

UnreadableNamesNotice* UnreadableNamesNotice::addTo(QFileDialog* dialog) {
  auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
  auto* model = dialog->findChild<QFileSystemModel*>();
  if (!grid || !model) return nullptr;
  auto* notice = new UnreadableNamesNotice(dialog);
  grid->addWidget(notice, grid->rowCount(), 0, 1, grid->columnCount());
  QObject::connect(model, &QFileSystemModel::rootPathChanged, notice, &UnreadableNamesNotice::scan);
  notice->scan(dialog->directory().absolutePath());
  return notice;
}

UnreadableNamesNotice::UnreadableNamesNotice(QFileDialog* dialog)
    : QLabel(dialog),
      reads_(std::make_unique<FileWorkPool>(FileWorkLane::DialogNames, FileWorkPool::kDefaultLimit)) {
  setObjectName(QStringLiteral("unreadableNames"));
  setWordWrap(true);
  setTextFormat(Qt::PlainText);
  hide();
}

UnreadableNamesNotice::~UnreadableNamesNotice() = default;

void UnreadableNamesNotice::startOver(const QStringList& nameFilters, const QString& folder) {
  // "Pictures (*.jpg *.png)" or "*.jpg *.png": the patterns.
  QStringList patterns;
  for (QString filter : nameFilters) {
    const qsizetype open = filter.indexOf(QLatin1Char('(')), close = filter.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open) filter = filter.mid(open + 1, close - open - 1);
    patterns << filter.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  }
  patterns_ = patterns;
  hide();
  folder_.clear();
  scan(folder);
}

void UnreadableNamesNotice::scan(const QString& folder) {
  if (folder == folder_) return;
  folder_ = folder;
  const quint64 number = ++scans_;
  QFuture<std::optional<QStringList>> reading =
      reads_->run(folder, [folder, patterns = patterns_] { return unreadableNames(folder, patterns); });
  base::onFinished(reading, this, [this, number](const QFuture<std::optional<QStringList>>& done) {
    // A folder that gave no answer in time shows no notice.
    if (number == scans_) showNames(done.result().value_or(QStringList{}));
  });
}

void UnreadableNamesNotice::showNames(const QStringList& names) {
  setVisible(!names.isEmpty());
  if (names.isEmpty()) return;
  constexpr int kListed = 5;
  QStringList listed;
  for (const QString& name : names.mid(0, kListed)) listed << loc::isolated(name);
  QString list = listed.join(QStringLiteral(", "));
  if (names.size() > kListed) list += QStringLiteral(", …");
  setText(loc::tr("לא מוצגים כאן כי שמם אינו קריא: {0}. יש לשנות את שם הקבצים כדי לבחור בהם.", {list}));
}
