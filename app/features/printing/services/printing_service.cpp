/*
 * Asks the printing gateway for printers, papers, dialog choices and the colour profile, and turns
 * the loosely typed replies into models. Each gateway call is awaited inside a try block, where a
 * reply of an unexpected type is also thrown as an error. The handlers then turn the exception
 * into a coded Failure or, for the simpler calls, into a fallback value. The paper list is built
 * on the capabilities call, the printer dialog also writes to the preferences store, and the
 * direct print is handed to the registered orchestrator. The gateway is the only member, so no
 * call depends on an earlier one.
 */
#include "app/features/printing/services/printing_service.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/service_locator.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/printing/services/printing_workflow_orchestrator.h"

namespace {

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Logging and building the error happen together, so a Failure made here leaves a console line
// with the same code and text.
AppError failure(const char* code, const QString& message) {
  AppConsole::print(QStringLiteral("DEBUG: PrintingService - ") + QString::fromLatin1(code) + QStringLiteral(": ") +
                    message);
  return GenericError(message, QString::fromLatin1(code));
}

// The devmode reply as bytes: a byte array, or a list of whole numbers 0..255.
QByteArray bytesOf(const engine::Value& value) {
  // The constructor taking a pointer and a size copies the data, so the result stays valid after
  // the reply is gone.
  if (const auto* bytes = value.getIf<engine::Bytes>())
    return QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
  const auto* list = value.getIf<engine::ValueList>();
  if (!list) throw std::runtime_error("devmodeBytes is not a byte array");
  QByteArray out;
  out.reserve(static_cast<qsizetype>(list->size()));
  for (const auto& item : *list) {
    const auto n = item.asInteger();
    // Checked before the cast because a char would silently wrap: 256 would be stored as 0. One
    // bad item rejects the whole list, so a partly converted devmode is never returned.
    if (!n || *n < 0 || *n > 255) throw std::runtime_error("devmodeBytes holds a value that is not a byte");
    out.append(static_cast<char>(*n));
  }
  return out;
}

// The printer of a dialog reply; built outside the coroutines, where g++ 12
// rejects braced maps of string literals.
PrinterModel chosenPrinter(const std::string& printerName, const engine::ValueMap& reply) {
  // An absent or null display name falls back to the printer name. Apart from these two names the
  // model holds fixed values, not facts read from the printer.
  engine::Value displayName = printerName;
  if (const auto it = reply.find("printerDisplayName"); it != reply.end() && !it->second.isNull())
    displayName = it->second;
  return PrinterModel::fromJson({
      {"name", printerName},
      {"displayName", displayName},
      {"isDefault", false},
      {"isOnline", true},
      {"description", "Selected printer"},
      {"supportedPaperSizes", engine::ValueList{"A4", "Letter", "4x6"}},
  });
}

}  // namespace

PrintingService::PrintingService(PrintingChannelGateway gateway, QObject* parent)
    : QObject(parent), gateway_(gateway) {}

QCoro::Task<Result<QList<PrinterModel>>> PrintingService::getPrinters() {
  try {
    const auto maps = co_await gateway_.getPrintersWindows();
    QList<PrinterModel> printers;
    // The list is all or nothing: if one map makes fromJson throw, the printers already converted
    // are dropped and the call fails.
    for (const auto& map : maps) printers.append(PrinterModel::fromJson(map));
    co_return Success{printers};
  } catch (const std::exception& e) {
    co_return Failure{failure("DISCOVERY_ERROR", loc::tr("שגיאה בגילוי מדפסות: {0}", errorText(e)))};
  }
}

QCoro::Task<Result<std::optional<PrinterModel>>> PrintingService::getDefaultPrinter() {
  try {
    const auto map = co_await gateway_.getDefaultPrinterWindows();
    std::optional<PrinterModel> printer;
    if (map) printer = PrinterModel::fromJson(*map);
    co_return Success{printer};
  } catch (const std::exception& e) {
    co_return Failure{
        failure("DEFAULT_PRINTER_ERROR", loc::tr("שגיאה בקבלת מדפסת ברירת מחדל: {0}", errorText(e)))};
  }
}

