// Channel values as Qt variants, for services that hand a host reply on.
#pragma once

#include <QVariant>

#include "engine/channel_value.h"

// null -> invalid QVariant, flag -> bool, 32-bit -> int, 64-bit -> qint64,
// real -> double, text -> QString, bytes -> QByteArray, list -> QVariantList,
// map -> QVariantMap.
QVariant channelValueToVariant(const engine::Value& value);

// True for a variant holding a whole number of any width (int, qint64, unsigned).
bool isIntegerVariant(const QVariant& value);
