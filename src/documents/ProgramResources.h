#pragma once
// The program's shipped resources (resources.qrc: pictures, cursors, the
// style sheet, sounds) are compiled into a static library; registering them
// makes sure they are linked in and readable under ":/".

// Registers the resources; calling it again does no harm.
void InitProgramResources();
