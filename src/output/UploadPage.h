#pragma once
// The photo upload dialog needs Qt WebEngine, which only the program itself
// (and the test that loads the page) links. The dialog's library registers
// how to run it; until then nothing is shown.

#include <QString>

#include <functional>

class QWidget;

// Shows the upload dialog modally for the page below appDataDir.
using FaceBookFormRunner = std::function<void(QWidget* owner, const QString& appDataDir)>;

// The registered runner; empty when the program was linked without the dialog.
FaceBookFormRunner& CurrentFaceBookFormRunner();
void SetFaceBookFormRunner(FaceBookFormRunner runner);

// The page and the picture it takes, below the application-data folder.
QString UploadPagePath(const QString& appDataDir);    // <appData>/Facebook/upload.html
QString UploadPicturePath(const QString& appDataDir); // <appData>/Facebook/upload.jpg
