#pragma once
// A desktop launcher for tests: it notes every address it is asked to open
// and opens nothing.
#include "documents/ShellHelpers.h"

#include <QList>
#include <QUrl>

namespace outputtest {

struct RecordingLauncher : ShellLauncher {
    QList<QUrl> opened;
    bool OpenUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    bool StartDetached(const QString&, const QStringList&) override { return true; }
};

} // namespace outputtest
