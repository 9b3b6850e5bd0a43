#pragma once
// What the editor benchmarks set up before their application object: freed
// picture memory kept and threads for pixel work as the program sets them,
// and the offscreen platform unless another one is asked for.
#include "imaging/Memory.h"
#include "imaging/Parallel.h"

#include <QByteArray>
#include <QtGlobal>

inline void PrepareEditorBenchmark()
{
    imaging::KeepFreedPictureMemory();
    imaging::SetMaxThreads(imaging::SuggestedThreads());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
