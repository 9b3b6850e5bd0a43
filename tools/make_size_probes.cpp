// Writes projects and a template whose layer records claim sizes and angles
// far beyond what their pictures hold, for trying the editor's memory and
// answer times by hand. Every file is small; what it claims is not.
//
//   photos40-<v>.grvp   a 400 x 300 template and 40 photo layers of one pixel
//   photos8-<v>.grvp    the same with 8 photo layers
//   photos1-<v>.grvp    the same with 1 photo layer
//   texts8-<v>.grvp     the same with 8 text layers
//   turned1-<v>.grvp    one photo layer, angle 2147483647 as well
//   Claims-<v>.png/.grvt  a 400 x 300 template whose side-file record claims
//                       the sizes and the angle (offsets 1028, 1040, 1044)
//   dots300-0.grvp, dots300-45.grvp, texts300-45.grvp
//                       300 photo or text layers of one pixel claiming
//                       800 x 800, at 0 or 45 degrees
//   thin1.grvp, thin4.grvp, thin40.grvp, thintext4.grvp
//                       1, 4 or 40 photo layers (4 text layers) of one pixel
//                       claiming 16384 x 1 at 45 degrees
//   edge0.grvp, edge45.grvp
//                       one layer of one pixel at the edge of the budget:
//                       5560 x 5560, or 3940 x 3940 at 45 degrees
//
// <v> is "max" (2147483647: no file of the program holds it, so every reader
// refuses the file) and "limit" (16384, the largest side a file may hold:
// a layer is drawn at most 64,000,000 pixels, and a file whose layers draw
// more than its budget allows for what it stores opens only after the user's
// yes).
//
// Usage: make_size_probes <output folder>

#include "size_probes.h"

#include <QDir>

#include <climits>
#include <cstdio>

using namespace sizeprobes;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_size_probes <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out))
        return 1;
    const struct {
        const char* name;
        std::int32_t side;
    } variants[] = {{"max", INT_MAX}, {"limit", kMaxLayerSide}};
    bool ok = true;
    for (const auto& v : variants)
        ok &= WriteSizeProbeSet(out, QLatin1Char('-') + QLatin1String(v.name), v.side);
    ok &= WriteManyLayerProbes(out);
    ok &= WriteThinTurnedProbes(out);
    ok &= WriteBudgetEdgeProbes(out);
    return ok ? 0 : 1;
}
