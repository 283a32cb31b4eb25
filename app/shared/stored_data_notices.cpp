#include "app/shared/stored_data_notices.h"

#include <QDir>
#include <QEvent>
#include <QTimer>
#include <utility>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/clock.h"
#include "app/core/services/preferences_store.h"
#include "app/core/theme/app_theme.h"
#include "app/shared/message_bar.h"

StoredDataNotices::StoredDataNotices(PreferencesStore& store, QWidget* anchor)
    : QObject(anchor), store_(store), anchor_(anchor) {
  connect(&store, &PreferencesStore::writeFailed, this, [this](const QString& message) { tell(message, true); });
  connect(&store, &PreferencesStore::unreadableKeptAside, this, &StoredDataNotices::keptAside);
  connect(&store, &PreferencesStore::changeRefused, this, &StoredDataNotices::changeRefused);
  // Changes refused before the window was made (the statistics' start) were told to no one.
  if (!store.failureNotice().isEmpty()) changeRefused();
  if (!store.damagedFileBackup().isEmpty() || !store.keptAsideKeys().isEmpty()) keptAside();
  anchor->installEventFilter(this);
}

namespace {

// What the operator calls a stored value, for the values whose loss they
// would notice: the print statistics, each of which is set aside alone.
QString storedValueName(const QString& keptKey) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"event_start_ts_v1", "תחילת הסטטיסטיקה"},     {"event_pages_printed_v1", "מספר הדפים שהודפסו"},
      {"event_jobs_count_v1", "מספר עבודות ההדפסה"}, {"event_total_cost_v1", "העלות הכוללת"},
      {"event_daily_stats_v1", "הפירוט היומי"},      {"event_print_history_v1", "היסטוריית העבודות"},
      {"event_pending_prints_v1", "הדפסות שטרם אושרו"},
  };
  const QString key = keptKey.left(keptKey.indexOf(QLatin1String("_unreadable")));
  for (const auto& [stored, name] : kNames)
    if (key == QLatin1String(stored)) return loc::tr(QString::fromUtf8(name));
  return {};
}

}  // namespace

void StoredDataNotices::keptAside() {
  if (toldKeptAside_) return;
  toldKeptAside_ = true;
  // Told once the step under way is done, so that every value it set aside is named.
  QTimer::singleShot(0, this, [this] {
    const QString where = store_.damagedFileBackup().isEmpty() ? store_.filePath() : store_.damagedFileBackup();
    // The path keeps its own direction inside the Hebrew sentence.
    const QString path = loc::isolated(QDir::toNativeSeparators(where));
    QString text = loc::tr("חלק מהנתונים השמורים לא ניתנו לקריאה. עותק שלהם נשמר ב-{0}", path);
    QStringList names;
    for (const QString& kept : store_.keptAsideKeys())
      if (const QString name = storedValueName(kept); !name.isEmpty() && !names.contains(name)) names << name;
    if (!names.isEmpty()) text += QLatin1Char('\n') + loc::tr("הושמו בצד: {0}", names.join(QStringLiteral(", ")));
    tell(text, false);
  });
}

void StoredDataNotices::changeRefused() {
  // Each lost change is told, but not again while the notice is still shown.
  if (refusalPending_ || (refusalShownMs_ && Clock::app()->nowMs() - *refusalShownMs_ < kDurationMs)) return;
  const QString notice = store_.failureNotice();
  if (notice.isEmpty()) return;
  refusalPending_ = true;
  tell(notice, true);
}

void StoredDataNotices::tell(const QString& text, bool error) {
  pending_.append({text, error});
  showPending();
}

void StoredDataNotices::showPending() {
  if (!anchor_ || !anchor_->isVisible()) return;  // told when the window shows
  if (refusalPending_) {
    refusalPending_ = false;
    refusalShownMs_ = Clock::app()->nowMs();
  }
  for (const auto& [text, error] : std::exchange(pending_, {})) {
    MessageBar::Style style;
    style.durationMs = kDurationMs;
    // Neither hides the message of the step that caused it (a print's
    // "printed" comes just after its statistics were written) nor is hidden by it.
    style.queued = true;
    style.keep = true;
    if (error) style.background = AppTheme::of(anchor_).colors.error;
    MessageBar::show(anchor_, text, style);
  }
}

bool StoredDataNotices::eventFilter(QObject* watched, QEvent* event) {
  if (watched == anchor_ && event->type() == QEvent::Show && !pending_.isEmpty())
    QTimer::singleShot(0, this, &StoredDataNotices::showPending);
  return QObject::eventFilter(watched, event);
}
