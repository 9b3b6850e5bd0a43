#pragma once
// A main window with its menu bar, scripted file dialogs and modal dialogs,
// for the project, key, menu and command-surface tests.

#include "MainRoadFixture.h"

#include "documents/RecentList.h"
#include "editor/menuUnit.h"

#include <QDialog>
#include <QFileDialog>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

namespace editortest {

struct Projects : MainRoad {
    std::unique_ptr<TmenuForm> menu;
    // Every file dialog run: "open:" or "save:" followed by the name it proposed.
    QStringList dialogs;
    // What the next file dialogs give; an empty path (or none left) cancels.
    std::deque<QString> dialogAnswers;
    // Every modal dialog run goes here; unset: rejected at once.
    std::function<int(QDialog&)> onModal;
    int modalRuns = 0;

    explicit Projects(bool withMenu = true)
    {
        form->RunFileDialog = [this](QFileDialog& d) {
            const QStringList proposed = d.selectedFiles();
            dialogs << (d.acceptMode() == QFileDialog::AcceptSave ? "save:" : "open:") +
                           (proposed.isEmpty() ? QString() : QFileInfo(proposed.first()).fileName());
            if (dialogAnswers.empty())
                return QString();
            const QString a = dialogAnswers.front();
            dialogAnswers.pop_front();
            return a;
        };
        form->ExecModal = [this](QDialog& d) {
            ++modalRuns;
            return onModal ? onModal(d) : int(QDialog::Rejected);
        };
        if (withMenu)
            menu = std::make_unique<TmenuForm>(form.get());
    }

    // A 300 x 200 template with a hole and one photo layer above it.
    void Compose()
    {
        Load(300, 200, QRect(100, 50, 60, 80));
        form->AddPhotoAtPoint(Photo("photo.png", 80, 60), 60, 60, 0, 0);
        QApplication::processEvents();
    }

    QStringList Questions() const
    {
        QStringList q;
        for (const ScriptedPrompter::Shown& s : prompter.shown)
            if (s.caption == "The project was changed.")
                q << s.text;
        return q;
    }
    bool Told(const QString& part) const
    {
        for (const ScriptedPrompter::Shown& s : prompter.shown)
            if (s.text.contains(part) || s.caption.contains(part))
                return true;
        return false;
    }
    QStringList Recent() const { return menu ? menu->RecentList->Items : QStringList(); }
};

} // namespace editortest
