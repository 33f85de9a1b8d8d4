/*
 * Maps the ext and wlr data-control protocols onto one table of functions that take plain wl_proxy
 * pointers. forGlobal() picks the table from an advertised interface name, and callers then make
 * each request through its entries. Events come back through the addListener() overloads, which
 * hand the listener structs to libwayland as bare arrays of function pointers.
 */
#include "DataControlProtocol.h"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <cstring>
#include <initializer_list>

namespace {

// The generated protocol types are opaque names for a wl_proxy, so these casts change only the
// pointer's type, not the object.
template <typename T> T* as(wl_proxy* proxy) {
    return reinterpret_cast<T*>(proxy);
}
template <typename T> wl_proxy* proxy(T* object) {
    return reinterpret_cast<wl_proxy*>(object);
}

// Both flavours list their events in the same order with the same arguments, so one listener
// layout serves both; libwayland calls listeners by index.
template <typename Listener> void add(wl_proxy* object, const Listener* listener, void* data) {
    // libwayland keeps the pointer and does not copy the table, so the listener must outlive the
    // proxy. The const_cast only satisfies the C signature.
    wl_proxy_add_listener(object, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(listener)), data);
}

} // namespace

// The initialisers are positional and must follow the field order of the struct. The four destroy
// entries share one signature, so swapping two of them would compile and send the wrong request.
const DataControlProtocol DataControlProtocol::ext = {
    &ext_data_control_manager_v1_interface,
    1,
    [](wl_proxy* m) {
        return proxy(ext_data_control_manager_v1_create_data_source(as<ext_data_control_manager_v1>(m)));
    },
    [](wl_proxy* m, wl_seat* seat) {
        return proxy(ext_data_control_manager_v1_get_data_device(as<ext_data_control_manager_v1>(m), seat));
    },
    [](wl_proxy* m) { ext_data_control_manager_v1_destroy(as<ext_data_control_manager_v1>(m)); },
    [](wl_proxy* d, wl_proxy* s) {
        // A null source passes through the cast as null, which the protocol takes as clearing the
        // selection.
        ext_data_control_device_v1_set_selection(as<ext_data_control_device_v1>(d),
                                                 as<ext_data_control_source_v1>(s));
    },
    [](wl_proxy* d) { ext_data_control_device_v1_destroy(as<ext_data_control_device_v1>(d)); },
    [](wl_proxy* s, const char* mime) {
        ext_data_control_source_v1_offer(as<ext_data_control_source_v1>(s), mime);
    },
    [](wl_proxy* s) { ext_data_control_source_v1_destroy(as<ext_data_control_source_v1>(s)); },
    [](wl_proxy* o, const char* mime, int32_t fd) {
        // libwayland sends a duplicate of fd, so the caller still has to close its own; until it
        // does, a pipe's reader sees no end of file.
        ext_data_control_offer_v1_receive(as<ext_data_control_offer_v1>(o), mime, fd);
    },
    [](wl_proxy* o) { ext_data_control_offer_v1_destroy(as<ext_data_control_offer_v1>(o)); },
};

// Same field order as ext. Version 2 is the one that gave the wlr device its primary_selection
// event, the fourth slot of DeviceListener.
const DataControlProtocol DataControlProtocol::wlr = {
    &zwlr_data_control_manager_v1_interface,
    2,
    [](wl_proxy* m) {
        return proxy(zwlr_data_control_manager_v1_create_data_source(as<zwlr_data_control_manager_v1>(m)));
    },
    [](wl_proxy* m, wl_seat* seat) {
        return proxy(zwlr_data_control_manager_v1_get_data_device(as<zwlr_data_control_manager_v1>(m), seat));
    },
    [](wl_proxy* m) { zwlr_data_control_manager_v1_destroy(as<zwlr_data_control_manager_v1>(m)); },
    [](wl_proxy* d, wl_proxy* s) {
        zwlr_data_control_device_v1_set_selection(as<zwlr_data_control_device_v1>(d),
                                                  as<zwlr_data_control_source_v1>(s));
    },
    [](wl_proxy* d) { zwlr_data_control_device_v1_destroy(as<zwlr_data_control_device_v1>(d)); },
    [](wl_proxy* s, const char* mime) {
        zwlr_data_control_source_v1_offer(as<zwlr_data_control_source_v1>(s), mime);
    },
    [](wl_proxy* s) { zwlr_data_control_source_v1_destroy(as<zwlr_data_control_source_v1>(s)); },
    [](wl_proxy* o, const char* mime, int32_t fd) {
        zwlr_data_control_offer_v1_receive(as<zwlr_data_control_offer_v1>(o), mime, fd);
    },
    [](wl_proxy* o) { zwlr_data_control_offer_v1_destroy(as<zwlr_data_control_offer_v1>(o)); },
};

// The whole name must match, so other globals, such as outputs, give nullptr.
const DataControlProtocol* DataControlProtocol::forGlobal(const char* interfaceName) {
    for (const DataControlProtocol* protocol : {&ext, &wlr}) {
        if (std::strcmp(interfaceName, protocol->managerName()) == 0)
            return protocol;
    }
    return nullptr;
}

const char* DataControlProtocol::managerName() const {
    return managerInterface->name;
}

// The slots stand for event numbers: dataOffer 0, selection 1, finished 2, primarySelection 3.
// Reordering the struct's members would route events to the wrong handler.
void DataControlProtocol::addListener(wl_proxy* device, const DeviceListener* listener, void* data) {
    add(device, listener, data);
}

void DataControlProtocol::addListener(wl_proxy* source, const SourceListener* listener, void* data) {
    add(source, listener, data);
}

// Attach this within the dataOffer callback: the events naming the MIME types follow directly, and
// libwayland drops events for a proxy that has no listener.
void DataControlProtocol::addListener(wl_proxy* offer, const OfferListener* listener, void* data) {
    add(offer, listener, data);
}