QCoro::Task<Result<engine::ValueMap>> PrintingService::getPrinterCapabilities(QString printerName) {
  try {
    const engine::Value reply = co_await gateway_.getPrinterCapabilitiesWindows(printerName);
    // The pointer refers into the local reply, so the map is copied into the Success before the
    // coroutine ends.
    const auto* map = reply.getIf<engine::ValueMap>();
    if (!map) throw std::runtime_error("the printer's capabilities are not a map");
    co_return Success{*map};
  } catch (const std::exception& e) {
    co_return Failure{failure("CAPABILITIES_ERROR", loc::tr("שגיאה בקבלת יכולות המדפסת: {0}", errorText(e)))};
  }
}

QCoro::Task<PrintQueueState> PrintingService::getPrinterState(QString printerName) {
  try {
    const engine::ValueMap reply = co_await gateway_.getPrinterState(printerName);
    // A missing key and a value that is not a boolean both read as false, so an incomplete reply
    // cannot raise an error here.
    const auto flag = [&reply](const char* key) {
      const auto it = reply.find(key);
      return it != reply.end() && it->second.asBool().value_or(false);
    };
    // Tested before "paused", so a paused flag counts only for a printer that was found.
    if (!flag("found")) co_return PrintQueueState::Unknown;
    co_return flag("paused") ? PrintQueueState::Paused : PrintQueueState::Ready;
  } catch (const ChannelCallError& e) {
    // Handlers are tried in order, so this one must stay above the general one. Any other channel
    // code leaves the handler and ends as Unknown below.
    if (e.code() == "PRINT_SERVER_UNREACHABLE") co_return PrintQueueState::NoServer;
  } catch (const std::exception&) {
  }
  co_return PrintQueueState::Unknown;
}

PaperSizeModel PrintingService::paperFromText(const QString& text) {
  // Only the lookup uses lower case; the fallback paper keeps the text as it was written.
  if (auto paper = Papers::forLookupText(text.toLower())) return *paper;
  return {text, text, 210, 297, false, std::nullopt};
}

QCoro::Task<Result<QList<PaperSizeModel>>> PrintingService::getPrinterPaperSizes(QString printerName) {
  const Result<engine::ValueMap> capabilities = co_await getPrinterCapabilities(printerName);
  // The capabilities error is passed on with its own code; it was already logged when it was made.
  if (capabilities.isFailure()) co_return Failure{*capabilities.error()};
  try {
    const engine::ValueMap& map = capabilities.value();
    // A key that is absent or null leaves the list pointer null and leads to the fallback papers,
    // like an empty list. A value of another type is an error instead.
    const auto it = map.find("supportedPaperSizes");
    const engine::ValueList* list = nullptr;
    if (it != map.end() && !it->second.isNull()) {
      list = it->second.getIf<engine::ValueList>();
      if (!list) throw std::runtime_error("supportedPaperSizes is not a list");
    }
    if (!list || list->empty()) co_return Success{Papers::fallbackList()};

    QList<PaperSizeModel> papers;
    // The inner try gives errors in single papers their own code, PARSE_ERROR, before the outer
    // handler could report PAPER_SIZES_ERROR. Items that are neither a map nor a text are skipped.
    try {
      for (const auto& item : *list) {
        if (const auto* paperMap = item.getIf<engine::ValueMap>()) {
          papers.append(PaperSizeModel::fromMap(*paperMap));
        } else if (const auto* text = item.getIf<std::string>()) {
          papers.append(paperFromText(QString::fromStdString(*text)));
        }
      }
    } catch (const std::exception& e) {
      co_return Failure{failure("PARSE_ERROR", loc::tr("שגיאה בפרסור גדלי נייר: {0}", errorText(e)))};
    }
    const bool anyDefault = std::any_of(papers.cbegin(), papers.cend(), [](const auto& p) { return p.isDefault; });
    // Skipped items can leave the list empty, so this is checked before first() is called. With
    // Letter and A4 reported and neither marked, Letter becomes the default.
    if (!papers.isEmpty() && !anyDefault) {
      PaperSizeModel& first = papers.first();
      // The new value is built completely before it is assigned, so reading the old fields on the
      // right is sound. The last field is reset to empty.
      first = {first.id, first.name, first.width, first.height, true, std::nullopt};
    }
    co_return Success{papers};
  } catch (const std::exception& e) {
    co_return Failure{failure("PAPER_SIZES_ERROR", loc::tr("שגיאה בקבלת גדלי נייר: {0}", errorText(e)))};
  }
}

