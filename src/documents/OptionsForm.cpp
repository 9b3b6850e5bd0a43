/*
 * Moves three options between the options file, the TProjectDir flags and the dialog's check
 * boxes, driven by one table of bindings. Loading sets flags and boxes from the file; saving sets
 * flags and file from the boxes. Every close passes through done(), which decides whether the
 * user's choice stands.
 */
#include "documents/OptionsForm.h"

#include "documents/IniFile.h"
#include "documents/Options.h"
#include "documents/ProjectDir.h"

#include "ui_OptionsForm.h"

namespace {

// Ties one key to its flag and its box through member pointers, so loading and saving run over the
// same rows and cannot disagree about which box belongs to which key.
struct Binding {
    const char* key;
    bool TProjectDir::*flag;
    QCheckBox* TOptionsForm::*box;
};

// In the order the keys are read and written.
const Binding kBindings[] = {
    {"ShowTips", &TProjectDir::ShowTips, &TOptionsForm::sCheckBox2},
    {"CheckUpdateStart", &TProjectDir::CheckUpdateStart, &TOptionsForm::sCheckBox1},
    {"ShowPreviewOnHover", &TProjectDir::ShowPreviewOnHover, &TOptionsForm::sCheckBox3},
};

} // namespace

TOptionsForm::TOptionsForm(QWidget* owner) : QDialog(owner), ui(new Ui::OptionsForm)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    sCheckBox1 = ui->sCheckBox1;
    sCheckBox2 = ui->sCheckBox2;
    sCheckBox3 = ui->sCheckBox3;
    sBitBtn1 = ui->sBitBtn1;
    sBitBtn2 = ui->sBitBtn2;
    connect(sBitBtn1, &QPushButton::clicked, this, &TOptionsForm::sBitBtn1Click);
    connect(sBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Has to follow the assignments above, because the bindings reach the boxes through these
    // members.
    LoadOptions();
}

TOptionsForm::~TOptionsForm() { delete ui; }

QString TOptionsForm::OptionsPath()
{
    return ProjectDir().AppDataDir + u'/' + QLatin1String(kOptionsFileName);
}

void TOptionsForm::LoadOptions()
{
    TProjectDir& dir = ProjectDir();
    const IniFile ini(OptionsPath());
    for (const Binding& b : kBindings) {
        const bool on = ini.ReadFlag(QLatin1String(kOptionsSection), QLatin1String(b.key));
        dir.*(b.flag) = on;
        (this->*(b.box))->setChecked(on);
    }
}

bool TOptionsForm::SaveOptions()
{
    TProjectDir& dir = ProjectDir();
    IniFile ini(OptionsPath());
    for (const Binding& b : kBindings) {
        const bool on = (this->*(b.box))->isChecked();
        // The flag is set before the file is written, so the choice holds even if writing fails.
        dir.*(b.flag) = on;
        ini.WriteFlag(QLatin1String(kOptionsSection), QLatin1String(b.key), on);
    }
    return ini.SaveOrTellNotKept(QStringLiteral("Your options apply until Grinvale closes; they cannot be kept."));
}

void TOptionsForm::sBitBtn1Click()
{
    // The choice applies for this run even when it cannot be kept.
    SaveOptions();
    accept();
}

void TOptionsForm::done(int result)
{
    // OK arrives here as Accepted and skips the reload, which after a failed save would put the
    // file's old values back over the choice.
    if (result != QDialog::Accepted)
        LoadOptions();
    QDialog::done(result);
}
