/*
 * Shows the current PictureStore's entries as a scrolled grid, with one of them enlarged on
 * demand. Show and Update call Rebuild, which makes a cell per entry and asks for its thumbnail;
 * an arriving thumbnail runs Layout again, which places, cuts or hides the cells for the current
 * scroll. Open shows the thumbnail first and swaps in the full picture once it loads. With a
 * viewport set, names and cells are filled and cleared together and share one index. loadSerial
 * rises at each rebuild, opening and closing, so a late full picture is recognised as outdated.
 */
#include "player/GalleryPanel.h"
#include "engine/app/MainThreadQueue.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITween.h"
#include "engine/ui/UiBuilder.h"
#include "player/GalleryScroll.h"
#include "player/PanelButton.h"
#include "player/PictureStore.h"
#include <algorithm>

using eng::GameObject;
using eng::Vec2;
using eng::ui::AddLabel;
using eng::ui::Place;

namespace {

constexpr eng::Color kBackdrop{0.08f, 0.07f, 0.10f, 0.55f};
constexpr eng::Color kBox{0.99f, 0.97f, 0.93f, 1.0f};
constexpr eng::Color kInk{0.23f, 0.20f, 0.27f, 1.0f};
constexpr eng::Color kMuted{0.52f, 0.50f, 0.55f, 1.0f};
constexpr eng::Color kCell{1.0f, 1.0f, 1.0f, 1.0f};
constexpr eng::Color kOn{0.38f, 0.74f, 0.47f, 1.0f};
constexpr eng::Color kClose{0.93f, 0.45f, 0.40f, 1.0f};
constexpr eng::Color kShade{0.08f, 0.07f, 0.10f, 1.0f};
// Canvas units kept free on each side of a picture inside its cell: a 300-unit cell leaves a box
// of 284 by 284.
constexpr float kCellInset = 8.0f;

// The largest size of the given aspect inside the box.
Vec2 Fit(Vec2 box, float width, float height) {
    // Without a real size there is no aspect to keep, and the division below would be by zero, so
    // the whole box is returned.
    if (width <= 0.0f || height <= 0.0f) return box;
    // The tighter side sets the scale: 400 x 100 in a 200 x 200 box gives min(0.5, 2) = 0.5, so
    // 200 x 50. Sizes smaller than the box are enlarged.
    const float s = std::min(box.x / width, box.y / height);
    return {width * s, height * s};
}

std::string CountLine(size_t n) {
    if (n == 0) return "";
    // The two escaped bytes are a middle dot in UTF-8. The space after them matters, because a hex
    // escape swallows any hex digit that follows it.
    return (n == 1 ? std::string("1 picture") : std::to_string(n) + " pictures") + " \xC2\xB7 the newest " +
           std::to_string(PictureStore::kKeep) + " are kept";
}

} // namespace

void GalleryPanel::Awake() {
    slide.Capture(rect.Get());
    GetEngine().GetSystem<eng::MainThreadQueue>();
}

// Close's fade ends by deactivating the panel and clearing the cells, so Show and Close both stop
// what is running before they start new tweens.
void GalleryPanel::KillTweens() {
    fadeTween.Kill(false);
    moveTween.Kill(false);
}

void GalleryPanel::Show() {
    KillTweens();
    gameObject().SetActive(true);
    slide.Capture(rect.Get());
    canClose = false;
    if (GameObject* v = viewer.Get()) v->SetActive(false);
    // The largest size_t is never below names.size(), so Shown() gives null until a cell is
    // opened.
    shownIndex = ~size_t{0};
    scroll = 0.0f;
    // Runs after the object is active and scroll is back at 0, so the new cells are laid out from
    // the newest row.
    Rebuild();
    if (canvasGroup) {
        canvasGroup->alpha = 0.0f;
        canvasGroup->blocksRaycasts = true;
        // The tween can outlive the panel, so its callback holds a Ref and tests it instead of
        // using a bare this.
        fadeTween = eng::UITween::Fade(*canvasGroup, 1.0f, kFadeDuration).OnComplete([self = eng::Ref(this)] {
            if (self) self->canClose = true;
        });
    } else {
        canClose = true;
    }
    if (rect) moveTween = slide.In(*rect, kFadeDuration);
}