QCoro::Task<Result<PrinterAndPaper>> PrintingService::pickPrinterAndPaper() {
  try {
    const auto reply = co_await gateway_.pickPrinterAndPaperWindows();
    // An empty reply means no choice was made; it gets its own code so that callers can tell it
    // from an error.
    if (!reply) co_return Failure{failure("CANCELLED", loc::tr("בחירה בוטלה"))};

    std::string printerName;
    if (const auto it = reply->find("printerName"); it != reply->end() && !it->second.isNull()) {
      const auto* text = it->second.getIf<std::string>();
      if (!text) throw std::runtime_error("printerName is not a text");
      printerName = *text;
    }
    // The settings are stored under a key ending in the printer name, so they are skipped when the
    // name is empty.
    if (const auto it = reply->find("devmodeBytes"); it != reply->end() && !it->second.isNull() && !printerName.empty()) {
      const Result<void> stored =
          PrintPreferencesService::saveDevModeBytes(QString::fromStdString(printerName), bytesOf(it->second));
      // A failed save fails the whole choice, so a printer is not returned as chosen while its
      // settings were not stored.
      if (stored.isFailure()) throw std::runtime_error(stored.error()->message.toStdString());
    }
    const PrinterModel printer = chosenPrinter(printerName, *reply);
    // The paper is A4 whatever the dialog replied; no paper is read from the reply.
    co_return Success{PrinterAndPaper{printer, Papers::fallbackA4()}};
  } catch (const std::exception& e) {
    co_return Failure{
        failure("PICK_PRINTER_PAPER_ERROR", loc::tr("שגיאה בבחירת מדפסת ונייר: {0}", errorText(e)))};
  }
}

QCoro::Task<bool> PrintingService::setDefaultPrinterAndPaper(QString printerName, std::optional<QString> paperName) {
  try {
    // A false from the gateway and a false from the handler look the same to the caller; only the
    // second leaves a console line here.
    co_return co_await gateway_.setDefaultPrinterAndPaper(printerName, paperName);
  } catch (const std::exception& e) {
    AppConsole::print(QStringLiteral("DEBUG: PrintingService - setDefaultPrinterAndPaper failed: ") + errorText(e));
    co_return false;
  }
}

QCoro::Task<QString> PrintingService::getSelectedColorProfile() {
  try {
    co_return co_await gateway_.getSelectedColorProfile();
  } catch (const std::exception& e) {
    AppConsole::print(QStringLiteral("DEBUG: PrintingService - getSelectedColorProfile failed: ") + errorText(e));
    co_return QStringLiteral("srgb");
  }
}

QCoro::Task<bool> PrintingService::setSelectedColorProfile(QString profileId) {
  try {
    co_return co_await gateway_.setSelectedColorProfile(profileId);
  } catch (const std::exception& e) {
    AppConsole::print(QStringLiteral("DEBUG: PrintingService - setSelectedColorProfile failed: ") + errorText(e));
    co_return false;
  }
}

QCoro::Task<Result<int>> PrintingService::printImagesWithLayoutAdvanced(DirectPrintRequest request) {
  std::exception_ptr error;
  try {
    // The registry lookup is inside the try, so an exception from it is reported like one from the
    // print itself. The request is moved and must not be read afterwards.
    auto printing = ServiceLocator::get<PrintingWorkflowOrchestrator>().printImagesWithLayoutAdvanced(std::move(request));
    Result<int> printed = co_await printing;
    co_return printed;
  } catch (...) {
    // Catching everything and keeping the pointer also covers exceptions not derived from
    // std::exception, which have no what() to read.
    error = std::current_exception();
  }
  co_return Failure{failure("ADV_PRINT_ERROR", loc::tr("שגיאה בהדפסה: {0}", exceptionText(error)))};
}
