// Stand-ins for the print panel state suites: a printing host whose printers,
// papers and colour profile are set by the test (its replies may be held), a
// printing service that can answer a paper list of its own, a preparer and
// print sources that record the requests, and the registry they live in.
#pragma once

#include <chrono>

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/models/image_item.h"
#include "app/core/services/print_source_provider.h"
#include "app/features/printing/models/background_print_settings.h"
#include "app/features/printing/models/paper_size_model.h"
#include "app/features/printing/presentation/print_sidebar_state.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/features/printing/services/printing_service.h"
#include "engine/method_channel.h"
#include "tests/print_workflow/workflow_fixture.h"

namespace paneltest {

// The host end of printing_channel for the panel's loads.
class PanelHost {
 public:
  PanelHost();

  engine::ValueList printers;                       // getPrintersWindows
  std::optional<std::string> printersError;         // answer this error code instead
  std::map<std::string, engine::ValueList> papers;  // printer name -> its paper maps
  std::optional<std::string> papersError;
  std::string colorProfile = "srgb";
  std::vector<std::string> colorProfilesSet;
  // pickPrinterAndPaperWindows: the printer chosen in the dialog; none: closed.
  std::optional<std::string> pickedPrinter;
  std::optional<std::string> pickError;  // answer this error code instead
  // setDefaultPrinterAndPaper calls: printer and paper name ("" without one).
  std::vector<std::pair<std::string, std::string>> defaultsSet;
  // Replies wait until release().
  bool hold = false;

  PrintingChannelGateway gateway() { return PrintingChannelGateway(&appSide_); }
  int calls(const std::string& method) const;
  // Answers the held calls in order.
  void release();

 private:
  void answer(const engine::MethodCall& call, engine::MethodResult& result);

  engine::BinaryMessenger messenger_;
  engine::MethodChannel hostSide_{&messenger_, "printing_channel"};
  engine::MethodChannel appSide_{&messenger_, "printing_channel"};
  std::map<std::string, int> calls_;
  std::vector<std::pair<engine::MethodCall, std::unique_ptr<engine::MethodResult>>> held_;
};

// The real service over PanelHost; `paperAnswer` replaces its paper lists.
class TestPrintingService : public PrintingService {
 public:
  explicit TestPrintingService(PrintingChannelGateway gateway) : PrintingService(gateway) {}
  std::optional<QList<PaperSizeModel>> paperAnswer;
  int paperCalls = 0;
  QCoro::Task<Result<QList<PaperSizeModel>>> getPrinterPaperSizes(QString printerName) override;
};

class RecordingPreparer : public BackgroundPrintPreparer {
 public:
  struct Request {
    qint64 atMs;
    QList<ImageItem> images;
    BackgroundPrintSettings settings;
  };
  explicit RecordingPreparer(std::shared_ptr<PrintClock> clock) : clock_(std::move(clock)) {}
  std::vector<Request> requests;
  void schedulePreparation(QList<ImageItem> images, BackgroundPrintSettings settings) override {
    requests.push_back({clock_->nowMs(), std::move(images), std::move(settings)});
  }

 private:
  std::shared_ptr<PrintClock> clock_;
};

class RecordingSources : public PrintSourceProvider {
 public:
  using PrintSourceProvider::PrintSourceProvider;
  struct Warm {
    QStringList paths;
    int maxEdge;
  };
  std::vector<Warm> warms;
  void warmFastBake(const QStringList& paths, int maxEdge) override { warms.push_back({paths, maxEdge}); }
};

// A paper map as the host sends it.
engine::Value paperMap(const std::string& id, const std::string& name, int width, int height);
engine::Value printerMap(const std::string& name, bool isDefault = false);
// The papers a CUPS printer lists: A4, Letter, 4x6 and 5x7 by their PWG names.
engine::ValueList pwgPapers();

// The registry of FlowEnv plus the printing service, the recording preparer
// and print sources, on a hand-driven clock.
struct PanelEnv {
  flowtest::FlowEnv flow;
  std::shared_ptr<flowtest::ManualClock> clock = std::make_shared<flowtest::ManualClock>();
  PanelHost host;
  TestPrintingService* printing = nullptr;
  RecordingPreparer* preparer = nullptr;
  RecordingSources* sources = nullptr;

  // `sourcesDecodeLimit`: how long the print sources wait on one decode.
  explicit PanelEnv(std::chrono::milliseconds sourcesDecodeLimit = std::chrono::minutes(1));
  // The stored print_prefs_v2 text, before the state is made.
  void storePrefs(const char* json);
  // The stored print_prefs_v2 record, parsed.
  nlohmann::json storedPrefs() const;
  // A state whose loads have answered: printers, the selected printer's
  // papers, the colour profile.
  std::unique_ptr<PrintSidebarState> loadedState();
};

ImageItem photo(const QString& id, int copies, const QString& path = QStringLiteral("/photos/p.jpg"));

}  // namespace paneltest
