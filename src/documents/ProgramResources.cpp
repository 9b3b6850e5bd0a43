#include "documents/ProgramResources.h"

#include <QtGlobal>

void InitProgramResources()
{
    // The resources live in a static library; make sure they are linked in.
    Q_INIT_RESOURCE(resources);
}
