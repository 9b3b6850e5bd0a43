#pragma once
// TTextForm: the modal dialog in which the user edits a text layer. It works
// on one layer record of its caller and applies every change at once: each
// change writes the whole record back and calls OnRefresh, which re-renders
// the layer. OK keeps the result; Cancel, Escape and the title bar's close
// button write back the record as it was when the dialog opened and redraw
// the layer.
//
// Use:
//     TTextForm form(&Layers[current]);
//     form.OnRefresh = [this] { RefreshCurrentLayer(); };
//     form.exec();
// The caller's record holds the outcome when exec() returns.

#include "documents/PhotoData.h"

#include <QColor>
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QToolButton;

namespace Ui {
class TextForm;
}

class TTextForm : public QDialog {
    Q_OBJECT
public:
    // Modal results of the two buttons.
    enum Result { ResultOk = 1, ResultCancel = 2 };

    // record: the caller's record, not owned; it must outlive the dialog.
    explicit TTextForm(PhotoData* record, QWidget* parent = nullptr);
    ~TTextForm() override;

    // The owner's re-render callback; called after every applied change, by
    // OK and by Cancel.
    std::function<void()> OnRefresh;
    // Asks for a colour starting at the given one; an empty result is a
    // cancelled choice. Defaults to the platform's colour dialog.
    std::function<std::optional<QColor>(const QColor&)> PickColor;

    // The record as edited (null once the dialog has closed).
    const PhotoData* WorkRecord() const { return work_.get(); }

    // Handlers, named after the control and event they serve.
    void FormCreate();        // fills the font list, keeping the shown name
    void ComboBox1Change();   // every editing control: StoreControls
    void CheckBox1MouseUp();  // shadow controls enabled exactly when ticked
    void Shape1MouseDown();   // text colour
    void Shape2MouseDown();   // shadow colour
    void Button1Click();      // OK: the edited record stays
    void Button2Click();      // Cancel: the opening record comes back

    // Fills the controls from the edited record without storing anything.
    void LoadControls();
    // Reads the controls into the edited record, copies it over the caller's
    // record and calls OnRefresh. A size or offset that is not a whole number
    // keeps its last value (the user is told when that field itself was just
    // changed); the other fields are still applied.
    void StoreControls(const QObject* changed = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // Cancel, Escape and the close box: Button2Click, then closes with
    // ResultCancel.
    void reject() override;
    void done(int result) override;

private:
    // Cuts what the memo's last edit brought in beyond what a record keeps
    // (at a character boundary, as part of that edit for Undo) and says so in
    // the dialog.
    void KeepTextStorable();
    void ShowLimitNote();
    void AlignmentClicked(QToolButton* button);
    void PickSwatchColour(QFrame* swatch, QColor& colour);
    void ShowSwatch(QFrame* swatch, const QColor& colour);
    void Apply(const PhotoData& record);
    void FormClose();

    std::unique_ptr<Ui::TextForm> ui_;
    std::unique_ptr<PhotoData> work_;
    std::unique_ptr<PhotoData> saved_;
    PhotoData* target_ = nullptr;
    QColor textColour_;
    QColor shadowColour_;
    bool loading_ = false;
    bool cutting_ = false;
    // The memo's last change: where, and how many characters came in.
    struct {
        int position = 0;
        int added = 0;
    } lastInsert_;
};
