#include "WaylandStallingOwner.h"

#include "DataControlGlobals.h"
#include "DataControlProtocol.h"
#include "WaylandRoundtrip.h"

#include <QFile>

#include <wayland-client.h>

using namespace std::chrono_literals;

WaylandStallingOwner::~WaylandStallingOwner() {
    if (!m_display)
        return;
    if (m_source)
        m_protocol->destroySource(m_source);
    if (m_device)
        m_protocol->destroyDevice(m_device);
    if (m_manager)
        m_protocol->destroyManager(m_manager);
    if (m_seat)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_seat));
    // Closing the connection also closes the descriptors still waiting in it.
    wl_display_disconnect(m_display);
}

bool WaylandStallingOwner::takeSelection(const QString& display, const QString& mimeType) {
    m_display = wl_display_connect(QFile::encodeName(display).constData());
    if (!m_display)
        return false;
    {
        const DataControlGlobals globals(m_display, QDeadlineTimer(5s));
        if (!globals.usable())
            return false;
        m_protocol = globals.protocol();
        m_manager = static_cast<wl_proxy*>(globals.bindManager());
        m_seat = static_cast<wl_seat*>(globals.bindSeat());
    }
    m_device = m_protocol->getDataDevice(m_manager, m_seat);
    m_source = m_protocol->createDataSource(m_manager);
    m_protocol->offer(m_source, mimeType.toUtf8().constData());
    m_protocol->setSelection(m_device, m_source);
    return WaylandRoundtrip::run(m_display, QDeadlineTimer(5s));
}
