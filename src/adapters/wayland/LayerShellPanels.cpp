#include "adapters/wayland/LayerShellPanels.h"

#include "adapters/qt/QtWindowServer.h"

// The layer shell's C header names an argument `namespace`, a keyword of C++.
#define namespace name_space
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "xdg-output-unstable-v1-client-protocol.h"
#include <wayland-client.h>

#include <QAbstractEventDispatcher>
#include <QImage>
#include <QPainter>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace qc {

namespace {

// Anything the compositor holds of ours names the program, so that its tools can tell what lies there.
constexpr const char* kNamespace = "quietcurtain";

// One screen as the compositor tells it: where it lies among the others in logical coordinates (the
// ones Qt gives its screens on Wayland), and how many pixels make a logical one.
struct Output {
    std::uint32_t name = 0; // the registry's
    wl_output* output = nullptr;
    zxdg_output_v1* logical = nullptr;
    QPoint position;
    QSize modeSize;
    QRect logicalRect;
    bool hasLogicalRect = false;
    int scale = 1;

    QRect rect() const {
        if (hasLogicalRect) return logicalRect;
        return QRect(position, modeSize / std::max(scale, 1));
    }
};

// A piece of shared memory the compositor reads a surface's pixels from. The compositor holds it from
// the commit that shows it until it releases it: it is not drawn into again before then.
struct Buffer {
    wl_buffer* buffer = nullptr;
    void* data = MAP_FAILED;
    std::size_t bytes = 0;
    QSize size;
    bool busy = false;

    ~Buffer() {
        if (data != MAP_FAILED) ::munmap(data, bytes);
    }
};

} // namespace

class LayerPanel;

struct LayerShellPanels::Connection {
    explicit Connection(wl_display* d) : display(d) {}
    ~Connection();

    void readEvents();
    void flush();
    // The compositor went: every object of it is forgotten without a word to it.
    void lose();
    void outputsChanged();
    void removeOutput(std::uint32_t name);
    void watchOutput(Output& output);

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    std::uint32_t compositorVersion = 0;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zxdg_output_manager_v1* outputManager = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    std::vector<LayerPanel*> panels;
    std::unique_ptr<QSocketNotifier> notifier;
    QMetaObject::Connection beforeWaiting;
    bool lost = false;
};

// One panel: a PanelWidget that is never shown itself but paints into the layer surface's memory.
class LayerPanel final : public Panel {
public:
    LayerPanel(LayerShellPanels::Connection& connection, const PanelContent& content, QtPanels& drawing,
               std::uint32_t number)
        : connection_(connection), widget_(content, drawing.pictures(), drawing.appearance()),
          number_(number) {
        connection_.panels.push_back(this);
    }
    ~LayerPanel() override {
        unmap();
        std::erase(connection_.panels, this);
        connection_.flush();
    }
    LayerPanel(const LayerPanel&) = delete;
    LayerPanel& operator=(const LayerPanel&) = delete;

    void setFrame(const ScreenRect& frame, bool /*redisplay*/) override {
        frame_ = QtWindowServer::toQtRect(frame, QtWindowServer::mainGeometry());
        // Another output: the surface moves there.
        if (surface_ && outputFor() != on_) {
            unmap();
            map();
        }
        connection_.flush();
    }
    // Every level below 0 is the same layer.
    void setLevel(int /*level*/) override {}
    void orderFront() override {
        wanted_ = true;
        if (!surface_) map();
        connection_.flush();
    }
    void orderAbove(std::uint32_t /*windowNumber*/) override { orderFront(); }
    void orderOut() override {
        wanted_ = false;
        unmap();
        connection_.flush();
    }
    void setContent(const PanelContent& content) override {
        widget_.setContent(content);
        redraw();
    }
    void setAlpha(double alpha, double /*animationSeconds*/) override {
        alpha_ = std::clamp(alpha, 0.0, 1.0);
        redraw();
    }
    std::uint32_t windowNumber() const override { return number_; }

    // An output came, went or moved: a panel that should show and has no surface gets one where an
    // output lies under its frame now.
    void outputsChanged() {
        if (wanted_ && !surface_) map();
    }
    void outputGone(const Output* output) {
        if (on_ == output) unmap();
    }
    // The compositor went: its objects are only forgotten, as nothing can be asked of it any more.
    void forgetAll() {
        if (layer_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layer_));
        if (surface_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(surface_));
        layer_ = nullptr;
        surface_ = nullptr;
        on_ = nullptr;
        for (auto& buffer : buffers_)
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(buffer->buffer));
        buffers_.clear();
    }

