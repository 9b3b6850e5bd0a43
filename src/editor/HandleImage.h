#pragma once
// A small picture control inside the editing view: a size handle or the
// rotate handle. It is exactly the size of its picture and reports the
// pointer in its own pixels.

#include <QPixmap>
#include <QWidget>

class HandleImage : public QWidget {
    Q_OBJECT
public:
    // number: 1..8 for the size handles (the digit of "DotImage<n>"), 0 otherwise.
    HandleImage(const QString& objectName, int number, const QPixmap& picture, QWidget* parent);

    int number() const { return number_; }
    const QPixmap& picture() const { return picture_; }

signals:
    void pressed(HandleImage* handle, Qt::MouseButton button, int x, int y);
    void moved(HandleImage* handle, Qt::MouseButtons buttons, int x, int y);
    void released(HandleImage* handle, Qt::MouseButton button, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int number_;
    QPixmap picture_;
};
