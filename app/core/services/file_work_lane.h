// The lanes of the file work (FileWorkService): one for each kind of work
// that asks the operator's files, named so that the log says whose work a
// file held and so that every lane keeps the one rule.
#pragma once

#include <QString>
#include <array>

enum class FileWorkLane {
  ImportChecks,       // the home page's check of picked photos
  DropLooks,          // what dropped files are
  HistoryLooks,       // earlier batches' files
  HistoryTiles,       // earlier batches' pictures
  PhotoLooks,         // the photos' sizes and times
  PhotoMetadata,      // the photos' metadata, in the import
  Pictures,           // decoded pictures on screen
  FrameChecks,        // a frame chosen by the operator
  FrameShownChecks,   // the frames shown
  PrintSources,       // the print's copies of the photos
  PrintCopyLooks,     // the print copies already made
  PrintFileLooks,     // the photos at Print
  Export,             // the export of single pictures
  Collage,            // the collage's photos and saves
  Enhancement,        // the enhancement's reads
  Faces,              // the face detection's reads
  DesignerFiles,      // the frame designer's projects, frames and exports
  DesignerPictures,   // the frame designer's pictures on its canvas
  ElementReads,       // an element picked for the designer
  ElementCopies,      // the copy of an element into the elements folder
  StarredReads,       // files dropped on the starred page
  StatisticsWrites,   // the statistics' CSV
  DiagnosticsWrites,  // the diagnostics report
  DialogNames,        // names the file dialog could not read
  DialogTyped,        // paths typed into the file dialog
  DialogStart,        // the file dialog's start folders
};

inline constexpr std::array kFileWorkLanes = {
    FileWorkLane::ImportChecks,     FileWorkLane::DropLooks,        FileWorkLane::HistoryLooks,
    FileWorkLane::HistoryTiles,     FileWorkLane::PhotoLooks,       FileWorkLane::PhotoMetadata,
    FileWorkLane::Pictures,         FileWorkLane::FrameChecks,      FileWorkLane::FrameShownChecks,
    FileWorkLane::PrintSources,     FileWorkLane::PrintCopyLooks,
    FileWorkLane::PrintFileLooks,   FileWorkLane::Export,           FileWorkLane::Collage,
    FileWorkLane::Enhancement,      FileWorkLane::Faces,            FileWorkLane::DesignerFiles,
    FileWorkLane::DesignerPictures, FileWorkLane::ElementReads,     FileWorkLane::ElementCopies,
    FileWorkLane::StarredReads,     FileWorkLane::StatisticsWrites, FileWorkLane::DiagnosticsWrites,
    FileWorkLane::DialogNames,      FileWorkLane::DialogTyped,      FileWorkLane::DialogStart,
};

// The lane's name in the log.
QString fileWorkLaneName(FileWorkLane lane);
