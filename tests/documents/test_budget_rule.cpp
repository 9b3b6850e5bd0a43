// The rule every change to a project's layers passes: it only ever limits
// growth. A growing layer stops at the largest step that fits or goes back;
// a removal fits the largest layers only when it took a project that was
// within its budget past it, never below a layer's own picture; a project
// opened past its budget is never shrunk.
#include "documents/ProjectBudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// A 400 x 300 template (layers 0 to 2, the face slot empty) and layers
// above it: each a picture of pw x ph drawn w x h.
struct Project {
    std::vector<BudgetLayer> layers;
    int face = -1;

    Project()
    {
        for (int i = 0; i < 3; ++i)
            Add(400, 300, 400, 300);
        layers[1].record = DefaultPhotoData();
        layers[1].pictureWidth = layers[1].pictureHeight = 1;
    }
    Project& Add(int w, int h, int pw, int ph, int angle = 0)
    {
        PhotoData r = DefaultPhotoData();
        r.Width = w;
        r.Height = h;
        r.Angle = angle;
        r.CropRect = PixelBox{0, 0, pw - 1, ph - 1};
        layers.push_back(BudgetLayer{r, pw, ph});
        return *this;
    }
    ProjectHolding Count() const { return CountBudgetLayers(layers, face); }
};

// The change from before to after, each layer after coming from the same
// index before, but for the removed one.
LayerChange Change(const Project& before, const Project& after, int removed = -1)
{
    LayerChange c;
    c.before = before.layers;
    c.after = after.layers;
    c.faceBefore = before.face;
    c.faceAfter = after.face;
    for (int i = 0; i < int(after.layers.size()); ++i)
        c.origin.push_back(removed >= 0 && i >= removed ? i + 1 : i);
    return c;
}

int Side(const BudgetLayer& l, bool width)
{
    int w = 0, h = 0;
    DrawnLayerSize(l.record, l.pictureWidth, l.pictureHeight, w, h);
    return width ? w : h;
}

} // namespace

