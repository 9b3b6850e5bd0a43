#pragma once
// Which window a dialog or message box belongs to, and which window's
// closing ends the program.
//
// Every dialog and box is shown over the window it was opened from: the
// modal dialog on top (the wizard, a layer dialog, another box), else the
// main window, also while that one is hidden behind the wizard. It is centred
// on that window and stays above it. Standing over a window never makes the
// dialog that window's child: whoever made a dialog deletes it (its parent,
// or the stack), so a window that goes away never takes a dialog with it.
// The program ends only when the main window closes; no other window's
// closing ends it, whatever is shown or hidden at the time.

class QDialog;
class QWidget;

// The program's main window (not owned; null forgets it). From then on the
// closing of the last visible window no longer ends the program: the main
// window ends it when it closes (QuitWithMainWindow).
void SetMainWindow(QWidget* window);

// Ends the event loop: called by the main window once it has agreed to close.
void QuitWithMainWindow();

// The window a dialog opened now is shown over: the visible modal dialog on
// top (other than self), else the main window; null before there is one.
QWidget* DialogOwner(const QWidget* self = nullptr);

// Makes the top-level `window` stand over `over`'s window for the window
// system (its stacking and the input a modal dialog lets through), without
// changing who owns it. Nothing happens when `over` is null or already stands
// over `window`. Returns whether it now stands over `over`.
bool StandOver(QWidget& window, QWidget* over);

// Runs dialog modally over DialogOwner(): a dialog without a parent, or whose
// parent is in another window (the hidden main window, a dialog below the top
// one), stands over that window and is centred on it for the time it is
// shown; its parent stays. A dialog that is up already (shown, or running
// here) is not run again: the call returns QDialog::Rejected at once.
// Returns the dialog's result.
int ExecOwned(QDialog& dialog);
