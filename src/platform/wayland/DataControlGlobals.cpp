/*
 * Collects the compositor's globals in one roundtrip during construction and remembers the names
 * of a seat and a data-control manager. The registry callbacks fill the fields that usable()
 * judges, and both bind methods go through usable() first. The callbacks stay attached, so later
 * dispatching can still change the answer.
 */
#include "DataControlGlobals.h"

#include "DataControlProtocol.h"
#include "WaylandRoundtrip.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

const wl_registry_listener DataControlGlobals::s_registryListener = {&onGlobal, &onGlobalRemove};

DataControlGlobals::DataControlGlobals(wl_display* display, QDeadlineTimer deadline)
    : m_registry(wl_display_get_registry(display)) {
    // Attached before the roundtrip, whose dispatching delivers the globals; this comes back as
    // the data argument of the static callbacks.
    wl_registry_add_listener(m_registry, &s_registryListener, this);
    m_answered = WaylandRoundtrip::run(display, deadline);
}

DataControlGlobals::~DataControlGlobals() {
    if (m_registry)
        wl_registry_destroy(m_registry);
}

bool DataControlGlobals::usable() const {
    return m_answered && m_protocol && m_seatName != 0;
}

void* DataControlGlobals::bindManager() const {
    if (!usable())
        return nullptr;
    // Binding above the advertised version is a protocol error: advertised 1 with 2 in the table
    // binds 1.
    const uint32_t version = std::min(m_managerVersion, m_protocol->highestVersion);
    return wl_registry_bind(m_registry, m_managerName, m_protocol->managerInterface, version);
}

void* DataControlGlobals::bindSeat() const {
    if (!usable())
        return nullptr;
    // Only the seat's identity is needed, so version 1 is enough.
    return wl_registry_bind(m_registry, m_seatName, &wl_seat_interface, 1);
}

void DataControlGlobals::onGlobal(void* data, wl_registry* /*registry*/, uint32_t name, const char* interface,
                                  uint32_t version) {
    auto* self = static_cast<DataControlGlobals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        // With several seats the first is the one the user works in.
        if (self->m_seatName == 0)
            self->m_seatName = name;
        return;
    }
    const DataControlProtocol* protocol = DataControlProtocol::forGlobal(interface);
    // A wlr manager seen first gives way to an ext one, but nothing replaces ext once it is held.
    if (!protocol || self->m_protocol == &DataControlProtocol::ext)
        return;
    self->m_protocol = protocol;
    self->m_managerName = name;
    self->m_managerVersion = version;
}

void DataControlGlobals::onGlobalRemove(void* data, wl_registry* /*registry*/, uint32_t name) {
    auto* self = static_cast<DataControlGlobals*>(data);
    if (name == self->m_seatName)
        self->m_seatName = 0;
    // Clearing the protocol is enough to make usable() false and stop further binding.
    if (name == self->m_managerName)
        self->m_protocol = nullptr;
}
