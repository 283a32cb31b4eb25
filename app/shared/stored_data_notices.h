// Tells the operator, in the window's message bar, what the preferences store
// could not do: a failed write (once for each cause; the store keeps trying),
// a store whose file cannot be written at all (at start, and again for a
// change made once the last notice has gone), and, once per run, that stored
// data which could not be read was kept aside.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class PreferencesStore;

class StoredDataNotices : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDurationMs = 8000;

  // Shows its messages in the window of `anchor`, which owns it; what the
  // store kept aside before this was made is told once the window is shown.
  StoredDataNotices(PreferencesStore& store, QWidget* anchor);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void tell(const QString& text, bool error);
  void keptAside();
  void changeRefused();
  void showPending();

  PreferencesStore& store_;
  QPointer<QWidget> anchor_;
  QList<std::pair<QString, bool>> pending_;
  bool toldKeptAside_ = false;
  // The store's failure notice is waiting to be shown, or when (on the
  // application's clock) it was shown last.
  bool refusalPending_ = false;
  std::optional<qint64> refusalShownMs_;
};
