#pragma once
// What the editor benchmarks set up before their application object: freed
// picture memory kept as the program keeps it, and the offscreen platform
// unless another one is asked for.
#include "imaging/Memory.h"

#include <QByteArray>
#include <QtGlobal>

inline void PrepareEditorBenchmark()
{
    imaging::KeepFreedPictureMemory();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
