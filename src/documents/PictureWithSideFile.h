#pragma once
// Replacing a library picture and its side file ".grvt" together, so that a
// stop at any moment (a crash, a kill, a power cut after the data reached the
// disk) leaves either the old pair or the new one, never a new picture with
// the old side file.
//
// Each file is written through its links, as a plain save does: the file at
// the end of the chain is replaced (with its permissions), and the links stay.
// Before anything else a write note in the picture's folder names the two new
// files; both are then written complete under temporary names of the
// program's mark beside the files they replace: the picture, then the side
// file. The picture then replaces the old one (one rename: the moment the new
// pair counts), then the side file replaces its old one, and the note goes.
// What a stop can leave is settled by SettleWriteNotes (and so by
// FinishPendingSideFile) at the next open:
//   the new picture still there (with or without the new side file): the
//     switch never happened; both new files go, the old pair stays;
//   the new side file alone: the picture was switched; the side file follows
//     it, when the side-file reader takes it (one it refuses goes, and the
//     side file in place stays).
// The new side file is removed before the new picture when the old pair is
// kept, so that a stop in the middle of that leaves a state that is settled
// the same way again. The side file keeps its format. Pending files named
// ".grinvale-" + the target's name + ".new" beside the targets, as earlier
// builds left them, are settled by the same rules. Only names under the mark
// are ever settled: a user's "photo.jpg.new" is not ours.

#include "documents/PhotoData.h"
#include "imaging/Image.h"

#include <QString>

// The pending name of a file of the pair.
QString PendingPairName(const QString& path);

// Empty when picturePath's side file may be written; else the message for
// the user that refuses it: a side file stands under that name and belongs
// to another picture of the same base name (SideFileOfAnotherPicture), which
// a write would rob of its mask and record. Every writer of a picture's
// side file asks this first and writes nothing when refused.
QString SideFileWriteRefusal(const QString& picturePath);

// Writes picture over picturePath (format by the path's extension) and mask
// and record over its side file. False, with a message for the user in error,
// when it could not: both files are then as they were, unless the very last
// step (the side file's rename) failed, which the next FinishPendingSideFile
// completes. Refused before anything is written when SideFileWriteRefusal
// says so.
bool WritePictureWithSideFile(const QString& picturePath, const imaging::Layer& picture, const imaging::Plane& mask,
                              const PhotoData& record, QString& error);

// Settles a pair write of the picture at picturePath that a stop interrupted.
void FinishPendingSideFile(const QString& picturePath);
// The same for every picture of a folder.
void FinishPendingSideFiles(const QString& folder);
// Settles the write notes of folder: each write a stop interrupted leaves
// nothing of its own behind (its temporary files go wherever they lie), and
// a pair whose picture had switched gets its new side file. The number of
// notes read. Nothing while this process may not repair the libraries.
int SettleWriteNotes(const QString& folder);
