#pragma once
// A desktop launcher for tests: it notes every address it is asked to open
// and opens nothing.
#include "documents/ShellHelpers.h"

#include <QList>
#include <QUrl>

namespace outputtest {

struct RecordingLauncher : ShellLauncher {
    QList<QUrl> opened;
    void OpenUrl(const QUrl& url, HelperFailure) override { opened << url; }
};

} // namespace outputtest
