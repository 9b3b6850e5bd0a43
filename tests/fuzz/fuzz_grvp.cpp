// Project-file reader: any bytes, loaded over a small open project.
#include "documents/FileGRVP.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The directory and path are static, so all runs in one process share a single file, which is
    // overwritten each time.
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("input.grvp"));
    {
        // This scope ends before the load, so the file is closed and its bytes flushed before the
        // reader opens the same path.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    imaging::LayerStack originals, masks;
    originals[0].reset(2, 2);
    masks[0].reset(2, 2);
    std::vector<PhotoData> records{DefaultPhotoData()};
    ProjectHeader header;
    header.LayerCount = 1;
    // Taken before the load, because header is passed to the loader and a refusal is checked
    // against this copy.
    const ProjectHeader before = header;
    TFileGRVP f;
    if (!f.LoadFromFile(path, originals, masks, records, header)) {
        // A refused file leaves the open project as it was.
        if (!(header == before) || records.size() != 1 || originals.count() != 1 || originals[0].width() != 2)
            std::abort();
        return 0;
    }
    // An accepted file must leave both stacks and the records agreeing with the header's layer
    // count.
    if (originals.count() != header.LayerCount || masks.count() != header.LayerCount ||
        records.size() != std::size_t(header.LayerCount))
        std::abort();
    return 0;
}
