// The home screen in the application window over the services it reads,
// with a face detector whose answers the test sets.
#pragma once

#include <QList>
#include <optional>

#include "app/core/services/face_detection_service.h"
#include "app/features/printing/services/printing_service.h"
#include "tests/effects_panel/panel_test_support.h"

class HomePage;
class HomePageState;

namespace hometest {

class FakeFaces : public FaceDetectionService {
 public:
  QCoro::Task<void> initialize() override { co_return; }
  QCoro::Task<Result<FaceDetectionResult>> detectFacesInImage(QString imageId, QString) override;
  QCoro::Task<Result<QList<FaceDetectionResult>>> detectFacesInImages(QStringList, QStringList) override;
  QVariantMap getStatistics() const override { return {}; }

  // Faces looking at the camera for the next call; none: the call fails.
  std::optional<int> faces = 0;
};

// A printing service on a machine without printers.
class NoPrinters : public PrintingService {
 public:
  QCoro::Task<Result<QList<PrinterModel>>> getPrinters() override;
};

// The services the home screen's print panel reads, on a machine without printers.
void registerPrintPanelServices();

// PanelEnv plus the event statistics, the fake detector and the print panel's services.
class HomeEnv : public paneltest::PanelEnv {
 public:
  // `printPanelServices` false: the test registers its own printing stand-ins.
  explicit HomeEnv(bool printPanelServices = true);
  FakeFaces& faces() const { return *faces_; }

 private:
  FakeFaces* faces_;
};

// The home page as the root's first page, in a window of `size`.
struct HomeWindow {
  explicit HomeWindow(bool english = false, QSize size = {1280, 800});
  HomePage* page() const;
  HomePageState& state() const;

  paneltest::AppWindow app;
};

}  // namespace hometest
