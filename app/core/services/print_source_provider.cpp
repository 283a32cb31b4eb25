#include "app/core/services/print_source_provider.h"

void PrintSourceProvider::warmFastBake(const QStringList& paths, int maxEdge) {
  // The fast-bake queue comes with the print-source work; nothing to warm yet.
  Q_UNUSED(paths);
  Q_UNUSED(maxEdge);
}
