#pragma once
// The project file ".grvp": a header block, then per layer its picture with
// alpha, its mask plane and its layer record.
//
// Layout (little-endian): ProjectHeader at 0 (528 bytes), zeros up to 5048,
// then LayerCount blocks: w, h, h rows of w x 3 bytes (blue, green, red), h
// rows of w picture-alpha bytes, h rows of w mask bytes, the record.

#include "documents/PhotoData.h"
#include "imaging/Image.h"

#include <QString>

#include <cstdint>
#include <vector>

struct ProjectHeader {
    char Version[kRecordTextBytes] = {};
    std::int32_t LayerCount = 0;
    std::int32_t FaceLayerIndex = -1;   // -1 none, 1 in the slot, >= 3 lifted
    std::int32_t OutputWidth = -1;      // -1 = the template's own size
    std::int32_t OutputHeight = -1;

    bool operator==(const ProjectHeader&) const = default;
};
static_assert(sizeof(ProjectHeader) == 528);

inline constexpr std::int64_t kGrvpFirstBlock = 5048;
inline constexpr std::int64_t kGrvpBlockOverhead = 8 + kPhotoDataSize; // w, h, record

// Size of the file SaveToFile writes for these layers.
std::int64_t ProjectFileSize(const imaging::LayerStack& originals);

class TFileGRVP {
public:
    TFileGRVP() = default;

    // Writes the project: originals (pictures and alpha), masks (alpha planes,
    // each the size of its originals layer), one record per layer and the
    // header (its LayerCount is set from originals; the caller's block is not
    // changed). False when the layers disagree or the file could not be
    // written; an existing file is then unchanged.
    bool SaveToFile(const QString& path, const imaging::LayerStack& originals, const imaging::LayerStack& masks,
                    const std::vector<PhotoData>& layers, const ProjectHeader& header);

    // Reads a project into both stacks, the record vector and the header. The
    // whole file is checked first; when it is refused, false is returned and
    // nothing of the caller's is changed. A project past its budget of drawn
    // pixels (ProjectBudget.h) is read only after the user says yes to one
    // question naming the memory it needs, asked before any pixel buffer is
    // made; one that needs more than this machine's physical memory is
    // refused. A No gives false with Declined() set and no error text.
    bool LoadFromFile(const QString& path, imaging::LayerStack& originals, imaging::LayerStack& masks,
                      std::vector<PhotoData>& layers, ProjectHeader& header);

    // Why the last call failed, for a message to the user.
    const QString& ErrorString() const { return error_; }
    // Whether the last read stopped at the user's No.
    bool Declined() const { return declined_; }
    // How many layers of the project last read ask for more than a layer
    // can be drawn, and are drawn smaller in their own proportions.
    int LayersPastCaps() const { return pastCaps_; }

    ProjectHeader Header;

private:
    QString error_;
    bool declined_ = false;
    int pastCaps_ = 0;
};
