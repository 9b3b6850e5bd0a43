/*
 * Keeps the registered runner in a function-local static, built on first use, so registration
 * works even during static initialisation of other files.
 */
#include "output/UploadPage.h"

FaceBookFormRunner& CurrentFaceBookFormRunner()
{
    static FaceBookFormRunner runner;
    return runner;
}

void SetFaceBookFormRunner(FaceBookFormRunner runner) { CurrentFaceBookFormRunner() = std::move(runner); }

QString UploadPagePath(const QString& appDataDir) { return appDataDir + "/Facebook/upload.html"; }

QString UploadPicturePath(const QString& appDataDir) { return appDataDir + "/Facebook/upload.jpg"; }
