// TForm1: colours of a layer - the pop-up under the Color button, the colour
// form the wizard embeds for the face, and the rendering of a colour change.
#include "editor/Unit1.h"

#include "documents/LayerRender.h"
#include "editor/AutoCloseFormUnit.h"
#include "editor/ColorFormUnit.h"
#include "views/LayerView.h"
#include "imaging/Colour.h"

#include <QFrame>
#include <QToolButton>

#include <vector>

// The masked and cropped copy of a layer as ApplyLayerMaskCrop makes it, and
// that copy resampled and turned as ApplyLayerAdjustments does before the
// colours, each with what it was made from. A colour change leaves mask,
// crop, flip, size and angle alone, so while the sliders move only the colour
// steps run again; a copy is made anew when anything it came from differs.
struct ColorRenderCache {
    struct Entry {
        int index = -1;
        PixelBox crop;
        bool flip = false;
        const void* source = nullptr;
        int sourceWidth = 0, sourceHeight = 0;
        const void* mask = nullptr;
        int maskWidth = 0, maskHeight = 0;
        imaging::Layer work;
        // work resampled and turned (colours untouched), for this size and angle
        bool shaped = false;
        std::int32_t width = 0, height = 0, angle = 0;
        imaging::Layer geometry;
    };
    std::vector<Entry> entries;

    static bool Matches(const Entry& e, int i, const PhotoData& r, const imaging::Layer& source,
                        const imaging::Layer& mask)
    {
        return e.index == i && e.crop == r.CropRect && e.flip == r.FlipH && e.source == source.bitmap.bytes() &&
               e.sourceWidth == source.width() && e.sourceHeight == source.height() &&
               e.mask == mask.alpha.bytes() && e.maskWidth == mask.alpha.width() &&
               e.maskHeight == mask.alpha.height();
    }
};

void TForm1::sBitBtn1Click()
{
    if (!IsTemplateLoaded())
        return;
    const int i = GetCurrentLayerIndex();
    if (i < 0 || i >= int(Layers.size()) || IsEmptyFaceSlot(i))
        return;
    // The pop-up of the last click is hidden by now (it closes when this
    // window is clicked); nothing reaches it any more, so it goes.
    CloseColorPopup();
    ColorCache = std::make_shared<ColorRenderCache>();

    auto* popup = new TAutoCloseForm(this);
    auto* form = new TColorForm(this);
    form->SetValues(Layers[std::size_t(i)]);
    form->OnChange = [this](PhotoData* record) { LayerColorChanged(record); };
    form->EmbedIn(popup);
    popup->resize(form->size());
    QWidget* bar = sBitBtn1->parentWidget();
    const QPoint barTopLeft = bar->mapToGlobal(QPoint(0, 0));
    popup->move(sBitBtn1->x() + barTopLeft.x(), barTopLeft.y() + bar->height());
    // What the sliders rendered from is not needed once the pop-up is gone.
    connect(popup, &TAutoCloseForm::hidden, this, [this] { ColorCache.reset(); });
    ColorPopup = popup;
    ColorPopupForm = form;
    popup->show();
    popup->raise();
    popup->activateWindow();
}

void TForm1::CloseColorPopup()
{
    // The key that closes a project may come through the pop-up itself:
    // unbound and hidden now, deleted once that event is over.
    if (ColorPopupForm) {
        ColorPopupForm->OnChange = nullptr;
        ColorPopupForm->deleteLater();
    }
    if (ColorPopup) {
        ColorPopup->hide();
        ColorPopup->deleteLater();
    }
    ColorPopup = nullptr;
    ColorPopupForm = nullptr;
    ColorCache.reset();
}

void TForm1::EmbedFaceColorForm(QWidget* host)
{
    // One form for the face; made again only when a former host took its
    // panel with it.
    if (FaceColorForm && !FaceColorForm->PanelColor)
        delete FaceColorForm.data();
    if (!FaceColorForm)
        FaceColorForm = new TColorForm(this);
    ColorCache = std::make_shared<ColorRenderCache>();
    FaceColorForm->SetValues(Layers.size() > 1 ? Layers[1] : DefaultPhotoData());
    FaceColorForm->OnChange = [this](PhotoData* record) { FaceColorChanged(record); };
    FaceColorForm->EmbedIn(host);
}

void TForm1::LayerColorChanged(PhotoData* record)
{
    if (record && ApplyColorToLayer(GetCurrentLayerIndex(), *record))
        SetModified();
}

void TForm1::FaceColorChanged(PhotoData* record)
{
    if (record && ApplyColorToLayer(1, *record))
        SetModified();
}

bool TForm1::ApplyColorToLayer(int i, const PhotoData& record)
{
    if (!IsTemplateLoaded() || i < 0 || i >= int(Layers.size()))
        return false;
    imaging::LayerStack& display = Display();
    auto renderable = [&](int k) {
        return ViewOriginals->valid(k) && ViewFeathered->valid(k) && display.valid(k) && k < int(Layers.size()) &&
               !ViewOriginals->at(k).empty();
    };
    if (!renderable(i) || IsEmptyFaceSlot(i))
        return false;
    if (!ColorCache)
        ColorCache = std::make_shared<ColorRenderCache>();

    auto render = [&](int k) {
        TakeColours(Layers[std::size_t(k)], record);
        const PhotoData& r = Layers[std::size_t(k)];
        const imaging::Layer& source = ViewOriginals->at(k);
        const imaging::Layer& mask = ViewFeathered->at(k);
        ColorRenderCache::Entry* entry = nullptr;
        for (ColorRenderCache::Entry& e : ColorCache->entries)
            if (e.index == k)
                entry = &e;
        if (!entry || !ColorRenderCache::Matches(*entry, k, r, source, mask)) {
            ApplyLayerMaskCrop(source, mask, r, ViewWork->at(0));
            if (!entry) {
                ColorCache->entries.emplace_back();
                entry = &ColorCache->entries.back();
            }
            *entry = ColorRenderCache::Entry();
            entry->index = k;
            entry->crop = r.CropRect;
            entry->flip = r.FlipH;
            entry->source = source.bitmap.bytes();
            entry->sourceWidth = source.width();
            entry->sourceHeight = source.height();
            entry->mask = mask.alpha.bytes();
            entry->maskWidth = mask.alpha.width();
            entry->maskHeight = mask.alpha.height();
            entry->work = ViewWork->at(0);
        }
        if (!entry->shaped || entry->width != r.Width || entry->height != r.Height || entry->angle != r.Angle) {
            PhotoData shape = r;
            shape.Brightness = shape.Contrast = shape.Saturation = shape.Hue = 0;
            ApplyLayerAdjustments(entry->work, shape, entry->geometry);
            entry->shaped = true;
            entry->width = r.Width;
            entry->height = r.Height;
            entry->angle = r.Angle;
        }
        // The colour steps of ApplyLayerAdjustments on the shaped copy.
        imaging::Layer coloured = entry->geometry;
        imaging::HSLShiftContrast(coloured, WrappedHue(r.Hue), ClampedColourOffset(r.Saturation),
                                  ClampedColourOffset(r.Brightness), ClampedColourOffset(r.Contrast));
        imaging::Layer& shown = display[k];
        shown.bitmap = std::move(coloured.bitmap);
        shown.alpha = std::move(coloured.alpha);
        shown.ensureAlpha();
        shown.fitDisplayToBitmap();
        ImagePan->layerChanged(k);
    };
    {
        LayerView::PaintLock lock(ImagePan);
        if (i == 2 && renderable(0))
            render(0);
        render(i);
    }
    ImagePan->repaintView();
    return true;
}
