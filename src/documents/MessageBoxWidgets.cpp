/*
 * Turns a prompt request into a message box and its button back into a PromptAnswer. The icon and
 * button sets are mapped case by case, the box runs through ExecOwned, and the call returns only
 * once the user has answered.
 */
#include "documents/MessageBoxWidgets.h"

#include "documents/DialogOwnerWidgets.h"

#include <QApplication>
#include <QMessageBox>

PromptAnswer MessageBoxPrompter::Ask(const QString& text, const QString& caption, PromptIcon icon,
                                     PromptButtons buttons)
{
    // The stack owns the box; it stands over the window it was asked from,
    // never over whichever window happens to be active (none, after an
    // earlier box or dialog closed).
    QMessageBox box;
    // A prompt without a caption still gets a title, the application's name.
    box.setWindowTitle(caption.isEmpty() ? QApplication::applicationName() : caption);
    box.setText(text);
    switch (icon) {
    case PromptIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
    case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case PromptIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case PromptButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case PromptButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case PromptButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case PromptButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    // No is both the default and the escape button, so pressing Enter at once or Esc gives No; Yes
    // takes a deliberate choice.
    case PromptButtons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    // Every result other than Ok, Yes and No counts as Cancel, so an unexpected one never reads as
    // consent.
    switch (ExecOwned(box)) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    default: return PromptAnswer::Cancel;
    }
}
