// What the editor lets a user make always opens again: every command that
// can make a project draw more stops at the project's budget (or, for a
// template change or a removal that takes stored pixels away, fits the
// layers to it), so what is saved reopens with no question and no refusal.
// And a poster of stretched photos and large titles on a large template, as
// earlier releases made it, opens without a word.
#include "ProjectFixture.h"
#include "documents/FileGRVP.h"
#include "documents/ProjectBudget.h"
#include "documents/Prompt.h"
#include "editor/PhotoEditorUnit.h"
#include "editor/SelectionView.h"
#include "editor/TextRender.h"
#include "editor/HandleImage.h"

#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace editortest;

namespace {

// The crop editor answered with OK on the whole picture: the size rule keeps
// the layer's scale.
int CropWholeAndAccept(QDialog& d)
{
    auto* e = dynamic_cast<TPhotoEditor*>(&d);
    if (!e)
        return 0;
    e->ImageEn1->select(0, 0, e->FullView[0].width(), e->FullView[0].height());
    e->ImageEn1SelectionChange();
    return e->Button1Click() ? int(TPhotoEditor::ResultOk) : 0;
}

ProjectHolding Holding(const TForm1& f)
{
    return f.ProjectHoldingWith(int(f.Layers.size()), DefaultPhotoData(), QSize());
}

// Layer 3 grown in its proportions to take what the project's budget has
// left (within a layer's caps), as Bigger would take it step by step.
void SpendShareOnLayer3(TForm1& f)
{
    const ProjectHolding h = Holding(f);
    PhotoData& r = f.Layers[3];
    const double area = double(r.Width) * r.Height;
    const double target = std::min(area + double(h.budget() - h.drawn) - 100'000.0, double(kMaxLayerPixels));
    const double scale = std::sqrt(target / area);
    r.Width = int(r.Width * scale);
    r.Height = int(r.Height * scale);
    f.SelectLayer(3);
    f.RefreshCurrentLayer();
    ASSERT_TRUE(Holding(f).withinBudget());
}

} // namespace

TEST(ProjectBudget, WhatTheEditorMakesAtTheBudgetsEdgeOpensAgain)
{
    struct Case {
        const char* name;
        std::function<void(Projects&)> act;
    };
    const Case cases[] = {
        {"handles", [](Projects& e) {
             e.form->SelectLayer(4);
             DragHandle(*e.form, 8, 30000, 30000);
         }},
        {"Bigger", [](Projects& e) {
             e.form->SelectLayer(4);
             for (int k = 0; k < 400; ++k)
                 e.form->Button11Click();
         }},
        {"Bigger on the template", [](Projects& e) {
             e.form->SelectLayer(2);
             for (int k = 0; k < 200; ++k)
                 e.form->Button11Click();
         }},
        {"turn buttons", [](Projects& e) {
             e.form->SelectLayer(3);
             for (int k = 0; k < 45; ++k)
                 e.form->RotateLeft();
         }},
        {"Reset to a huge default box", [](Projects& e) {
             e.form->SelectLayer(4);
             e.form->DefaultBoxWidth = e.form->DefaultBoxHeight = 16000;
             e.form->Button16Click();
         }},
        {"crop editor on the template stretched to the edge", [](Projects& e) {
             TForm1& f = *e.form;
             f.SelectLayer(2);
             for (int k = 0; k < 200; ++k)
                 f.Button11Click();
             e.onModal = CropWholeAndAccept;
             f.Button5->click();
         }},
        {"new photos", [](Projects& e) {
             const QString dot = e.Photo("dot.png", 2, 2);
             for (int k = 0; k < 100; ++k) {
                 const std::size_t before = e.form->Layers.size();
                 e.form->AddPhotoAtPoint(dot, 50, 50, 0, 0);
                 if (e.form->Layers.size() == before)
                     break;
             }
         }},
        {"new texts", [](Projects& e) {
             e.form->DefaultBoxWidth = 1200;
             for (int k = 0; k < 100 && e.form->AddTextLayer(50, 50); ++k) {
             }
         }},
        {"a much smaller template", [](Projects& e) { e.Load(60, 40, QRect(10, 10, 20, 20), 0, false, "tiny.png"); }},
        {"a face into the hole, lifted, sent back and brought forward with a photo and a text", [](Projects& e) {
             TForm1& f = *e.form;
             f.SetFaceInHole(e.Photo("face.png", 30, 40, kFaceColour));
             ASSERT_TRUE(f.AddTextLayer(100, 100));
             f.SelectLayer(1);
             f.BringForward();
             for (int i = 3; i < int(f.Layers.size()); ++i) {
                 f.SelectLayer(i);
                 f.SendBackward();
                 f.SelectLayer(i);
                 f.BringForward();
             }
         }},
        {"flip, colour, nudges and the crop editor on a photo", [](Projects& e) {
             TForm1& f = *e.form;
             f.SelectLayer(4);
             f.Button15Click();
             PhotoData colours = f.Layers[4];
             colours.Hue = 40;
             f.ApplyColorToLayer(4, colours);
             f.Button6Click();
             e.onModal = CropWholeAndAccept;
             f.Button5->click();
         }},
        {"a large face in the hole replaced by a small one after its share was spent", [](Projects& e) {
             TForm1& f = *e.form;
             f.SetFaceInHole(e.Photo("hugeface.png", 3000, 3000));
             ASSERT_EQ(f.Header.FaceLayerIndex, 1);
             SpendShareOnLayer3(f);
             ASSERT_GT(Holding(f).drawn, Holding(f).budget() - 9'000'000 * kDrawSharePerStoredPixel);
             f.SetFaceInHole(e.Photo("face.png", 30, 40));
             ASSERT_EQ(f.ViewOriginals->at(1).width(), 30);
         }},
        {"a large picture drawn small removed after its share was spent", [](Projects& e) {
             TForm1& f = *e.form;
             f.AddPhotoAtPoint(e.Photo("huge.png", 3000, 3000), 60, 60, 0, 0);
             const int huge = int(f.Layers.size()) - 1;
             f.SelectLayer(huge);
             f.Layers[std::size_t(huge)].Width = f.Layers[std::size_t(huge)].Height = 30;
             f.RefreshCurrentLayer();
             SpendShareOnLayer3(f);
             ASSERT_GT(Holding(f).drawn, Holding(f).budget() - 9'000'000 * kDrawSharePerStoredPixel);
             f.SelectLayer(huge);
             f.RemoveCurrentLayer();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Projects e(false);
        TForm1& f = *e.form;
        e.Load(400, 300, QRect(100, 50, 60, 80));
        f.AddPhotoAtPoint(e.Photo("wide.png", 40, 20), 60, 60, 0, 0);
        f.AddPhotoAtPoint(e.Photo("big.png", 10, 10), 60, 60, 0, 0);
        // Layer 3 takes all but about 600,000 pixels of the budget.
        f.SelectLayer(3);
        f.Layers[3].Width = 7800;
        f.Layers[3].Height = 3850;
        f.RefreshCurrentLayer();
        ASSERT_TRUE(Holding(f).withinBudget());
        ASSERT_GT(Holding(f).drawn + 1'000'000, Holding(f).budget());

        c.act(e);
        EXPECT_TRUE(Holding(f).withinBudget());
        const QString path = e.Path("edge.grvp");
        ASSERT_TRUE(f.SaveProjectToFile(path));
        const std::vector<PhotoData> saved = f.Layers;
        e.prompter.shown.clear();
        ASSERT_TRUE(f.LoadProjectFromFile(path));
        EXPECT_TRUE(e.prompter.shown.isEmpty());
        EXPECT_EQ(f.Layers, saved);
    }
}

// The poster: an 8000 x 6000 template, one 300 x 200 photo stretched over it
// twice, two title boxes larger than the template and ordinary captions. It
// is worked on to the end without a refusal, and opens again without a word.
TEST(ProjectBudget, ThePosterIsNeverRefused)
{
    Projects e(false);
    TForm1& f = *e.form;
    e.Load(8000, 6000, QRect(3000, 2000, 600, 800));
    const QString photo = e.Photo("photo.png", 300, 200);
    for (QSize size : {QSize(8287, 5508), QSize(7896, 5250)}) {
        f.AddPhotoAtPoint(photo, 100, 100, 0, 0);
        f.SelectLayer(int(f.Layers.size()) - 1);
        // Stretched by the handle, as the user does.
        const PhotoData before = f.Layers.back();
        DragHandle(f, 8, 30000, 30000);
        ASSERT_GT(f.Layers.back().Width, before.Width);
        f.Layers.back().Width = size.width();
        f.Layers.back().Height = size.height();
        f.RefreshCurrentLayer();
    }
    for (QSize size : {QSize(8714, 4357), QSize(7221, 3610)}) {
        ASSERT_TRUE(f.AddTextLayer(100, 100));
        f.Layers.back().Width = size.width();
        f.Layers.back().Height = size.height();
    }
    e.prompter.shown.clear();
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(f.AddTextLayer(200 * k, 5000)) << k;
    EXPECT_TRUE(e.prompter.shown.isEmpty());
    EXPECT_TRUE(Holding(f).withinBudget());

    const QString path = e.Path("poster.grvp");
    ASSERT_TRUE(f.SaveProjectToFile(path));
    const std::vector<PhotoData> saved = f.Layers;
    ASSERT_TRUE(f.LoadProjectFromFile(path));
    EXPECT_TRUE(e.prompter.shown.isEmpty());
    EXPECT_EQ(f.Layers, saved);
    EXPECT_EQ(e.display()[3].width(), 8287);
    EXPECT_EQ(e.display()[5].width(), 8714);
}

// Earlier releases could save a record asking for more than a layer can be
// drawn (a side past 16384, or past 64,000,000 pixels in all). Such a project
// still opens, draws the layer as those releases did, smaller in its own
// proportions, and says so once; a project within the caps opens silently.
TEST(ProjectBudget, ALayerAskingPastTheCapsOpensAndIsToldOnce)
{
    struct Case {
        const char* name;
        QSize picture, record, drawn;
        bool told;
    };
    const Case cases[] = {
        {"a side past 16384", {20000, 1}, {20000, 1}, {16384, 1}, true},
        {"more pixels than a layer holds", {4000, 4000}, {10000, 8000}, {8944, 7155}, true},
        {"at the caps", {16384, 1}, {16384, 1}, {16384, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Projects e(false);
        TForm1& f = *e.form;
        e.Load(400, 300, QRect(100, 50, 60, 80));
        f.AddPhotoAtPoint(e.Photo("wide.png", c.picture.width(), c.picture.height()), 60, 60, 0, 0);
        const QString path = e.Path("old.grvp");
        ASSERT_TRUE(f.SaveProjectToFile(path));
        // What an earlier release's handles left in the record.
        std::vector<PhotoData> records = f.Layers;
        records[3].Width = c.record.width();
        records[3].Height = c.record.height();
        ASSERT_TRUE(TFileGRVP().SaveToFile(path, *f.ViewOriginals, *f.ViewMasks, records, f.Header));

        e.prompter.shown.clear();
        ASSERT_TRUE(f.LoadProjectFromFile(path));
        EXPECT_EQ(e.prompter.shown.size(), c.told ? 1 : 0);
        EXPECT_EQ(e.Told("drawn smaller, in their own proportions"), c.told);
        EXPECT_EQ(f.Layers[3].Width, c.record.width());
        EXPECT_EQ(QSize(e.display()[3].width(), e.display()[3].height()), c.drawn);
    }
}

namespace {

// Each layer's drawn size, with the picture it is drawn from.
struct DrawnLayer {
    imaging::Bitmap picture;
    int w = 0, h = 0;
};

std::vector<DrawnLayer> DrawnLayers(const TForm1& f)
{
    std::vector<DrawnLayer> drawn;
    for (int i = 0; i < int(f.Layers.size()); ++i) {
        DrawnLayer d{f.ViewOriginals->at(i).bitmap};
        DrawnLayerSize(f.Layers[std::size_t(i)], d.picture.width(), d.picture.height(), d.w, d.h);
        drawn.push_back(d);
    }
    return drawn;
}

// No layer that was there before is drawn smaller now, but the one the
// command itself makes smaller (drawn from own), wherever it moved to. An
// empty face slot shows the template, at no size of its own.
void ExpectNoLayerSmaller(const std::vector<DrawnLayer>& before, const TForm1& f, const imaging::Bitmap* own)
{
    const std::vector<DrawnLayer> now = DrawnLayers(f);
    for (int i = 1; i < int(now.size()); ++i) {
        if ((i == 1 && f.Header.FaceLayerIndex != 1) || (own && now[std::size_t(i)].picture.sharesPixelsWith(*own)))
            continue;
        for (const DrawnLayer& b : before) {
            if (b.picture.empty() || !b.picture.sharesPixelsWith(now[std::size_t(i)].picture))
                continue;
            EXPECT_GE(now[std::size_t(i)].w, b.w) << "layer " << i;
            EXPECT_GE(now[std::size_t(i)].h, b.h) << "layer " << i;
            break;
        }
    }
}

// A project past its budget as a file can hold it, opened after the user's
// yes: a 400 x 300 template with a face in its hole, three photos and a
// text. Layer 3 is a 10 x 10 picture drawn 16000 x 2000 (or, with
// templatePast, the template itself is drawn 16000 x 4000); layer 4 a
// 40 x 40 picture drawn 60 x 60; layer 5 a 20 x 20 picture; layer 6 the text.
void OpenPastItsBudget(Projects& e, bool templatePast)
{
    TForm1& f = *e.form;
    e.Load(400, 300, QRect(100, 50, 60, 80));
    f.SetFaceInHole(e.Photo("face.png", 30, 40, kFaceColour));
    f.AddPhotoAtPoint(e.Photo("dot.png", 10, 10), 60, 60, 0, 0);
    f.AddPhotoAtPoint(e.Photo("small.png", 40, 40), 120, 60, 0, 0);
    f.AddPhotoAtPoint(e.Photo("other.png", 20, 20), 200, 60, 0, 0);
    ASSERT_TRUE(f.AddTextLayer(200, 200));
    ASSERT_EQ(f.Layers.size(), 7u);
    std::vector<PhotoData> records = f.Layers;
    auto drawnAt = [&](int i, int w, int h) {
        records[std::size_t(i)].Width = w;
        records[std::size_t(i)].Height = h;
        records[std::size_t(i)].Aspect = double(w) / h;
    };
    if (templatePast) {
        drawnAt(0, 16000, 4000);
        drawnAt(2, 16000, 4000);
    } else {
        drawnAt(3, 16000, 2000);
    }
    drawnAt(4, 60, 60);
    const QString path = e.Path("past.grvp");
    ASSERT_TRUE(TFileGRVP().SaveToFile(path, *f.ViewOriginals, *f.ViewMasks, records, f.Header));
    e.prompter.answers = {PromptAnswer::Yes};
    ASSERT_TRUE(f.LoadProjectFromFile(path));
    ASSERT_FALSE(Holding(f).withinBudget());
    e.prompter.shown.clear();
}

} // namespace

// A project the user chose to open past its budget can be worked on: no
// command makes a layer smaller than it was, but the one it shrinks itself,
// and no note blames the budget for a change it did not make.
TEST(ProjectBudget, AProjectOpenedPastItsBudgetKeepsEveryLayer)
{
    struct Case {
        const char* name;
        std::function<void(Projects&)> act;
        int shrinks = -1;            // the layer the command itself makes smaller
        bool templatePastToo = false; // also run where the template alone is past
    };
    const Case cases[] = {
        {"Reset on a small photo", [](Projects& e) {
             e.form->SelectLayer(4);
             e.form->Button16Click();
         }, -1, true},
        {"crop editor, OK on the whole picture", [](Projects& e) {
             e.form->SelectLayer(4);
             e.onModal = CropWholeAndAccept;
             e.form->Button5->click();
         }},
        {"Bigger", [](Projects& e) {
             e.form->SelectLayer(4);
             for (int k = 0; k < 5; ++k)
                 e.form->Button11Click();
         }},
        {"Smaller on the layer drawn past the budget", [](Projects& e) {
             e.form->SelectLayer(3);
             e.form->Button12Click();
         }, 3},
        {"handles", [](Projects& e) {
             e.form->SelectLayer(4);
             DragHandle(*e.form, 8, 300, 300);
         }},
        {"turn buttons", [](Projects& e) {
             e.form->SelectLayer(4);
             for (int k = 0; k < 10; ++k)
                 e.form->RotateLeft();
         }},
        {"flip, colour and a nudge", [](Projects& e) {
             TForm1& f = *e.form;
             f.SelectLayer(4);
             f.Button15Click();
             PhotoData colours = f.Layers[4];
             colours.Brightness = 30;
             f.ApplyColorToLayer(4, colours);
             f.Button20Click();
         }},
        {"removing another small photo", [](Projects& e) {
             e.form->SelectLayer(5);
             e.form->RemoveCurrentLayer();
         }, -1, true},
        {"removing the text", [](Projects& e) {
             e.form->SelectLayer(6);
             e.form->RemoveCurrentLayer();
         }, -1, true},
        {"removing the face", [](Projects& e) {
             e.form->SelectLayer(1);
             e.form->RemoveCurrentLayer();
         }, -1, true},
        {"lifting the face", [](Projects& e) {
             e.form->SelectLayer(1);
             e.form->BringForward();
         }},
        {"Bring Forward and Send Backward on a photo, the text and the lifted face", [](Projects& e) {
             TForm1& f = *e.form;
             f.SelectLayer(4);
             f.BringForward();
             f.SendBackward();
             f.SelectLayer(6);
             f.SendBackward();
             f.BringForward();
         }, -1, true},
        {"a new photo and a new text", [](Projects& e) {
             e.form->AddPhotoAtPoint(e.Photo("new.png", 40, 40), 300, 200, 0, 0);
             e.form->AddTextLayer(300, 250);
         }},
        {"another face into the hole", [](Projects& e) {
             e.form->SetFaceInHole(e.Photo("face2.png", 50, 50, kFaceColour));
         }},
        {"a smaller template", [](Projects& e) { e.Load(200, 150, QRect(50, 25, 30, 40), 0, false, "smaller.png"); }},
    };
    for (bool templatePast : {false, true}) {
        for (const Case& c : cases) {
            if (templatePast && !c.templatePastToo)
                continue;
            SCOPED_TRACE(std::string(c.name) + (templatePast ? " (the template past the budget)" : ""));
            Projects e(false);
            OpenPastItsBudget(e, templatePast);
            if (HasFatalFailure())
                return;
            TForm1& f = *e.form;
            const std::vector<DrawnLayer> before = DrawnLayers(f);
            const imaging::Bitmap own = c.shrinks >= 0 ? f.ViewOriginals->at(c.shrinks).bitmap : imaging::Bitmap();
            c.act(e);
            ExpectNoLayerSmaller(before, f, c.shrinks >= 0 ? &own : nullptr);
            EXPECT_FALSE(e.Told("made smaller")) << (e.prompter.shown.isEmpty() ? QString() : e.prompter.shown.back().text).toStdString();
            if (c.shrinks >= 0)
                EXPECT_LT(f.Layers[std::size_t(c.shrinks)].Width, 16000);
        }
    }
}

// Lifting the face out of its slot leaves the slot showing the template:
// near the budget's edge that is counted like any growth, so the lift stops
// with the note at the pointer and the project saved reopens with no question.
TEST(ProjectBudget, LiftingTheFaceIsCounted)
{
    Projects e(false);
    TForm1& f = *e.form;
    e.Load(3000, 2000, QRect(1200, 600, 600, 800));
    f.SetFaceInHole(e.Photo("face.png", 600, 800, kFaceColour));
    ASSERT_EQ(f.Header.FaceLayerIndex, 1);
    f.AddPhotoAtPoint(e.Photo("photo.png", 100, 100), 60, 60, 0, 0);
    f.SelectLayer(3);
    DragHandle(f, 8, 8000, 8000);
    ASSERT_GE(f.Layers[3].Width, 7000);
    ASSERT_TRUE(Holding(f).withinBudget());

    QToolTip::hideText();
    f.SelectLayer(1);
    f.BringForward();
    EXPECT_EQ(f.Header.FaceLayerIndex, 1);
    EXPECT_EQ(QToolTip::text(), "The layer is as large as this project allows.");
    EXPECT_TRUE(Holding(f).withinBudget());

    // With room for the template in the slot, the face is lifted.
    f.SelectLayer(3);
    f.Layers[3].Width = f.Layers[3].Height = 2000;
    f.RefreshCurrentLayer();
    f.SetModified();
    f.SelectLayer(1);
    f.BringForward();
    EXPECT_EQ(f.Header.FaceLayerIndex, 3);

    const QString path = e.Path("lifted.grvp");
    ASSERT_TRUE(f.SaveProjectToFile(path));
    e.prompter.shown.clear();
    ASSERT_TRUE(f.LoadProjectFromFile(path));
    EXPECT_TRUE(e.prompter.shown.isEmpty());
}
