// The settings screen: language, appearance, the two copy switches of the home
// screen, clearing of local data, the diagnostics report and the about dialog.
// Opened with PageNavigator::push; its back button pops it.
#pragma once

#include <QFuture>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

#include "app/features/settings/local_data_cleaner.h"

class FileWorkPool;
class QLabel;
class QScrollArea;
class QToolButton;
class SettingsTile;
class ThemeSelectorCard;

class SettingsPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxColumnWidth = 720;
  static constexpr int kCardSpacing = 16;

  // Stand-ins for tests; empty members keep the real ones.
  struct Hooks {
    LocalDataCleaner::Remover remover;
    // Microseconds since 1970 (the report's time).
    std::function<qint64()> nowMicros;
  };

  explicit SettingsPage(QWidget* parent = nullptr);
  ~SettingsPage() override;

  void setHooksForTesting(Hooks hooks) { hooks_ = std::move(hooks); }

  // Each asks first (clearing) or runs (export) and reports on a message bar.
  void resetLocalData();
  void exportDiagnostics();
  void showAboutDialog();

  // Parts, for tests.
  QToolButton* backButton() const { return back_; }
  QLabel* titleLabel() const { return title_; }
  SettingsTile* languageCard() const { return languageCard_; }
  ThemeSelectorCard* themeCard() const { return themeCard_; }
  SettingsTile* autoAdvanceCard() const { return autoAdvanceCard_; }
  SettingsTile* startCopiesCard() const { return startCopiesCard_; }
  SettingsTile* clearDataCard() const { return clearDataCard_; }
  SettingsTile* diagnosticsCard() const { return diagnosticsCard_; }
  SettingsTile* aboutCard() const { return aboutCard_; }

 signals:
  // After a clearing or an export has shown its message.
  void actionFinished();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void buildTopBar();
  // Builds the cards again in the current language; the old ones are deleted
  // later, so that a card may rebuild the page from its own handler.
  void buildCards();
  void applyTheme();
  // Pops the page when it is the root's top page.
  void goBack();
  void showMessage(const QString& text, bool error);

  QFuture<QStringList> clearFoldersInBackground();
  static QCoro::Task<void> runReset(QPointer<SettingsPage> self);
  static QCoro::Task<void> runExport(QPointer<SettingsPage> self);

  Hooks hooks_;
  QThreadPool pool_;  // clearing folders and measuring them
  // The report is written here: a folder on a share that stopped answering
  // holds neither the window nor the page's end.
  std::unique_ptr<FileWorkPool> writes_;
  QWidget* topBar_ = nullptr;
  QToolButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  SettingsTile* languageCard_ = nullptr;
  ThemeSelectorCard* themeCard_ = nullptr;
  SettingsTile* autoAdvanceCard_ = nullptr;
  SettingsTile* startCopiesCard_ = nullptr;
  SettingsTile* clearDataCard_ = nullptr;
  SettingsTile* diagnosticsCard_ = nullptr;
  SettingsTile* aboutCard_ = nullptr;
};
