#pragma once
// The main window as the wizard's host: every operation forwards to
// TForm1's own method or presses its button; the embedded crop editor of
// the Face Crop page is made and owned here. Lives longer than the wizard
// it serves.

#include "documents/PhotoData.h"
#include "imaging/Image.h"
#include "output/WizardHost.h"

#include <QSet>
#include <QString>

#include <memory>

class TForm1;
class TPhotoEditor;

class MainWindowWizardHost : public WizardHost {
public:
    explicit MainWindowWizardHost(TForm1& form);
    ~MainWindowWizardHost() override;

    TImageFrame* TemplateFrame() override;
    TImageFrame* PhotoFrame() override;
    void Press(Command command) override;
    void SetHandlesEnabled(bool enabled) override;
    void SetLayerMoveEnabled(bool enabled) override;
    bool LoadTemplate(const QString& path) override;
    void SetFaceInHole(const QString& path) override;
    bool LoadSideFile(const QString& path) override;
    void SelectLayer(int index) override;
    int GetCurrentLayerIndex() const override;
    void AddText() override;
    void RemoveCurrentLayer() override;
    void EditTextLayer() override;
    bool SaveProjectAs() override;
    bool NewProject() override;
    bool HasHole() const override;
    int LayerCount() const override;
    bool IsTextLayer(int index) const override;
    QString LayerFileName(int index) const override;
    void EmbedViewIn(QWidget* viewHost, QWidget* zoomHost) override;
    void RestoreView() override;
    QWidget* BeginFaceCrop(const QString& path, QWidget* host) override;
    bool ApplyFaceCrop() override;
    void DropFaceCrop() override;
    void LendFaceColorPanel(QWidget* host) override;
    void TakeBackFaceColorPanel(QWidget* window) override;

private:
    TForm1& form_;
    std::unique_ptr<TPhotoEditor> faceEditor_;
    // The last applied crop when the library could not keep it (the side
    // file of its picture's name is another picture's): the next placing of
    // that picture takes it. The pictures the user was told about, once each.
    struct UnkeptCrop {
        QString path;
        imaging::Layer picture;
        imaging::Plane mask;
        PhotoData record;
    };
    std::unique_ptr<UnkeptCrop> unkeptCrop_;
    QSet<QString> toldUnkept_;
};