private:
    // The output that holds most of the frame; none where no output lies under it.
    Output* outputFor() const {
        Output* best = nullptr;
        long long most = 0;
        for (const auto& output : connection_.outputs) {
            const QRect shared = output->rect().intersected(frame_);
            const long long area = static_cast<long long>(shared.width()) * shared.height();
            if (area > most) {
                most = area;
                best = output.get();
            }
        }
        return best;
    }

    // A surface of its own on the output under its frame, stretched over it by the compositor, taking
    // neither the pointer nor the keyboard; drawn once the compositor gives its size.
    void map() {
        if (connection_.lost || surface_) return;
        on_ = outputFor();
        if (!on_) return;
        surface_ = wl_compositor_create_surface(connection_.compositor);
        wl_region* nothing = wl_compositor_create_region(connection_.compositor);
        wl_surface_set_input_region(surface_, nothing);
        wl_region_destroy(nothing);
        layer_ = zwlr_layer_shell_v1_get_layer_surface(connection_.layerShell, surface_, on_->output,
                                                       ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM, kNamespace);
        static const zwlr_layer_surface_v1_listener listener{
            .configure =
                [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                   std::uint32_t height) {
                    zwlr_layer_surface_v1_ack_configure(layer, serial);
                    static_cast<LayerPanel*>(data)->configured(
                        QSize(static_cast<int>(width), static_cast<int>(height)));
                },
            .closed = [](void* data,
                         zwlr_layer_surface_v1* /*layer*/) { static_cast<LayerPanel*>(data)->unmap(); },
        };
        zwlr_layer_surface_v1_add_listener(layer_, &listener, this);
        zwlr_layer_surface_v1_set_anchor(
            layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                        ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(layer_, 0, 0);
        // Under the bars and docks too, as the desktop picture is.
        zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, 0);
        // The first commit carries no picture: the compositor answers with the size.
        wl_surface_commit(surface_);
        size_ = QSize();
    }

    void unmap() {
        if (connection_.lost) return;
        if (layer_) zwlr_layer_surface_v1_destroy(layer_);
        if (surface_) wl_surface_destroy(surface_);
        layer_ = nullptr;
        surface_ = nullptr;
        on_ = nullptr;
        size_ = QSize();
        // What the compositor still holds it has copied or keeps mapped itself.
        for (auto& buffer : buffers_)
            wl_buffer_destroy(buffer->buffer);
        buffers_.clear();
    }

    void configured(QSize size) {
        // A size of 0 leaves it to us: the output's.
        if (size.width() <= 0 || size.height() <= 0) size = on_ ? on_->rect().size() : QSize();
        if (size.isEmpty()) return;
        size_ = size;
        redraw();
    }

    void redraw() {
        if (!surface_ || size_.isEmpty() || connection_.lost) return;
        const int scale = on_ ? std::max(on_->scale, 1) : 1;
        Buffer* buffer = freeBuffer(size_ * scale);
        if (!buffer) return;
        QImage image(static_cast<uchar*>(buffer->data), buffer->size.width(), buffer->size.height(),
                     buffer->size.width() * 4, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        widget_.resize(size_);
        {
            QPainter painter(&image);
            if (alpha_ >= 1) {
                widget_.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            } else {
                QImage whole(image.size(), QImage::Format_ARGB32_Premultiplied);
                whole.setDevicePixelRatio(scale);
                whole.fill(Qt::transparent);
                widget_.render(&whole, QPoint(), QRegion(), QWidget::DrawChildren);
                painter.setOpacity(alpha_);
                painter.drawImage(QPoint(), whole);
            }
        }
        buffer->busy = true;
        // Buffer scales came with the compositor's third version.
        if (scale > 1 && connection_.compositorVersion >= 3) wl_surface_set_buffer_scale(surface_, scale);
        wl_surface_attach(surface_, buffer->buffer, 0, 0);
        wl_surface_damage(surface_, 0, 0, size_.width(), size_.height());
        wl_surface_commit(surface_);
        connection_.flush();
    }

    // A buffer of that size in pixels the compositor does not hold; buffers of other sizes it let go
    // are dropped.
    Buffer* freeBuffer(QSize pixels) {
        std::erase_if(buffers_, [&](const std::unique_ptr<Buffer>& b) {
            const bool stale = !b->busy && b->size != pixels;
            if (stale) wl_buffer_destroy(b->buffer);
            return stale;
        });
        for (auto& buffer : buffers_) {
            if (!buffer->busy) return buffer.get();
        }
        auto buffer = std::make_unique<Buffer>();
        buffer->size = pixels;
        buffer->bytes =
            static_cast<std::size_t>(pixels.width()) * 4 * static_cast<std::size_t>(pixels.height());
        const int fd = ::memfd_create("quietcurtain-panel", MFD_CLOEXEC);
        if (fd < 0) return nullptr;
        if (::ftruncate(fd, static_cast<off_t>(buffer->bytes)) != 0) {
            ::close(fd);
            return nullptr;
        }
        buffer->data = ::mmap(nullptr, buffer->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (buffer->data == MAP_FAILED) {
            ::close(fd);
            return nullptr;
        }
        wl_shm_pool* pool = wl_shm_create_pool(connection_.shm, fd, static_cast<std::int32_t>(buffer->bytes));
        buffer->buffer = wl_shm_pool_create_buffer(pool, 0, pixels.width(), pixels.height(),
                                                   pixels.width() * 4, WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
        ::close(fd);
        static const wl_buffer_listener released{
            .release = [](void* data, wl_buffer* /*buffer*/) { static_cast<Buffer*>(data)->busy = false; },
        };
        wl_buffer_add_listener(buffer->buffer, &released, buffer.get());
        buffers_.push_back(std::move(buffer));
        return buffers_.back().get();
    }

    LayerShellPanels::Connection& connection_;
    PanelWidget widget_;
    std::uint32_t number_;
    QRect frame_;
    bool wanted_ = false;
    double alpha_ = 1;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    const Output* on_ = nullptr;
    QSize size_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
};

LayerShellPanels::Connection::~Connection() {
    notifier.reset();
    QObject::disconnect(beforeWaiting);
    for (LayerPanel* panel : panels)
        panel->forgetAll();
    const auto drop = [this](auto* proxy, auto destroy) {
        if (!proxy) return;
        if (lost) {
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
        } else {
            destroy(proxy);
        }
    };
    for (const auto& output : outputs) {
        drop(output->logical, zxdg_output_v1_destroy);
        drop(output->output, wl_output_destroy);
    }
    drop(outputManager, zxdg_output_manager_v1_destroy);
    drop(layerShell, zwlr_layer_shell_v1_destroy);
    drop(shm, wl_shm_destroy);
    drop(compositor, wl_compositor_destroy);
    drop(registry, wl_registry_destroy);
    // Closing the connection takes every surface of ours off the screen.
    wl_display_disconnect(display);
}

void LayerShellPanels::Connection::readEvents() {
    if (lost) return;
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) return lose();
    }
    // The socket is readable: this does not wait.
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) return lose();
    flush();
}

