/*
 * Reads an ini file into a SimpleIni store, hands out values as text, numbers or flags, and writes
 * the whole store back through a temporary file. The constructor loads the file and records in
 * readOk_ whether that worked; Save refuses to write when it did not. Numbers and flags pass
 * through ReadString and WriteString, so decoding and the checks on names sit in one place. The
 * two reporting forms of Save share its error text but keep separate lists of what the user has
 * been told in this run.
 */
#include "documents/IniFile.h"

#include "documents/Prompt.h"
#include "documents/SaveFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

// Only the 8-bit interface is used; values are UTF-8 or raw 8-bit text,
// decoded here. The class template's members are instantiated here.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <climits>
#include <string>

struct IniFile::Data {
    CSimpleIniA ini{true, false, false}; // UTF-8 store, one value per key, no multi-line values
};

namespace {

// Ini files written by older tools may hold 8-bit text; take it as
// Windows-1252 when it is not valid UTF-8.
QString FromStore(const char* text)
{
    const QByteArray bytes(text);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    QStringDecoder cp1252("windows-1252");
    // The decoder may be unavailable in the Qt build at hand; Latin-1 needs none and accepts every
    // byte.
    if (cp1252.isValid())
        return cp1252.decode(bytes);
    return QString::fromLatin1(bytes);
}

// The store is line based and its values go in as C strings, so a line break would split an entry
// and a zero character would cut it short.
bool Storable(const QString& s)
{
    for (QChar c : s)
        if (c == u'\n' || c == u'\r' || c == u'\0')
            return false;
    return true;
}

} // namespace

IniFile::IniFile(const QString& path) : path_(path), data_(std::make_unique<Data>())
{
    // Entries are written as "Key=Value", without blanks around the sign.
    data_->ini.SetSpaces(false);
    QFile f(path);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly) || QFileInfo(path).isDir()) {
        readOk_ = false;
        return;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        readOk_ = false;
        return;
    }
    // A failed load may leave part of the file in the store. Emptying it makes each read return
    // its default, and readOk_ keeps Save from replacing the file with that empty store.
    if (data_->ini.LoadData(bytes.constData(), std::size_t(bytes.size())) < 0) {
        data_->ini.Reset();
        readOk_ = false;
    }
}

IniFile::~IniFile() = default;

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const char* v = data_->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr);
    return v ? FromStore(v) : def;
}

int IniFile::ReadNumber(const QString& section, const QString& key) const
{
    return ToWholeNumber(ReadString(section, key, QStringLiteral("0")));
}

bool IniFile::ReadFlag(const QString& section, const QString& key) const { return ReadNumber(section, key) != 0; }

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (!Storable(section) || !Storable(key) || !Storable(value))
        return false;
    // A section name with "]" or a key with "=" would read back as something else.
    if (section.contains(u']') || key.contains(u'=') || key.trimmed().isEmpty() || key.startsWith(u'[') ||
        key.startsWith(u';') || key.startsWith(u'#'))
        return false;
    const QByteArray s = section.toUtf8(), k = key.toUtf8(), v = value.toUtf8();
    return data_->ini.SetValue(s.constData(), k.constData(), v.constData()) >= 0;
}

bool IniFile::WriteFlag(const QString& section, const QString& key, bool on)
{
    return WriteString(section, key, on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::WriteNumber(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool IniFile::Save(QString* error)
{
    const QString message = QStringLiteral("Unable to write to ") + path_;
    auto fail = [&] {
        if (error)
            *error = message;
        return false;
    };
    if (!readOk_)
        return fail();
    std::string text;
    // The whole text is built in memory first, so a store that cannot be serialized fails before
    // the disk is touched.
    if (data_->ini.Save(text, false) < 0)
        return fail();
    // A write that stops short (a full disk) names the system's reason.
    QSaveFile f(path_);
    if (!OpenForWriting(f) || !WriteFully(f, text.data(), qint64(text.size())) || !CommitWrite(f)) {
        if (error)
            *error = message + "\n" + WriteFailureText(f);
        return false;
    }
    return true;
}

namespace {

QStringList& ToldFolders()
{
    static QStringList told;
    return told;
}

bool UnwritableFolderTold(const QString& folder)
{
    // A told folder covers everything below it. The added slash keeps "/data" from covering
    // "/database" while "/data/sets" still matches.
    for (const QString& told : ToldFolders())
        if (folder == told || folder.startsWith(told + u'/'))
            return true;
    return false;
}

} // namespace

void NoteUnwritableFolderTold(const QString& folder)
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!UnwritableFolderTold(clean))
        ToldFolders().append(clean);
}

bool IniFile::SaveOrReport()
{
    QString error;
    if (Save(&error))
        return true;
    const QString folder = QDir::cleanPath(QFileInfo(path_).absolutePath());
    if (UnwritableFolderTold(folder))
        return false;
    // Noted before the prompt is shown, so another failing save in the meantime finds the folder
    // already told.
    NoteUnwritableFolderTold(folder);
    // No caption: the prompter shows the application's title, as for any error.
    ShowPrompt(error, QString(), PromptIcon::Error, PromptButtons::Ok);
    return false;
}

bool IniFile::SaveOrTellNotKept(const QString& notKept)
{
    QString error;
    if (Save(&error))
        return true;
    // Kept per file and apart from ToldFolders(): a folder already reported does not silence this
    // message, which tells of a different loss.
    static QStringList told;
    const QString file = QDir::cleanPath(QFileInfo(path_).absoluteFilePath());
    if (!told.contains(file)) {
        told.append(file);
        ShowPrompt(notKept + u'\n' + error, QString(), PromptIcon::Warning, PromptButtons::Ok);
    }
    return false;
}

int IniFile::ToWholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i == t.size())
        return 0;
    long long value = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
        // Checked after each digit, so value cannot overflow however long the text is. The limit
        // is one above INT_MAX to let the digits of "-2147483648" through; "2147483648" without
        // the minus passes here and is turned down by the range check below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return 0;
    return int(value);
}
