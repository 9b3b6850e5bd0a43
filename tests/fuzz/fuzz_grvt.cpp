// Side-file reader: any bytes, loaded fully and thumb-only.
#include "documents/FileGRVT.h"
#include "documents/Prompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Answers a prompt at once with Ok, so a load that asks a question does not wait for a user.
class SilentPrompter : public Prompter {
public:
    PromptAnswer Ask(const QString&, const QString&, PromptIcon, PromptButtons) override { return PromptAnswer::Ok; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SilentPrompter silent;
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("input.grvt"));
    // SetPrompter receives an address, so the prompter is static and outlives this call.
    SetPrompter(&silent);
    {
        // The scope closes and flushes the file before either reader opens it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TFileGRVT full;
    if (full.LoadFromFile(path))
        (void)full.GetMask().width();
    // A second object, so the thumb-only load cannot lean on state left by the full one.
    TFileGRVT thumb;
    if (thumb.LoadThumb(path))
        (void)thumb.GetThumb().width();
    return 0;
}