void LayerShellPanels::Connection::flush() {
    if (lost) return;
    // A full socket (EAGAIN) is written when the main loop next waits.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) lose();
}

void LayerShellPanels::Connection::lose() {
    if (lost) return;
    lost = true;
    if (notifier) notifier->setEnabled(false);
    for (LayerPanel* panel : panels)
        panel->forgetAll();
}

void LayerShellPanels::Connection::watchOutput(Output& output) {
    static const wl_output_listener events{
        .geometry = [](void* data, wl_output* /*o*/, std::int32_t x, std::int32_t y, std::int32_t /*mmWidth*/,
                       std::int32_t /*mmHeight*/, std::int32_t /*subpixel*/, const char* /*make*/,
                       const char* /*model*/,
                       std::int32_t /*transform*/) { static_cast<Output*>(data)->position = QPoint(x, y); },
        .mode =
            [](void* data, wl_output* /*o*/, std::uint32_t flags, std::int32_t width, std::int32_t height,
               std::int32_t /*refresh*/) {
                if (flags & WL_OUTPUT_MODE_CURRENT)
                    static_cast<Output*>(data)->modeSize = QSize(width, height);
            },
        .done = [](void* /*data*/, wl_output* /*o*/) {},
        .scale = [](void* data, wl_output* /*o*/,
                    std::int32_t factor) { static_cast<Output*>(data)->scale = factor; },
        .name = nullptr,
        .description = nullptr,
    };
    wl_output_add_listener(output.output, &events, &output);
    if (!outputManager) return;
    output.logical = zxdg_output_manager_v1_get_xdg_output(outputManager, output.output);
    static const zxdg_output_v1_listener logicalEvents{
        .logical_position =
            [](void* data, zxdg_output_v1* /*o*/, std::int32_t x, std::int32_t y) {
                auto* out = static_cast<Output*>(data);
                out->logicalRect.moveTopLeft(QPoint(x, y));
                out->hasLogicalRect = true;
            },
        .logical_size =
            [](void* data, zxdg_output_v1* /*o*/, std::int32_t width, std::int32_t height) {
                static_cast<Output*>(data)->logicalRect.setSize(QSize(width, height));
            },
        .done = [](void* /*data*/, zxdg_output_v1* /*o*/) {},
        .name = [](void* /*data*/, zxdg_output_v1* /*o*/, const char* /*name*/) {},
        .description = [](void* /*data*/, zxdg_output_v1* /*o*/, const char* /*description*/) {},
    };
    zxdg_output_v1_add_listener(output.logical, &logicalEvents, &output);
}

