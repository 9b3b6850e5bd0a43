#pragma once
// Which window a dialog or message box belongs to, and which window's
// closing ends the program.
//
// Every dialog and box is owned by the window it was opened from: the modal
// dialog on top (the wizard, a layer dialog, another box), else the main
// window, also while that one is hidden behind the wizard. An owned dialog is
// centred on its owner and stays above it. The program ends only when the
// main window closes; no other window's closing ends it, whatever is shown
// or hidden at the time.

class QDialog;
class QWidget;

// The program's main window (not owned; null forgets it). From then on the
// closing of the last visible window no longer ends the program: the main
// window ends it when it closes (QuitWithMainWindow).
void SetMainWindow(QWidget* window);

// Ends the event loop: called by the main window once it has agreed to close.
void QuitWithMainWindow();

// The window a dialog opened now belongs to: the visible modal dialog on top
// (other than self), else the main window; null before there is one.
QWidget* DialogOwner(const QWidget* self = nullptr);

// Runs dialog modally owned by DialogOwner(): a dialog without a parent, or
// whose parent is in another window (the hidden main window, a dialog below
// the top one), is lent to the owner for the time it is shown and given its
// own parent back afterwards. Returns the dialog's result.
int ExecOwned(QDialog& dialog);
