// What the program asks of the chooser process: one JSON object written to
// its standard input, then the input closed.
//
//   ChooserRequest request;
//   request.kind = ChooserRequest::Kind::SaveFile;
//   process->write(request.toJson());
//   ... and in the chooser:
//   std::optional<ChooserRequest> asked = ChooserRequest::fromJson(input);
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

struct ChooserRequest {
  enum class Kind { OpenFiles, SaveFile, PickFolder };

  Kind kind = Kind::OpenFiles;
  QString title;
  // Empty: the chooser's own choice (the Pictures folder).
  QString startFolder;
  // Qt name filters, for example "Pictures (*.jpg *.png)"; empty: every file.
  QStringList nameFilters;
  bool multiple = false;   // OpenFiles: more than one file may be chosen
  QString fileName;        // SaveFile: the suggested name
  QString defaultSuffix;   // SaveFile: added to a typed name without one
  bool english = false;    // else Hebrew, right to left
  bool dark = false;       // the program's dark theme
  QString font;            // the program's font (QFont::toString); empty: the theme's
  quint64 window = 0;      // the program's window (a native id) to stay over; 0: none
  QRect area;              // that window's place on the screen; empty: unknown

  QByteArray toJson() const;
  // Nothing for text that is not such an object or names no known kind.
  static std::optional<ChooserRequest> fromJson(const QByteArray& json);
};
