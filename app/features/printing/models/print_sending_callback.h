// Told just before pages go to the printer: how many sheets, and the tag the
// print job carries so that it can be found in the print system again.
#pragma once

#include <QString>
#include <functional>

using PrintSendingCallback = std::function<void(int pages, const QString& printTag)>;
