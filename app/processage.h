// SPDX-License-Identifier: MIT
#ifndef PROCESSAGE_H
#define PROCESSAGE_H

#include <QtGlobal>

// How long ago the system started this process, in ms: what the user has waited since
// starting the program, its libraries' loading included. -1 where the system does not tell.
qint64 processAgeMs();

#endif // PROCESSAGE_H
