// SPDX-License-Identifier: MIT
#ifndef WINDOWSHOWN_H
#define WINDOWSHOWN_H

#include <QString>

// The child's side, for the option "--window-shown-in FOLDER [LOCALE]": the program's
// start-up in FOLDER, telling on its output the moment the window first paints.
int windowShownIn(int argc, char *argv[]);
// From starting that child, as the user starts the program, until its window first paints,
// in ms.
double windowShownMs(const QString &folder, const QString &locale);

#endif // WINDOWSHOWN_H
