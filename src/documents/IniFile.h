#pragma once
// One settings file in Windows ini syntax ("[Section]" lines, "Key=Value"
// lines). Section and key names compare without regard to letter case.
// Changes are kept in memory until Save(), which replaces the file as a
// whole (temporary file, then rename), so a failed write never damages it.

#include <QString>

#include <memory>

class IniFile {
public:
    // Reads path when it exists. A missing file is an empty one.
    explicit IniFile(const QString& path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& Path() const { return path_; }
    // False when the file exists but could not be read; Save() then refuses
    // to replace it.
    bool ReadOk() const { return readOk_; }

    // The value, or def when the key is missing.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Numbers and flags read with "0" as the default: the text converted to a
    // whole number; a text that is not a whole number counts as 0.
    int ReadNumber(const QString& section, const QString& key) const;
    // On when ReadNumber() is not 0.
    bool ReadFlag(const QString& section, const QString& key) const;

    // Sets a value in memory. Refuses (false, nothing changed) a section, key
    // or value holding a line break or a zero character, and a key or section
    // that would not read back.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    // Writes "1" or "0".
    bool WriteFlag(const QString& section, const QString& key, bool on);
    bool WriteNumber(const QString& section, const QString& key, int value);

    // Writes the file. On failure returns false and error (when given)
    // receives "Unable to write to " followed by the path.
    bool Save(QString* error = nullptr);
    // Save(), and on failure shows the error message to the user, unless
    // they have been told already that the file's folder cannot be written
    // (see NoteUnwritableFolderTold): a folder that cannot be written is told
    // once a run, not at every save.
    bool SaveOrReport();
    // For a choice the user made that already applies: Save(), and on
    // failure tells the user, once a run for this file, notKept (what holds
    // only until the program closes) with why. False when not written.
    bool SaveOrTellNotKept(const QString& notKept);

    // The whole-number rule used for ini values: optional blanks, an optional
    // sign and decimal digits that fit an int; anything else gives 0.
    static int ToWholeNumber(const QString& text);

private:
    struct Data;
    QString path_;
    bool readOk_ = true;
    std::unique_ptr<Data> data_;
};

// Records that the user has been told that folder cannot be written (the
// start does so for a data folder it could not make), so that a failed
// SaveOrReport of a file below it is not told again in this run.
void NoteUnwritableFolderTold(const QString& folder);
