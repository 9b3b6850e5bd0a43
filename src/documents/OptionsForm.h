#pragma once
// The options dialog: three check boxes bound to "ShowTips",
// "CheckUpdateStart" and "ShowPreviewOnHover" of "Options.ini" and to the
// matching flags of TProjectDir. OK writes the file; any other way of
// closing reads the file again, so flags and boxes return to its values.

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace Ui {
class OptionsForm;
}

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog and loads the options.
    explicit TOptionsForm(QWidget* owner = nullptr);
    ~TOptionsForm() override;

    QCheckBox* sCheckBox1; // "CheckUpdateStart"
    QCheckBox* sCheckBox2; // "ShowTips"
    QCheckBox* sCheckBox3; // "ShowPreviewOnHover"
    QPushButton* sBitBtn1; // OK
    QPushButton* sBitBtn2; // Cancel

    // Reads the three keys from AppDataDir + "/Options.ini" into the
    // TProjectDir flags and the boxes.
    void LoadOptions();
    // Takes the boxes into the TProjectDir flags and writes the three keys.
    // On a failed write shows "Unable to write to " + path and returns false.
    bool SaveOptions();

    // The options file: TProjectDir's AppDataDir + "/Options.ini".
    static QString OptionsPath();

public slots:
    // OK: saves, and closes with the result Accepted when the file was written.
    void sBitBtn1Click();

protected:
    // Any close other than OK reloads the options.
    void done(int result) override;

private:
    Ui::OptionsForm* ui;
};
