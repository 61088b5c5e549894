// SPDX-License-Identifier: MIT
#ifndef STARTUPMEMORY_H
#define STARTUPMEMORY_H

#include <QString>

#include <utility>

// The arguments of a start-up child, "--... FOLDER [LOCALE]": takes the language, and the
// folder as the working one, as the program started there would.
void enterStartUpFolder(int argc, char *argv[]);

// The child's side of "--start-up-in FOLDER [LOCALE]": the program's own start-up, in a
// process of its own as the user starts it: the window made in FOLDER, loading the index
// there if there is one, and shown. Prints the peak resident size and the one it ends with.
int startUpIn(int argc, char *argv[]);

// What startUpIn() prints for `folder`: the peak and the final resident size, in MB.
std::pair<double, double> startUpMemory(const QString &folder, const QString &locale);

#endif // STARTUPMEMORY_H
