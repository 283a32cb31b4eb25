/*
 * Sets the process up in an order that matters: the request is read first, then language,
 * direction, palette, style sheet and font are applied, and only then is the session built, so its
 * dialog is created with them in place. Exit code 2 means standard input could not be opened or
 * held no valid request.
 */
#include "chooser/chooser_main.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <csignal>
#include <cstdio>
#include <memory>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/qt_own_texts.h"
#include "app/core/theme/app_style.h"
#include "app/core/theme/app_theme.h"
#include "app/shared/chooser_request.h"
#include "chooser/chooser_script.h"
#include "chooser/chooser_session.h"

int ChooserMain::run(int argc, char** argv, std::function<void()> hold) {
  // A program that went away is told by write(), not by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Stickora"));

  QFile input;
  if (!input.open(stdin, QIODevice::ReadOnly)) return 2;
  // Reads up to end of file, so the asking program has to close its end of the pipe before a
  // dialog can appear.
  const std::optional<ChooserRequest> request = ChooserRequest::fromJson(input.readAll());
  if (!request) {
    std::fprintf(stderr, "stickora-chooser: no request on standard input\n");
    return 2;
  }

  AppLocale::setEnglish(request->english);
  QtOwnTexts qtTexts;
  qtTexts.follow(request->english);
  QGuiApplication::setLayoutDirection(AppLocale::direction());
  AppStyle::install();
  const AppTheme theme = request->dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
  QApplication::setPalette(theme.palette());
  application.setStyleSheet(theme.styleSheet());
  QFont font = theme.defaultFont();
  // An empty font in the request keeps the theme's own.
  if (!request->font.isEmpty()) font.fromString(request->font);
  QApplication::setFont(font);

  ChooserSession session(*request, ChooserScript::fromArguments(QCoreApplication::arguments(), std::move(hold)));
  session.start();
  return application.exec();
}
