/*
 * Keeps the start-up option in one shared object made on first use; Save writes to the path that
 * Load stored, so Load comes first.
 */
#include "documents/Options.h"

#include "documents/IniFile.h"

TOptions* TheOptions = nullptr;

TOptions::TOptions() = default;
TOptions::~TOptions() = default;

void TOptions::Load(const QString& path)
{
    IniPath = path;
    const IniFile ini(path);
    ShowWizard = ini.ReadFlag(QLatin1String(kOptionsSection), QStringLiteral("ShowWizard"));
}

bool TOptions::Save()
{
    IniFile ini(IniPath);
    ini.WriteFlag(QLatin1String(kOptionsSection), QStringLiteral("ShowWizard"), ShowWizard);
    return ini.SaveOrReport();
}

TOptions& Options()
{
    if (!TheOptions)
        TheOptions = new TOptions;
    return *TheOptions;
}

void DeleteOptions()
{
    delete TheOptions;
    // With the pointer cleared, a later Options() makes a fresh object instead of returning the
    // deleted one.
    TheOptions = nullptr;
}
