#pragma once

#include "platform/Processes.h"
#include "platform/Workspace.h"

#include <map>
#include <memory>

namespace qc {

// The workspace of the running program through Qt: addresses open with the desktop's own opener,
// xdg-open, handed off (what it opens is the user's and outlives this program), its output dropped;
// when it gives up (no browser, no file
// manager, nothing for the scheme) that is announced through openFailed and written to standard error
// in one line. Other applications, the front application and desktop pictures are not visible through
// Qt; until an X11 adapter lists them this reports no running application, no front one and no
// picture, and setting a picture is refused. Applications are not known by bundle identifier on this
// desktop, so none is found and none is opened that way, except those this desktop serves with a
// folder (the Shortcuts application is the folder of the user's own actions): that folder is made when
// asked for and opens in the file manager.
class QtWorkspace final : public Workspace {
public:
    using FolderApplications = std::map<std::string, std::string>; // bundle identifier -> folder
    // How long after the request the opener's failure is still news: an opener that runs the browser
    // itself ends with it, much later and for reasons of its own.
    static constexpr double kAnswerSeconds = 20;

    explicit QtWorkspace(Processes& processes, FolderApplications folders = {})
        : processes_(processes), folders_(std::move(folders)) {}

    std::vector<RunningApplication> runningApplications() const override { return {}; }
    std::optional<RunningApplication> frontmostApplication() const override { return std::nullopt; }
    std::int32_t currentProcessId() const override;
    std::optional<std::string> desktopPicture(std::uint32_t) const override { return std::nullopt; }
    bool setDesktopPicture(std::uint32_t, const std::string&) override { return false; }
    bool fileExists(const std::string& path) const override;
    bool openURL(const std::string& url) override;
    std::optional<std::string> applicationLocation(const std::string& bundleId) const override;
    bool openApplication(const std::string& location) override;

private:
    // Hands address to the opener; what is announced if it fails.
    bool open(const std::string& address, const std::string& what);
    void failed(const std::string& what, const std::string& why);

    Processes& processes_;
    FolderApplications folders_;
    std::shared_ptr<QtWorkspace*> self_ = std::make_shared<QtWorkspace*>(this);
};

} // namespace qc