void GalleryPanel::Close() {
    if (!canClose) return;
    canClose = false;
    KillTweens();
    // Open's callback wants an equal serial, so a full picture still loading is dropped from here
    // on.
    ++loadSerial;
    // Shared by both ways of closing: run when the fade ends, or at once when there is no canvas
    // group to fade.
    auto done = [self = eng::Ref(this)] {
        if (!self) return;
        self->gameObject().SetActive(false);
        // Thumbnails are read again at the next opening; closed, the panel holds none.
        for (auto& c : self->cells)
            if (c.object) self->GetEngine().Destroy(c.object.Get());
        self->cells.clear();
        self->names.clear();
        self->builtVersion = ~0ull;
    };
    if (canvasGroup) {
        canvasGroup->alpha = 1.0f;
        // The panel stays visible while it fades but must no longer take taps.
        canvasGroup->blocksRaycasts = false;
        fadeTween = eng::UITween::Fade(*canvasGroup, 0.0f, kFadeDuration).OnComplete(done);
    } else {
        done();
    }
    if (rect) moveTween = slide.Out(*rect, kFadeDuration);
}

// Replaces all cells with new ones for the store's present entries. Without a store the list is
// empty and the empty text shows; without a viewport only the names and the texts are updated.
void GalleryPanel::Rebuild() {
    PictureStore* store = PictureStore::Current();
    for (auto& c : cells)
        if (c.object) GetEngine().Destroy(c.object.Get());
    cells.clear();
    names = store ? store->Entries() : std::vector<PictureName>{};
    // Remembered so that Update can tell when the store has changed since this build.
    builtVersion = store ? store->Version() : 0;
    if (emptyText) emptyText->gameObject().SetActive(names.empty());
    if (countText) countText->SetText(CountLine(names.size()));
    GameObject* grid = viewport ? &viewport->gameObject() : nullptr;
    if (!grid) return;
    const uint64_t serial = ++loadSerial;
    cells.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        CellParts parts;
        GameObject* o = GameObject::Create("Cell", grid);
        parts.object.Reset(o);
        // Anchored at the grid's centre with the pivot at the bottom left, which is the origin
        // Layout computes in. The 10 x 10 size is a placeholder that Layout overwrites.
        parts.frame.Reset(Place(*o, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {}, {10, 10}));
        o->AddComponent<eng::Image>()->SetColor(kCell);
        auto* button = o->AddComponent<eng::Button>();
        // The listener keeps the index, not the name. That holds because cells are never reordered
        // in place: a changed list means new cells with new listeners.
        button->onClick.AddListener([self = eng::Ref(this), i] {
            if (self) self->Open(i);
        });
        PanelButton::AddClickSound(*button, click);
        GameObject* p = GameObject::Create("Picture", o);
        parts.pictureRect.Reset(Place(*p, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {}, {10, 10}));
        auto* image = p->AddComponent<eng::Image>();
        // The picture lies over its cell and must not take the taps meant for the cell's button.
        image->raycastTarget = false;
        parts.picture.Reset(image);
        p->SetActive(false);
        // Stored before the thumbnail is asked for, so the callback finds its cell however soon it
        // runs.
        cells.push_back(std::move(parts));
        if (!store) continue;
        // The panel is the sole owner of alive, so the weak pointer expires with it. The name
        // travels along because by the time the thumbnail arrives, index i may belong to another
        // picture or to no cell at all.
        store->LoadThumbnail(names[i], [self = eng::Ref(this), alive = std::weak_ptr<bool>(alive), i, serial,
                                        name = names[i]](std::shared_ptr<eng::Texture2D> texture) {
            if (!alive.lock() || !self || !texture || self->loadSerial < serial || i >= self->cells.size() ||
                !(self->names[i] == name))
                return;
            CellParts& c = self->cells[i];
            c.texture = texture;
            const eng::Rect whole{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
            // Each cell has its own sprite, because Layout changes the sprite's rectangle to cut
            // that one cell.
            c.sprite = std::make_shared<eng::Sprite>(texture, whole);
            if (c.picture) c.picture->SetSprite(c.sprite);
            self->Layout();
        });
    }
    Layout();
}

float GalleryPanel::MaxScroll() const {
    // With no cells, rows would be 0 and rows - 1 would wrap round to a huge unsigned number.
    if (!viewport || cells.empty()) return 0.0f;
    const eng::Rect r = viewport->GetRect();
    const float cell = (r.width - kGap * static_cast<float>(kColumns - 1)) / static_cast<float>(kColumns);
    // Rounds up so that a part-filled last row counts. For 7 cells in a 948 x 600 viewport, cell
    // is (948 - 48) / 3 = 300, rows is 9 / 3 = 3, content is 900 + 48 = 948 and the result is 348.
    const size_t rows = (cells.size() + kColumns - 1) / kColumns;
    const float content = static_cast<float>(rows) * cell + static_cast<float>(rows - 1) * kGap;
    return std::max(0.0f, content - r.height);
}

