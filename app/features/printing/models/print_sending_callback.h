// Told just before pages go to the printer: how many sheets, and the tag the
// print job carries so that it can be found in the print system again. The
// pages go once its task has ended.
#pragma once

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

using PrintSendingCallback = std::function<QCoro::Task<void>(int pages, QString printTag)>;
