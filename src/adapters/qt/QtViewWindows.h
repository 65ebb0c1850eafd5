#pragma once

#include "adapters/qt/QtHost.h"
#include "kit/ViewWindows.h"
#include "platform/RunLoop.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace qc {

// The popover as a frameless window that stays on top, hosting its view in a QtHost. It takes the size
// the view asks for, follows it as the view grows or shrinks, and closes when another window (of this
// application or another) becomes active.
class QtPopoverWindow final : public QObject, public PopoverWindow {
public:
    QtPopoverWindow(Component& root, RunLoop& runLoop, Appearance appearance);
    ~QtPopoverWindow() override;

    void show(const ScreenRect& anchor) override;
    void close() override;
    bool isShown() const override;
    void makeKey() override;

    QWidget* window() const { return window_; }
    QtHost& host() { return host_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();

    Component& root_;
    QtHost host_;
    QPointer<QWidget> window_;
    QRect anchor_; // in Qt's coordinates
    bool fitPosted_ = false;
};

// A standard window hosting its view in a QtHost: centred at its initial size, then grown to its
// content size; closing hides it (and its view disappears) until it is brought to the front again.
class QtStandardWindow final : public QObject, public StandardWindow {
public:
    QtStandardWindow(Component& root, RunLoop& runLoop, Appearance appearance, const WindowStyle& style);
    ~QtStandardWindow() override;

    void orderFront() override;
    void close() override;
    bool isVisible() const override;

    QWidget* window() const { return window_; }
    QtHost& host() { return host_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Component& root_;
    QtHost host_;
    QPointer<QWidget> window_;
};

// Makes the windows that host views with Qt widgets.
class QtViewWindows final : public ViewWindows {
public:
    explicit QtViewWindows(RunLoop& runLoop, Appearance appearance = Appearance::light)
        : runLoop_(runLoop), appearance_(appearance) {}

    std::unique_ptr<PopoverWindow> makePopover(Component& root) override;
    std::unique_ptr<StandardWindow> makeWindow(Component& root, const WindowStyle& style) override;

    // Loads what the first window's text needs (the font database, the standard design every window
    // uses, a menu bar's metrics), so that a window shown later appears without that wait. For a moment
    // the main loop would otherwise spend idle. The rounded design is left to the first view that uses
    // it: the settings window opens without it.
    static void prepare();

    // Hears each new window before it is first shown (the shell gives it the main menu and its keys);
    // standard is false for the popover.
    std::function<void(QWidget& window, bool standard)> windowMade;

private:
    RunLoop& runLoop_;
    Appearance appearance_;
};

} // namespace qc
