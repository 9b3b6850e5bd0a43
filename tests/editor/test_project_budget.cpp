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
