#pragma once
// The one option read before the main window shows: whether the wizard runs
// at start-up. Stored as "ShowWizard" in the section "Options" of
// "Options.ini" in the app-data root.

#include <QString>

class TOptions {
public:
    TOptions();
    ~TOptions();

    QString IniPath;
    bool ShowWizard = false;

    // Stores path and reads "ShowWizard" ("0" when missing; on when the text
    // is a non-zero whole number).
    void Load(const QString& path);
    // Writes "ShowWizard" to the stored path. On failure shows
    // "Unable to write to " + path and returns false.
    bool Save();
    bool GetShowWizard() const { return ShowWizard; }
    void SetShowWizard(bool on) { ShowWizard = on; }
};

// The one shared instance; null until first use.
extern TOptions* TheOptions;
// TheOptions, created on first use.
TOptions& Options();
void DeleteOptions();

// Section and file name shared with the options dialog.
inline constexpr const char* kOptionsSection = "Options";
inline constexpr const char* kOptionsFileName = "Options.ini";
