// Names files for a message: the first few file names, each isolated
// (loc::isolated), then how many more.
//
//   loc::tr("...: {0}", {fileNameList(paths)})  // "a.jpg, b.jpg, c.jpg and 3 more"
#pragma once

#include <QString>
#include <QStringList>

QString fileNameList(const QStringList& paths);