TEST(BudgetRule, AChangeOnlyEverLimitsGrowth)
{
    // The template and two small photos earn about 31,000,000 drawn pixels.
    const Project base = Project().Add(100, 100, 100, 100).Add(50, 50, 50, 50);
    const std::int64_t budget = base.Count().budget();

    struct Case {
        const char* name;
        Project before, after;
        int removed;
        BudgetOutcome outcome;
        // What must hold of the records the rule leaves.
        std::function<void(const Project& before, const std::vector<PhotoData>& records)> check;
    };
    Project grown = base;
    grown.layers[3].record.Width = grown.layers[3].record.Height = 9000; // 81,000,000 pixels asked
    Project turned = base;
    turned.layers[3].record.Width = 10000;
    turned.layers[3].record.Height = 2900;
    Project turnedAfter = turned;
    turnedAfter.layers[3].record.Angle = 45;
    // Past its budget as a file may hold it: a 10 x 10 picture drawn 16000 x 2000.
    Project past = base;
    past.Add(16000, 2000, 10, 10).Add(60, 60, 40, 40);
    Project pastRemoved = past;
    pastRemoved.layers.erase(pastRemoved.layers.begin() + 4);
    Project pastReset = past;
    pastReset.layers[6].record.Width = pastReset.layers[6].record.Height = 90;
    Project templatePast = base;
    for (int i : {0, 2}) {
        templatePast.layers[std::size_t(i)].record.Width = 16000;
        templatePast.layers[std::size_t(i)].record.Height = 4000;
    }
    Project templatePastRemoved = templatePast;
    templatePastRemoved.layers.erase(templatePastRemoved.layers.begin() + 4);
    // Within its budget only while a large picture drawn small pays for the rest.
    Project paying = base;
    paying.Add(30, 30, 3000, 3000).Add(6000, 6000, 50, 50);
    Project payingRemoved = paying;
    payingRemoved.layers.erase(payingRemoved.layers.begin() + 5);
    // The template itself drawn far larger than its picture: only it can make room.
    Project payingTemplate = paying;
    payingTemplate.layers[5].pictureWidth = payingTemplate.layers[5].pictureHeight = 5000;
    for (int i : {0, 2}) {
        payingTemplate.layers[std::size_t(i)].record.Width = 6000;
        payingTemplate.layers[std::size_t(i)].record.Height = 4500;
    }
    payingTemplate.layers[6].record.Width = payingTemplate.layers[6].record.Height = 60;
    Project payingTemplateRemoved = payingTemplate;
    payingTemplateRemoved.layers.erase(payingTemplateRemoved.layers.begin() + 5);
    Project pastNew = past;
    pastNew.Add(80, 80, 40, 40);

    const Case cases[] = {
        {"a growth within the budget", base, [&] {
             Project p = base;
             p.layers[3].record.Width = p.layers[3].record.Height = 3000;
             return p;
         }(), -1, BudgetOutcome::Kept, nullptr},
        {"a growth past the budget stops at the largest step that fits", base, grown, -1, BudgetOutcome::Limited,
         [&](const Project&, const std::vector<PhotoData>& r) {
             Project p = grown;
             p.layers[3].record = r[3];
             EXPECT_LE(p.Count().drawn, budget);
             EXPECT_GT(r[3].Width, 100);
             EXPECT_LT(r[3].Width, 9000);
             p.layers[3].record.Width += 2;
             p.layers[3].record.Height += 2;
             EXPECT_GT(p.Count().drawn, budget);
         }},
        {"a turn that no step allows goes back", turned, turnedAfter, -1, BudgetOutcome::Undone,
         [&](const Project&, const std::vector<PhotoData>& r) { EXPECT_EQ(r[3], turned.layers[3].record); }},
        {"a removal in a project opened past its budget", past, pastRemoved, 4, BudgetOutcome::Kept, nullptr},
        {"a Reset that grows a layer of a project opened past its budget keeps its size", past, pastReset, -1,
         BudgetOutcome::Limited,
         [&](const Project&, const std::vector<PhotoData>& r) { EXPECT_EQ(r[6].Width, 60); }},
        {"a removal while the template alone is past the budget", templatePast, templatePastRemoved, 4,
         BudgetOutcome::Kept, nullptr},
        {"a removal of pixels that paid for a layer fits the added layers", paying, payingRemoved, 5,
         BudgetOutcome::Fitted,
         [&](const Project& before, const std::vector<PhotoData>& r) {
             Project p = payingRemoved;
             for (std::size_t i = 0; i < r.size(); ++i)
                 p.layers[i].record = r[i];
             EXPECT_TRUE(p.Count().withinBudget());
             EXPECT_EQ(r[2], before.layers[2].record) << "the template stays while the added layers make room";
             EXPECT_LT(r[5].Width, 6000);
             EXPECT_EQ(r[3], before.layers[3].record) << "a small layer stays as it is";
         }},
        {"a removal the added layers cannot make room for fits the template too", payingTemplate,
         payingTemplateRemoved, 5, BudgetOutcome::Fitted,
         [&](const Project&, const std::vector<PhotoData>& r) {
             Project p = payingTemplateRemoved;
             for (std::size_t i = 0; i < r.size(); ++i)
                 p.layers[i].record = r[i];
             EXPECT_TRUE(p.Count().withinBudget());
             EXPECT_LT(r[2].Width, 6000);
             EXPECT_EQ(r[0], r[2]) << "the background follows its overlay";
             // No layer below its own picture's size.
             for (std::size_t i = 3; i < r.size(); ++i)
                 EXPECT_GE(Side(p.layers[i], true),
                           std::min(p.layers[i].pictureWidth, Side(payingTemplateRemoved.layers[i], true)));
         }},
        {"a new layer that draws no more than its picture pays for, past the budget", past, pastNew, -1,
         BudgetOutcome::Kept, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BudgetResult result = CheckLayerChange(Change(c.before, c.after, c.removed));
        EXPECT_EQ(int(result.outcome), int(c.outcome));
        ASSERT_EQ(result.records.size(), c.after.layers.size());
        if (c.outcome == BudgetOutcome::Kept)
            EXPECT_TRUE(result.changed.empty());
        if (c.check)
            c.check(c.before, result.records);
    }
}

// A new layer in a project past its budget that would draw far more than
// it pays for is made smaller, never to nothing: at least its picture's
// own size or the size it asked for, whichever is smaller.
TEST(BudgetRule, WhatAChangeBringsIsMadeSmallerNeverToNothing)
{
    Project past = Project().Add(100, 100, 100, 100).Add(16000, 2000, 10, 10);
    Project after = past;
    after.Add(6000, 6000, 40, 40);
    LayerChange c = Change(past, after);
    c.origin.back() = -1;
    const BudgetResult result = CheckLayerChange(c);
    EXPECT_EQ(int(result.outcome), int(BudgetOutcome::Limited));
    EXPECT_GE(result.records.back().Width, 40);
    EXPECT_LT(result.records.back().Width, 6000);
    Project kept = after;
    kept.layers.back().record = result.records.back();
    EXPECT_LE(kept.Count().drawn, DrawnAllowedAfter(past.Count(), after.Count()));
}
