// The application's start-up: what runs when the host starts the library.
#pragma once

#include <QStringList>
#include <qcoro/qcorotask.h>

#include "app/startup/service_registration.h"

class QWidget;
class VexiloProApp;
namespace engine {
class EngineView;
}

struct StartupOptions {
  ServiceConfig services;
};

// The start-up body, strictly in order: picture limits, the window preparation
// (started, not awaited), the services, the language, then the root component
// as the content of `view`. A failure in an awaited step ends start-up before
// the root exists.
QCoro::Task<VexiloProApp*> startApplication(engine::EngineView* view, StartupOptions options = {});

// Runs startApplication for the library's entry point. A failure that happens
// before this returns is thrown (the host reports it and ends); one that
// happens later is written to the console.
void runApplication(engine::EngineView* view, StartupOptions options = {});

// The files the program reads at run time that are missing from the folder
// of its executable, relative to it: the frame template pictures, the frame
// designer's fonts and the face model. The build makes them all.
QStringList missingProgramFiles(const QString& programFolder);
// One console line naming the missing files, or nothing when all are there.
void reportMissingProgramFiles(const QString& programFolder);

// Size 1200 x 800 centred on the screen that holds the pointer, minimum
// 800 x 600, title "Stickora", restored from full screen, maximised or
// minimised, then shown with the keyboard focus.
void prepareWindow(QWidget* window);
