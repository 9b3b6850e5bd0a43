#pragma once
// TImgPreviewForm: the one hover preview of the program, a small borderless
// window that shows a library picture in the template preview look (the
// hole half-transparent blue), 300 on its longer side inside a 5-px white
// frame. Reached through HoverPreviewForm, created on first use by whoever
// shows a preview and deleted only by CloseHoverPreview. GUI thread only.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

class TImgPreviewForm : public QWidget {
    Q_OBJECT
public:
    explicit TImgPreviewForm(QWidget* owner = nullptr);

    // Loads path and sizes the window; the same path again changes nothing
    // (SamePath). A picture or side file that does not load sets LoadFailed.
    void LoadFile(const QString& path);
    // Unless SamePath: moves the top left corner to (x, y) and, unless
    // LoadFailed, shows the window without taking the focus. owner is the
    // widget the preview belongs to: once it is hidden (with its page or its
    // window) or destroyed, the preview goes too.
    void ShowAt(int x, int y, QWidget* owner = nullptr);

    bool LoadFailed() const { return loadFailed_; }
    QString FilePath() const { return filePath_; }
    bool SamePath() const { return samePath_; }
    // The picture view inside the frame.
    QLabel* ImageEn1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QWidget* owner);
    void OwnerGone();

    QPointer<QWidget> owner_;
    bool loadFailed_ = false;
    QString filePath_;
    bool samePath_ = false;
};

// The one instance, or null.
extern TImgPreviewForm* HoverPreviewForm;
// HoverPreviewForm, created (hidden) when there is none.
TImgPreviewForm& EnsureHoverPreview();
// Deletes the instance, if any, and clears the pointer.
void CloseHoverPreview();

// The size of the preview view for a w x h picture: 300 on the longer side,
// the other in proportion (integer division).
QSize PreviewViewSize(int w, int h);
