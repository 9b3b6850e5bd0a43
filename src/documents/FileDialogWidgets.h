#pragma once
// The program's file dialogs list folders without reading any file. The
// stock listing asks each file's type of the MIME database, which reads the
// start of a file whose name says nothing; a file that blocks a reader (such
// as /proc/kmsg for root, or a named pipe) then stops the GUI thread for
// good, as soon as the listing or the name completion reaches it. Here a
// folder shows the folder icon and any other entry the file icon, with a type
// taken from its name alone.

#include <QFileDialog>
#include <QFileIconProvider>

class ListingIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// Makes dialog the program's own (not the desktop's, whose listing this
// program does not choose) and gives it the listing above.
void UseQuietListing(QFileDialog& dialog);

// A file dialog that picks one file. The stock dialog takes several quoted
// names typed into its name field ("a.jpg" "b.jpg") in any mode and then
// keeps only one of them without a word; this one refuses to close on more
// than one name and says why.
class SingleFileDialog : public QFileDialog {
    Q_OBJECT
public:
    using QFileDialog::QFileDialog;
    void accept() override;

    // The names in text as the name field reads it: the quoted names when it
    // holds a quote, else the whole text as one name.
    static QStringList NamesIn(const QString& text);
};
