#pragma once

#include "platform/Shell.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSystemTrayIcon>
#include <optional>
#include <string>

namespace qc {

// The status item as a tray icon. Its button always exists, and shows wherever the desktop has a system
// tray (QSystemTrayIcon::isSystemTrayAvailable()): while there is none the item is not visible and cannot
// be reached, and the icon, its picture and its click are there as soon as a tray appears. A tray icon
// has no text of its own, so the countdown title is drawn into the picture beside the shield.
class QtStatusItem final : public StatusItem {
public:
    QtStatusItem();
    ~QtStatusItem() override;
    QtStatusItem(const QtStatusItem&) = delete;
    QtStatusItem& operator=(const QtStatusItem&) = delete;

    bool isVisible() const override;
    bool hasButton() const override { return true; }
    // The tray's geometry where the desktop tells it; a tray that does not (a status notifier host)
    // gives the place of the last click on the icon, else the top right corner of the primary screen,
    // where panels keep their trays.
    std::optional<ScreenRect> buttonWindowFrame() const override;

    std::optional<StatusIcon> image() const override { return icon_; }
    void setImage(const StatusIcon& icon) override;
    std::string title() const override { return title_; }
    void setTitle(const std::string& title) override;
    void setToolTip(const std::string& text) override;
    // A tray icon offers assistive technology its tool tip, which the badge keeps equal to the label.
    void setAccessibilityLabel(const std::string& text) override { label_ = text; }

    // The picture for an icon state and title: the shield 18 points high (filled with a cut-out letter
    // when active, outlined with the letter inside when not), then the title, at the given pixel ratio;
    // all of it in ink ringed with a line of the opposite lightness, so that it shows on a dark panel
    // and a light one alike.
    static QImage picture(bool active, const std::string& title, const QColor& ink, qreal pixelRatio = 2);

    // The icon the tray shows now.
    QIcon trayIcon() const { return tray_.icon(); }

private:
    // Gives the tray the picture again, unless what it shows (state, title, ink) is what it already
    // shows; the picture itself is drawn when the tray first shows it.
    void redraw();

    QSystemTrayIcon tray_;
    QObject context_;
    std::optional<StatusIcon> icon_;
    std::string title_;
    std::string label_;
    std::optional<QPoint> lastClick_;
    struct Drawn {
        bool active = false;
        std::string title;
        QRgb ink = 0;
        bool operator==(const Drawn&) const = default;
    };
    std::optional<Drawn> drawn_;
};

} // namespace qc
