// Every call the application makes on the host's `printing_channel`: encodes
// the arguments as the host reads them, decodes the replies, and lets every
// failure through as a ChannelCallError.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/features/printing/domain/cell_effect_map.h"
#include "engine/channel_value.h"

namespace engine {
class MethodChannel;
}

// A failed channel call: the host's error (its upper-case code and message),
// a method the host does not serve, a reply of the wrong type, or no channel.
class ChannelCallError : public std::runtime_error {
 public:
  ChannelCallError(std::string code, std::string message)
      : std::runtime_error(code + ": " + message), code_(std::move(code)), message_(std::move(message)) {}
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  std::string code_;
  std::string message_;
};

// One page-grid job: the cells in list order, `rows` × `columns` per page,
// page p written to outputPaths[p]. Sizes and margins in pixels.
struct GridJobRequest {
  QStringList imagePaths;
  QStringList outputPaths;
  QStringList framePaths;  // "" for a cell without frame
  int rows = 0;
  int columns = 0;
  int pageWidth = 0;
  int pageHeight = 0;
  int marginLeft = 0;
  int marginRight = 0;
  int marginTop = 0;
  int marginBottom = 0;
  int jpegQuality = 95;
  bool showCutGrid = false;
  double cutGridWidthMm = 0.1;
  QString cutGridColor = QStringLiteral("darkGray");
  // One map per cell; sent only when given.
  std::optional<std::vector<CellEffectMap>> imageEffects;
  // Sent only when above 0.
  double magnetAspectRatio = 0;
  int dpi = 450;
};

// A print job as the host's CUPS reports it.
struct PrintJobState {
  qint64 jobId = 0;
  QString state;  // "pending", "held", "processing", "stopped", "canceled", "aborted" or "completed"
  int documents = 0;  // 0 while CUPS has not received the pages
};

class PrintingChannelGateway {
 public:
  static constexpr const char* kChannelName = "printing_channel";

  // `channel` null: the host's printing channel from the service registry
  // (HostChannels), looked up on each call.
  explicit PrintingChannelGateway(engine::MethodChannel* channel = nullptr) : channel_(channel) {}

  QCoro::Task<std::vector<engine::ValueMap>> getPrintersWindows() const;
  QCoro::Task<std::optional<engine::ValueMap>> getDefaultPrinterWindows() const;
  // The reply as it comes.
  QCoro::Task<engine::Value> getPrinterCapabilitiesWindows(QString printerName) const;
  // The host's printer dialog, in the interface's language (`language`: "he" or "en").
  QCoro::Task<std::optional<engine::ValueMap>> pickPrinterAndPaperWindows() const;
  // Whether the printer was made the default (the host's `printerSet`).
  QCoro::Task<bool> setDefaultPrinterAndPaper(QString printerName, std::optional<QString> paperName) const;
  QCoro::Task<QString> getSelectedColorProfile() const;
  QCoro::Task<bool> setSelectedColorProfile(QString profileId) const;
  // The job id.
  QCoro::Task<qint64> createGridImagesFastAsync(GridJobRequest request) const;
  // `completed`, and once completed `success`, `errorMessage`, `totalTimeMs`;
  // empty for a null reply.
  QCoro::Task<engine::ValueMap> checkGridJobStatus(qint64 jobId) const;
  // Stops the job: its compositor ends at once and its pages stay as far as written.
  QCoro::Task<void> cancelGridJob(qint64 jobId) const;
  // Completes when the host answers; the reply's value is not used.
  QCoro::Task<void> printWithLayoutWindows(engine::ValueMap arguments) const;
  // `found` and `paused` of the printer (none named: only whether the server answers).
  QCoro::Task<engine::ValueMap> getPrinterState(QString printerName) const;
  // The newest job sent with this "printTag"; none when CUPS has no such job.
  // A CUPS that cannot be asked is a ChannelCallError like any other.
  QCoro::Task<std::optional<PrintJobState>> findPrintJob(QString printTag) const;
  // Cancels the newest job with this tag while CUPS holds it without its
  // document; whether it did (false: no such job, it has its pages, or it ended).
  QCoro::Task<bool> cancelEmptyPrintJob(QString printTag) const;

  // The page-grid map as it is sent.
  static engine::ValueMap gridJobArguments(const GridJobRequest& request);

 private:
  QCoro::Task<engine::Value> call(std::string method, engine::Value arguments) const;

  engine::MethodChannel* channel_;
};
