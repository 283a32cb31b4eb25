// Helpers the orchestrator's preparation, printing and direct path share: stages, failures, folders, cell inputs.
#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <map>
#include <optional>

#include "app/core/models/frame_type.h"
#include "app/core/models/image_item.h"
#include "app/core/models/result.h"
#include "app/features/magnet/magnet_size_model.h"
#include "app/features/printing/domain/print_cell_list.h"
#include "app/features/printing/domain/print_page_geometry.h"
#include "app/features/printing/models/print_progress_callback.h"
#include "app/features/printing/platform/printing_channel_gateway.h"

namespace printworkflow {

const char* const kPreparingImages = "Preparing images";
const char* const kCreatingPages = "Creating print pages...";
const char* const kComplete = "Complete";

void report(const PrintProgressCallback& onProgress, int current, int total, const char* stage);

Failure noImages();
Failure gridError(const QString& why);
Failure cancelled();
// Every photo given copies was left out, as no picture of it could be had:
// nothing to print ("ALL_LEFT_OUT"); the photos are named as left out.
Failure allLeftOut();

// A print failure: when the host said that CUPS refused the printer, that
// cause in the interface's language ("PRINTER_UNAVAILABLE": printing again
// the same way cannot help); a page the host found changed since it was made,
// said so under `code`; else the error's text under `code`.
Failure printFailure(std::exception_ptr error, const QString& printerName, const QString& code);

std::optional<MagnetSizeModel> currentMagnet();

CellPhotoEffects effectsOf(const ImageItem& photo);

// The frame of a kind for this print: its baked copy, else the copy the frame
// check left of it (none when the check found it not drawable).
PrintCellList::FrameFileOf frameFilesOf(std::map<FrameType, QString> baked);

QString workDirOrThrow();

QString createPrintFolderOrThrow(const QString& workDir, const QString& prefix);

QString pagePath(const QString& folder, int index);

// The content hash of each file (PrintCacheFiles::contentHashOf), "" for one
// that cannot be read. Reads every file: for a worker.
QStringList contentHashes(const QStringList& paths);

GridJobRequest gridRequest(const PageGeometry& g, int rows, int columns, int jpegQuality, bool showCutGrid,
                           double cutGridWidthMm, const QString& cutGridColor, int dpi);

}  // namespace printworkflow