void GalleryPanel::ScrollBy(float dy) {
    const float next = std::clamp(scroll + dy, 0.0f, MaxScroll());
    // At either end the clamp gives back the same value, so dragging further costs no layout.
    if (next == scroll) return;
    scroll = next;
    Layout();
}

// Works in viewport units with the origin at the centre and y upwards. It can be called again at
// any time, since positions are computed afresh from scroll and the viewport size.
void GalleryPanel::Layout() {
    if (!viewport) return;
    const eng::Rect r = viewport->GetRect();
    laidOut = r;
    // The range may have shrunk through fewer cells or a resized viewport since scroll was set.
    scroll = std::clamp(scroll, 0.0f, MaxScroll());
    const float cell = (r.width - kGap * static_cast<float>(kColumns - 1)) / static_cast<float>(kColumns);
    const float top = r.height * 0.5f, bottom = -r.height * 0.5f;
    for (size_t i = 0; i < cells.size(); ++i) {
        CellParts& c = cells[i];
        GameObject* o = c.object.Get();
        if (!o) continue;
        const float col = static_cast<float>(i % kColumns), row = static_cast<float>(i / kColumns);
        const float left = -r.width * 0.5f + col * (cell + kGap);
        // A larger scroll lifts the cells. In a 600-high viewport with 300-unit cells, row 2 at
        // scroll 0 has its top at 300 - 648 = -348, below the bottom edge of -300, and is hidden.
        // At scroll 100 its top is -248, so a strip of 52 units shows.
        const float cellTop = top - row * (cell + kGap) + scroll, cellBottom = cellTop - cell;
        // Cut at the grid's edges: the engine's interface has no clipping of its own.
        const float visTop = std::min(cellTop, top), visBottom = std::max(cellBottom, bottom);
        if (visTop <= visBottom) {
            if (o->ActiveSelf()) o->SetActive(false);
            continue;
        }
        if (!o->ActiveSelf()) o->SetActive(true);
        // The frame covers just the visible strip, so its origin is visBottom and not the cell's
        // own bottom.
        c.frame->anchoredPosition = {left, visBottom};
        c.frame->sizeDelta = {cell, visTop - visBottom};
        GameObject* p = c.picture ? &c.picture->gameObject() : nullptr;
        if (!p) continue;
        if (!c.texture) {
            if (p->ActiveSelf()) p->SetActive(false);
            continue;
        }
        const float tw = static_cast<float>(c.texture->Width()), th = static_cast<float>(c.texture->Height());
        const Vec2 size = Fit({cell - 2.0f * kCellInset, cell - 2.0f * kCellInset}, tw, th);
        // Centred in the uncut cell, so the picture does not shift or shrink as the cell slides
        // past an edge.
        const float px = left + (cell - size.x) * 0.5f, py = cellBottom + (cell - size.y) * 0.5f;
        const float y0 = std::max(py, visBottom), y1 = std::min(py + size.y, visTop);
        // The visible strip can consist of the inset alone, with no part of the picture in it.
        if (y1 <= y0) {
            if (p->ActiveSelf()) p->SetActive(false);
            continue;
        }
        if (!p->ActiveSelf()) p->SetActive(true);
        // Relative to the frame's bottom left corner, hence the subtraction of the frame's own
        // position.
        c.pictureRect->anchoredPosition = {px - left, y0 - visBottom};
        c.pictureRect->sizeDelta = {size.x, y1 - y0};
        // Cuts the texture by the same share as the rectangle, or the picture would be squashed at
        // the edge. Row 0 at scroll 100 shows 192 of 284 units; for a square texture 568 high the
        // sprite starts at 0 and takes 192 / 284 * 568 = 384.
        c.sprite->rect = {0.0f, (y0 - py) / size.y * th, tw, (y1 - y0) / size.y * th};
        // The sprite was changed in place without going through SetSprite, so the image is told to
        // rebuild its vertices.
        c.picture->SetVerticesDirty();
    }
}

void GalleryPanel::Update() {
    const PictureStore* store = PictureStore::Current();
    // A picture kept (or the folder read) while the panel is open.
    if (store && store->Version() != builtVersion && !IsViewerOpen()) {
        // Rebuild lays out and clamps on its own; the offset is put back so the grid stays where
        // the user left it, as far as the new range allows.
        const float keep = scroll;
        Rebuild();
        scroll = keep;
        Layout();
        return;
    }
    if (viewport) {
        const eng::Rect r = viewport->GetRect();
        // Cell size and cuts derive from the viewport's size, so a resize needs a new layout even
        // when nothing scrolls.
        if (r.width != laidOut.width || r.height != laidOut.height) Layout();
    }
}

