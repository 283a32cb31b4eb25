// What a start tells the operator when the profile's lock keeps it from
// opening, and the question to open anyway over a lock another computer left.
//
//   host::SingleInstance instance(profileFolder);
//   if (const auto code = host::settleProfileLock(instance, profileFolder)) return *code;
#pragma once

#include <QString>
#include <optional>

namespace host {

class SingleInstance;

// Starts `instance` and settles what its lock says with the operator: none
// when this copy runs, else the exit code to end with (0 when another copy
// took over or the operator chose not to open, 1 when the lock refused).
std::optional<int> settleProfileLock(SingleInstance& instance, const QString& profileFolder);

}  // namespace host
