// Print sources that fail, for one photo, the way a busy machine or a pruned
// cache makes them fail; every other photo gets its real copy.
#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/services/print_source_provider.h"

namespace flowtest {

class FailingSources : public PrintSourceProvider {
 public:
  enum class Fault {
    None,
    CopyUnfinished,  // the copy's work ran out of time
    CopyPruned,      // the copy decoded but was not kept
    NoPicture,       // no copy at all, not even one made now
    PreRender,       // the pre-render's read of the photo failed
  };

  using PrintSourceProvider::PrintSourceProvider;

  QString photo;  // the photo that fails
  Fault fault = Fault::None;

  QCoro::Task<PrintCopy> getPrintCopy(QString path, int maxEdge) override {
    if (fails(path, Fault::CopyUnfinished)) co_return PrintCopy{path, CopyOutcome::Unfinished};
    if (fails(path, Fault::CopyPruned)) co_return PrintCopy{path, CopyOutcome::Decodes};
    auto asking = PrintSourceProvider::getPrintCopy(path, maxEdge);
    co_return co_await std::move(asking);
  }
  QCoro::Task<PrintCopy> getPrintSource(QString path, int maxEdge, QString folder) override {
    if (fails(path, Fault::NoPicture)) co_return PrintCopy{path, CopyOutcome::Unfinished};
    auto asking = PrintSourceProvider::getPrintSource(path, maxEdge, folder);
    co_return co_await std::move(asking);
  }
  QCoro::Task<Result<QByteArray>> getOptimizedBytes(QString path) override {
    if (fails(path, Fault::PreRender)) co_return Failure{FileSystemError(QStringLiteral("no answer in time"))};
    auto reading = PrintSourceProvider::getOptimizedBytes(path);
    co_return co_await std::move(reading);
  }

 private:
  bool fails(const QString& path, Fault what) const { return fault == what && path == photo; }
};

}  // namespace flowtest