eng::Button* GalleryPanel::Cell(size_t index) const {
    if (index >= cells.size() || !cells[index].object) return nullptr;
    return cells[index].object->GetComponent<eng::Button>();
}

bool GalleryPanel::CellLoaded(size_t index) const { return index < cells.size() && cells[index].texture != nullptr; }

bool GalleryPanel::IsViewerOpen() const {
    const GameObject* v = viewer.Get();
    return v && v->ActiveSelf();
}

void GalleryPanel::FitViewer(const std::shared_ptr<eng::Texture2D>& texture) {
    eng::Image* image = viewerImage.Get();
    if (!image || !viewerFrame) return;
    // No texture yet: the image is hidden, so the picture shown before does not remain under the
    // new caption.
    if (!texture) {
        image->gameObject().SetActive(false);
        return;
    }
    const eng::Rect whole{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    image->SetSprite(std::make_shared<eng::Sprite>(texture, whole));
    image->gameObject().SetActive(true);
    // Fitted to the frame, so a small thumbnail fills the same area as the full picture of the
    // same aspect and the swap does not change the size.
    const Vec2 size = Fit(viewerFrame->GetRect().Size(), whole.width, whole.height);
    if (auto* rt = image->gameObject().GetComponent<eng::RectTransform>()) rt->sizeDelta = size;
}

void GalleryPanel::SetStatus(const std::string& text) {
    if (viewerStatus) viewerStatus->SetText(text);
}

void GalleryPanel::Open(size_t index) {
    // names and not cells is checked here; the use of cells[index] below relies on both having the
    // same length.
    if (index >= names.size() || !viewer) return;
    shownIndex = index;
    viewer->SetActive(true);
    const PictureName& name = names[index];
    if (viewerCaption)
        viewerCaption->SetText("Level " + std::to_string(name.level) + " \xC2\xB7 " + name.DateText() + " UTC");
    SetStatus("");
    FitViewer(cells[index].texture); // the thumbnail until the picture itself arrives
    PictureStore* store = PictureStore::Current();
    if (!store) return;
    const uint64_t serial = ++loadSerial;
    store->LoadPicture(name, [self = eng::Ref(this), alive = std::weak_ptr<bool>(alive), serial,
                              index](std::shared_ptr<eng::Texture2D> texture) {
        // Drops the result if another picture was opened, the viewer was closed or the grid was
        // rebuilt in the meantime.
        if (!alive.lock() || !self || self->loadSerial != serial || self->shownIndex != index) return;
        // On a failed load the thumbnail stays on screen and just the status line reports it.
        if (texture) self->FitViewer(texture);
        else self->SetStatus("This picture cannot be read.");
    });
}

void GalleryPanel::CloseViewer() {
    ++loadSerial;
    shownIndex = ~size_t{0};
    if (GameObject* v = viewer.Get()) v->SetActive(false);
    // Lets go of the sprite, and with it the image's hold on the full-size texture.
    if (viewerImage) viewerImage->SetSprite(nullptr);
}

void GalleryPanel::SaveShown() {
    PictureStore* store = PictureStore::Current();
    const PictureName* name = Shown();
    if (!store || !name) return;
    SetStatus("Saving...");
    store->Export(*name,
                  [self = eng::Ref(this), alive = std::weak_ptr<bool>(alive)](bool ok, const std::string& where) {
                      if (!alive.lock() || !self) return;
                      // where is text for the user in both cases: appended to the failure message,
                      // or on success prefixed when it starts with a slash, as an absolute path
                      // does, and otherwise shown as it is.
                      if (!ok) self->SetStatus("Could not save: " + where);
                      else self->SetStatus(!where.empty() && where.front() == '/' ? "Saved to " + where : where);
                  });
}

// ---------------------------------------------------------------------------
// The panel as the screen shows it (canvas units of a 1080 x 1920 reference
// screen): the box keeps clear of the top bar and of the banner strip.

GalleryPanel* GalleryPanel::Create(GameObject& canvas, std::shared_ptr<eng::AudioClip> clickClip) {
    GameObject* root = GameObject::Create("GalleryPanel", &canvas);
    // Inactive from the start, so nothing shows while the parts are put together; Show activates
    // it.
    root->SetActive(false);
    root->AddComponent<eng::RectTransform>()->Stretch();
    auto* group = root->AddComponent<eng::CanvasGroup>();
    group->blocksRaycasts = false; // until shown
    root->AddComponent<eng::Image>()->SetColor(kBackdrop);

    GameObject* box = GameObject::Create("Box", root);
    eng::RectTransform* boxRect = Place(*box, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    boxRect->Stretch({40.0f, 190.0f}, {40.0f, 250.0f});
    box->AddComponent<eng::Image>()->SetColor(kBox);
    AddLabel(*box, "Title", "My pictures", {0.5f, 1.0f}, {0.0f, -70.0f}, {700.0f, 80.0f}, 56.0f,
             eng::TextAnchor::MiddleCenter, kInk);

    auto* self = root->AddComponent<GalleryPanel>();
    self->click = clickClip;
    self->canvasGroup = group;
    self->rect = boxRect;
    self->countText = AddLabel(*box, "Count", "", {0.5f, 1.0f}, {0.0f, -132.0f}, {900.0f, 40.0f}, 28.0f,
                               eng::TextAnchor::MiddleCenter, kMuted);
    self->countText->SetWrapMode(eng::HorizontalWrapMode::Overflow);

    GameObject* grid = GameObject::Create("Grid", box);
    eng::RectTransform* gridRect = Place(*grid, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    gridRect->Stretch({30.0f, 190.0f}, {30.0f, 170.0f});
    grid->AddComponent<eng::Image>()->SetColor(eng::Color::Clear()); // takes drags between the cells
    auto* scroller = grid->AddComponent<GalleryScroll>();
    scroller->onScroll = [panel = eng::Ref(self)](float dy) {
        if (panel) panel->ScrollBy(dy);
    };
    self->viewport = gridRect;
    self->emptyText = AddLabel(*grid, "Empty", "No pictures yet. Finish one and it will wait for you here!",
                               {0.5f, 0.5f}, {}, {100.0f, 260.0f}, 44.0f, eng::TextAnchor::MiddleCenter, kMuted);
    // Stretches the label across the grid's width. With such anchors the x of sizeDelta is a
    // difference, so -60 means 60 units narrower than the grid.
    self->emptyText->GetRectTransform()->SetAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
    self->emptyText->GetRectTransform()->sizeDelta = {-60.0f, 260.0f};
    self->emptyText->SetWrapMode(eng::HorizontalWrapMode::Wrap);

    // The listeners below copy this Ref and test it before each use.
    const eng::Ref<GalleryPanel> panel(self);
    self->closeButton = PanelButton::Add(*box, "Close", "CLOSE", {0.5f, 0.0f}, {0.0f, 95.0f}, {320.0f, 120.0f}, kClose,
                                         48.0f, clickClip);
    self->closeButton->onClick.AddListener([panel] {
        if (panel) panel->Close();
    });

    // The large view, over everything else of the panel.
    GameObject* viewer = GameObject::Create("Viewer", root);
    Place(*viewer, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {})->Stretch();
    viewer->AddComponent<eng::Image>()->SetColor(kShade);
    self->viewer = viewer;
    GameObject* frame = GameObject::Create("Frame", viewer);
    eng::RectTransform* frameRect = Place(*frame, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    frameRect->Stretch({60.0f, 520.0f}, {60.0f, 260.0f});
    self->viewerFrame = frameRect;
    GameObject* picture = GameObject::Create("Picture", frame);
    // Centred in the frame with a provisional size; FitViewer sets the real one for each texture.
    Place(*picture, {0.5f, 0.5f}, {}, {100.0f, 100.0f});
    self->viewerImage = picture->AddComponent<eng::Image>();
    self->viewerImage->raycastTarget = false;
    self->viewerCaption = AddLabel(*viewer, "Caption", "", {0.5f, 0.0f}, {0.0f, 460.0f}, {1000.0f, 60.0f}, 44.0f,
                                   eng::TextAnchor::MiddleCenter, eng::Color::White());
    self->viewerStatus = AddLabel(*viewer, "Status", "", {0.5f, 0.0f}, {0.0f, 395.0f}, {1000.0f, 70.0f}, 26.0f,
                                  eng::TextAnchor::MiddleCenter, {0.85f, 0.85f, 0.88f, 1.0f});
    self->saveButton = PanelButton::Add(*viewer, "Save", "SAVE", {0.5f, 0.0f}, {-180.0f, 270.0f}, {320.0f, 120.0f}, kOn,
                                        48.0f, clickClip);
    self->saveButton->onClick.AddListener([panel] {
        if (panel) panel->SaveShown();
    });
    self->viewerCloseButton = PanelButton::Add(*viewer, "Close", "CLOSE", {0.5f, 0.0f}, {180.0f, 270.0f},
                                               {320.0f, 120.0f}, kClose, 48.0f, clickClip);
    self->viewerCloseButton->onClick.AddListener([panel] {
        if (panel) panel->CloseViewer();
    });
    viewer->SetActive(false);
    return self;
}
