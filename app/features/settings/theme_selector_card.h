// The settings card of the appearance: automatic, light or dark, the current
// one highlighted; a tap on an option asks ThemeService for it.
#pragma once

#include <QList>

#include "app/core/theme/theme_service.h"
#include "app/features/settings/settings_card.h"

class QLabel;
class ThemeOption;

class ThemeSelectorCard : public SettingsCard {
  Q_OBJECT
 public:
  explicit ThemeSelectorCard(ThemeService& themeService, QWidget* parent = nullptr);

  // The option of `setting`, for tests.
  QWidget* option(ThemeModeSetting setting) const;
  bool isHighlighted(ThemeModeSetting setting) const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void applyTheme();

  ThemeService& themeService_;
  QLabel* title_;
  QLabel* subtitle_;
  QList<ThemeOption*> options_;
};
