// The root component in a window, as the application shows it, in Hebrew or
// English, in the light theme unless told; for the widget suites.
#pragma once

#include <QApplication>
#include <QSize>

#include "app/core/localization/app_locale.h"
#include "app/core/theme/theme_service.h"
#include "app/startup/vexilo_pro_app.h"

namespace testutil {

struct AppWindow {
  explicit AppWindow(bool english, QSize size = {1000, 800}, ThemeModeSetting mode = ThemeModeSetting::Light)
      : theme(mode) {
    AppLocale::setEnglish(english);
    root = new VexiloProApp(theme);
    root->resize(size);
    root->show();
  }
  ~AppWindow() {
    delete root;
    AppLocale::setEnglish(false);
    QApplication::setLayoutDirection(Qt::LeftToRight);
  }
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  ThemeService theme;
  VexiloProApp* root;
};

}  // namespace testutil
