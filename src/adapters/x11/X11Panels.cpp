#include "adapters/x11/X11Panels.h"

#include <xcb/shape.h>

#include <algorithm>

namespace qc {

class X11Panel final : public Panel {
public:
    enum class Anchor { none, front, above };

    X11Panel(X11Panels& owner, int level, std::unique_ptr<Panel> drawn)
        : owner_(owner), level_(level), drawn_(std::move(drawn)) {}
    ~X11Panel() override { owner_.forget(this); }
    X11Panel(const X11Panel&) = delete;
    X11Panel& operator=(const X11Panel&) = delete;

    void setFrame(const ScreenRect& frame, bool redisplay) override { drawn_->setFrame(frame, redisplay); }
    void setLevel(int level) override {
        // The stacking is kept here, so the drawing panel keeps the level it was made with: a toolkit may
        // make a new window for another level, shown before it could be made override-redirect.
        level_ = level;
        if (shown_ && anchor_ == Anchor::front) owner_.restack();
    }
    void orderFront() override {
        anchor_ = Anchor::front;
        order_ = ++owner_.nextOrder_;
        show();
    }
    void orderAbove(std::uint32_t windowNumber) override {
        anchor_ = Anchor::above;
        target_ = windowNumber;
        show();
    }
    void orderOut() override {
        drawn_->orderOut();
        shown_ = false;
        owner_.setShownWindow(this, XCB_WINDOW_NONE);
    }
    void setContent(const PanelContent& content) override { drawn_->setContent(content); }
    void setAlpha(double alpha, double animationSeconds) override {
        drawn_->setAlpha(alpha, animationSeconds);
    }
    std::uint32_t windowNumber() const override { return drawn_->windowNumber(); }

    int level() const { return level_; }
    Anchor anchor() const { return anchor_; }
    std::uint64_t order() const { return order_; }
    bool shown() const { return shown_; }
    xcb_window_t prepared = XCB_WINDOW_NONE;

private:
    void show() {
        owner_.prepare(*this);
        // The toolkit maps a window it shows in front of everything; it is put in its place before the
        // event loop turns, so before anything is drawn in it there.
        drawn_->orderFront();
        shown_ = true;
        owner_.setShownWindow(this, windowNumber());
        if (anchor_ == Anchor::above) owner_.placeAbove(windowNumber(), target_);
        owner_.restack();
    }

    X11Panels& owner_;
    int level_;
    Anchor anchor_ = Anchor::none;
    std::uint32_t target_ = 0;
    std::uint64_t order_ = 0;
    bool shown_ = false;
    std::unique_ptr<Panel> drawn_;
};

X11Panels::X11Panels(const XcbConnection& connection, Panels& drawing)
    : connection_(connection), drawing_(drawing), list_(connection) {
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection_.get(), &xcb_shape_id);
    hasShape_ = shape && shape->present;
    list_.knowOwnPanels([this](xcb_window_t window) { return isShownPanel(window); });
}

X11Panels::~X11Panels() = default;

std::unique_ptr<Panel> X11Panels::makePanel(const PanelStyle& style, const PanelContent& content) {
    auto panel = std::make_unique<X11Panel>(*this, style.level, drawing_.makePanel(style, content));
    live_.push_back(panel.get());
    return panel;
}

void X11Panels::forget(X11Panel* panel) {
    std::erase(live_, panel);
    setShownWindow(panel, XCB_WINDOW_NONE);
}

void X11Panels::setShownWindow(X11Panel* panel, xcb_window_t window) {
    if (auto was = shownAs_.find(panel); was != shownAs_.end()) {
        shownWindows_.erase(was->second);
        shownAs_.erase(was);
    }
    if (window == XCB_WINDOW_NONE) return;
    shownWindows_.insert(window);
    shownAs_[panel] = window;
}

void X11Panels::prepare(X11Panel& panel) {
    const xcb_window_t window = panel.windowNumber();
    if (window == panel.prepared) return;
    xcb_connection_t* c = connection_.get();
    // Override-redirect; and no save-under: the server would keep and put back what lay under the panel
    // when it goes, over windows drawn since.
    const std::uint32_t values[] = {1, 0};
    xcb_change_window_attributes(c, window, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_SAVE_UNDER, values);
    // No rectangles: an input shape with no area, so every click reaches the window behind.
    if (hasShape_)
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0,
                             0, 0, nullptr);
    xcb_flush(c);
    panel.prepared = window;
}

void X11Panels::placeAbove(xcb_window_t panel, xcb_window_t target) {
    // A window manager stacks its frames, not the clients inside them: the panel goes above the frame.
    const std::optional<xcb_window_t> sibling = connection_.topLevelOf(target);
    if (!sibling || *sibling == panel) return; // the window is gone: the next pass finds out
    const std::uint32_t values[] = {*sibling, XCB_STACK_MODE_ABOVE};
    xcb_configure_window(connection_.get(), panel, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    xcb_flush(connection_.get());
}

void X11Panels::follow(X11Events& events) {
    following_ = true;
    wiring_.push_back(events.windowsChanged.connect([this] { desktopSearched_ = false; }));
    wiring_.push_back(events.stackingChanged.connect([this] { restack(); }));
}

std::optional<xcb_window_t> X11Panels::desktopWindow() const {
    // Told of every window that comes or goes, the last search holds until then: a restack after each
    // change of the stacking asks the server nothing.
    if (following_ && desktopSearched_) return desktop_;
    // The desktop window found last serves while it is shown: finding it reads the whole window list.
    if (desktop_) {
        xcb_connection_t* c = connection_.get();
        auto attributes = xcbReply<xcb_get_window_attributes_reply_t>(
            c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, *desktop_));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            desktopSearched_ = true;
            return desktop_;
        }
        desktop_.reset();
    }
    if (!list_.read(scratch_)) return std::nullopt;
    desktopSearched_ = true;
    // The list runs front to back: the desktop window in front of any other desktop-level window.
    for (const X11Window& w : scratch_) {
        if (w.layer <= X11WindowList::iconLevel) {
            desktop_ = connection_.topLevelOf(w.id);
            return desktop_;
        }
    }
    return std::nullopt;
}

void X11Panels::restack() {
    std::vector<const X11Panel*> lower;
    std::vector<const X11Panel*> upper;
    for (const X11Panel* panel : live_) {
        if (!panel->shown() || panel->anchor() != X11Panel::Anchor::front) continue;
        if (panel->level() < 0) lower.push_back(panel);
        if (panel->level() > 0) upper.push_back(panel);
    }
    const auto byLevel = [](const X11Panel* a, const X11Panel* b) {
        return a->level() != b->level() ? a->level() < b->level() : a->order() < b->order();
    };
    std::sort(lower.begin(), lower.end(), byLevel);
    std::sort(upper.begin(), upper.end(), byLevel);
    xcb_connection_t* c = connection_.get();
    std::optional<xcb_window_t> below = lower.empty() ? std::nullopt : desktopWindow();
    for (const X11Panel* panel : lower) {
        const xcb_window_t window = panel->windowNumber();
        if (below) {
            const std::uint32_t values[] = {*below, XCB_STACK_MODE_ABOVE};
            xcb_configure_window(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        } else {
            const std::uint32_t mode = XCB_STACK_MODE_BELOW;
            xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        }
        below = window;
    }
    for (const X11Panel* panel : upper) {
        const std::uint32_t mode = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, panel->windowNumber(), XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    }
    xcb_flush(c);
}

} // namespace qc
