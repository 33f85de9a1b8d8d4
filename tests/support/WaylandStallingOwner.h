#pragma once

#include <QString>

struct DataControlProtocol;
struct wl_display;
struct wl_proxy;
struct wl_seat;

// Another clipboard program that offers a format and then never delivers it: it takes the
// selection and never reads its connection again, so every request for data stays unanswered
// and the reader's pipe stays open.
class WaylandStallingOwner {
public:
    WaylandStallingOwner() = default;
    ~WaylandStallingOwner();
    WaylandStallingOwner(const WaylandStallingOwner&) = delete;
    WaylandStallingOwner& operator=(const WaylandStallingOwner&) = delete;

    // Takes the selection on the compositor at display, offering mimeType.
    bool takeSelection(const QString& display, const QString& mimeType);

private:
    wl_display* m_display = nullptr;
    const DataControlProtocol* m_protocol = nullptr;
    wl_proxy* m_manager = nullptr;
    wl_seat* m_seat = nullptr;
    wl_proxy* m_device = nullptr;
    wl_proxy* m_source = nullptr;
};
