// TForm1: the buttons that open the small dialogs and the mail.
#include "editor/Unit1.h"

#include <QToolButton>

void TForm1::ConnectDialogCommands()
{
    connect(sBitBtn6, &QToolButton::clicked, this, &TForm1::sBitBtn6Click);
    connect(sSpeedButton16, &QToolButton::clicked, this, &TForm1::sSpeedButton16Click);
}
