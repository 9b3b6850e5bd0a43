// Entry point of the program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Grinvale");
    QMainWindow window;
    window.setWindowTitle("Grinvale");
    window.resize(1024, 720);
    window.show();
    return app.exec();
}