void LayerShellPanels::Connection::outputsChanged() {
    for (LayerPanel* panel : panels)
        panel->outputsChanged();
}

void LayerShellPanels::Connection::removeOutput(std::uint32_t name) {
    const auto it = std::find_if(outputs.begin(), outputs.end(),
                                 [name](const std::unique_ptr<Output>& o) { return o->name == name; });
    if (it == outputs.end()) return;
    for (LayerPanel* panel : panels)
        panel->outputGone(it->get());
    if ((*it)->logical) zxdg_output_v1_destroy((*it)->logical);
    wl_output_destroy((*it)->output);
    outputs.erase(it);
}

namespace {

const wl_registry_listener& registryListener() {
    using Connection = LayerShellPanels::Connection;
    static const wl_registry_listener listener{
        .global =
            [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
                auto& c = *static_cast<Connection*>(data);
                const auto bind = [&](const wl_interface* kind, std::uint32_t most) {
                    return wl_registry_bind(registry, name, kind, std::min(version, most));
                };
                const std::string_view what(interface);
                if (what == wl_compositor_interface.name && !c.compositor) {
                    c.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 3));
                    c.compositorVersion = std::min(version, 3u);
                } else if (what == wl_shm_interface.name && !c.shm) {
                    c.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
                } else if (what == zwlr_layer_shell_v1_interface.name && !c.layerShell) {
                    c.layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 1));
                } else if (what == zxdg_output_manager_v1_interface.name && !c.outputManager) {
                    c.outputManager =
                        static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 2));
                    for (const auto& output : c.outputs) {
                        if (!output->logical) c.watchOutput(*output);
                    }
                } else if (what == wl_output_interface.name) {
                    auto output = std::make_unique<Output>();
                    output->name = name;
                    output->output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
                    c.outputs.push_back(std::move(output));
                    c.watchOutput(*c.outputs.back());
                    // Its position and size arrive on the next turns: the panels look again then.
                    wl_callback* answered = wl_display_sync(c.display);
                    static const wl_callback_listener synced{
                        .done =
                            [](void* d, wl_callback* callback, std::uint32_t /*serial*/) {
                                wl_callback_destroy(callback);
                                static_cast<Connection*>(d)->outputsChanged();
                            },
                    };
                    wl_callback_add_listener(answered, &synced, &c);
                }
            },
        .global_remove = [](void* data, wl_registry* /*registry*/,
                            std::uint32_t name) { static_cast<Connection*>(data)->removeOutput(name); },
    };
    return listener;
}

} // namespace

std::unique_ptr<LayerShellPanels> LayerShellPanels::open(QtPanels& others) {
    // A socket handed to the process serves one connection, the toolkit's.
    if (std::getenv("WAYLAND_SOCKET")) return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return nullptr;
    auto connection = std::make_unique<Connection>(display);
    connection->registry = wl_display_get_registry(display);
    wl_registry_add_listener(connection->registry, &registryListener(), connection.get());
    // The globals, then what the outputs say of themselves.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        connection->lost = true;
        return nullptr;
    }
    if (!connection->compositor || !connection->shm || !connection->layerShell) return nullptr;
    Connection& c = *connection;
    c.notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(display), QSocketNotifier::Read);
    QObject::connect(c.notifier.get(), &QSocketNotifier::activated, [&c] { c.readEvents(); });
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        c.beforeWaiting =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&c] { c.flush(); });
    return std::unique_ptr<LayerShellPanels>(new LayerShellPanels(std::move(connection), others));
}

LayerShellPanels::LayerShellPanels(std::unique_ptr<Connection> connection, QtPanels& others)
    : connection_(std::move(connection)), others_(others) {}

LayerShellPanels::~LayerShellPanels() = default;

bool LayerShellPanels::connected() const {
    return !connection_->lost;
}

std::unique_ptr<Panel> LayerShellPanels::makePanel(const PanelStyle& style, const PanelContent& content) {
    if (style.level >= 0) return others_.makePanel(style, content);
    return std::make_unique<LayerPanel>(*connection_, content, others_, ++nextNumber_);
}

} // namespace qc
