#pragma once
// Helper programs of the desktop (the mail program's "xdg-email", the
// opener's "xdg-open") are started without waiting for them, and their end
// is watched from the event loop: a helper that cannot start, is killed, or
// ends with a status other than 0 is reported once, with the last line it
// wrote to its error output, which usually says why ("no method available").
//
// A helper may stay for as long as the program it hands over to (a browser
// started by "xdg-open" keeps it waiting). Its error output goes to an
// anonymous file rather than a pipe, so nothing it or its children write
// later can break on a closed pipe; and a helper still running when this
// program ends is left to run.

#include <QString>
#include <QStringList>

#include <functional>

// Called on the GUI thread when a helper failed; why is one line saying how.
using HelperFailure = std::function<void(const QString& why)>;

// Starts program (a path, or a name looked up on the PATH) with arguments
// and returns at once. failed is called later, from the event loop, when
// the helper could not start or failed; it is not called when the helper
// ends with status 0.
void StartHelperProgram(const QString& program, const QStringList& arguments, HelperFailure failed);

// How many helpers were started and have not ended yet.
int RunningHelperPrograms();
