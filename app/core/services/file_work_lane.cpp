/*
 * Maps each lane to the fixed, untranslated name that FileWorkPool takes as its object name, gives
 * to its thread pool and prints in its console lines.
 */
#include "app/core/services/file_work_lane.h"

QString fileWorkLaneName(FileWorkLane lane) {
  // There is no default label, so a compiler that checks switches over enums can warn when a new
  // lane has no name here.
  switch (lane) {
    case FileWorkLane::ImportChecks: return QStringLiteral("import_checks");
    case FileWorkLane::DropLooks: return QStringLiteral("drop_looks");
    case FileWorkLane::HistoryLooks: return QStringLiteral("history_looks");
    case FileWorkLane::HistoryTiles: return QStringLiteral("history_tiles");
    case FileWorkLane::PhotoLooks: return QStringLiteral("photo_looks");
    case FileWorkLane::PhotoMetadata: return QStringLiteral("photo_metadata");
    case FileWorkLane::Pictures: return QStringLiteral("pictures");
    case FileWorkLane::FrameChecks: return QStringLiteral("frame_checks");
    case FileWorkLane::FrameShownChecks: return QStringLiteral("frame_shown_checks");
    case FileWorkLane::PrintSources: return QStringLiteral("print_sources");
    case FileWorkLane::PrintCopyLooks: return QStringLiteral("print_copy_looks");
    case FileWorkLane::PrintFileLooks: return QStringLiteral("print_file_looks");
    case FileWorkLane::Export: return QStringLiteral("export");
    case FileWorkLane::Collage: return QStringLiteral("collage");
    case FileWorkLane::Enhancement: return QStringLiteral("enhancement");
    case FileWorkLane::Faces: return QStringLiteral("faces");
    case FileWorkLane::DesignerFiles: return QStringLiteral("designer_files");
    case FileWorkLane::DesignerPictures: return QStringLiteral("designer_pictures");
    case FileWorkLane::ElementReads: return QStringLiteral("element_reads");
    case FileWorkLane::ElementCopies: return QStringLiteral("element_copies");
    case FileWorkLane::StarredReads: return QStringLiteral("starred_reads");
    case FileWorkLane::StatisticsWrites: return QStringLiteral("statistics_writes");
    case FileWorkLane::DiagnosticsWrites: return QStringLiteral("diagnostics_writes");
    case FileWorkLane::DialogNames: return QStringLiteral("dialog_names");
    case FileWorkLane::DialogTyped: return QStringLiteral("dialog_typed");
    case FileWorkLane::DialogStart: return QStringLiteral("dialog_start");
  }
  // Reached only by a value that is none of the enumerators, such as a cast integer; the function
  // still returns a usable name.
  return QStringLiteral("file_work");
}
