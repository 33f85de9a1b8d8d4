#pragma once

#include <cstdint>

struct wl_interface;
struct wl_proxy;
struct wl_seat;

// One flavour of the clipboard-manager ("data-control") protocol. The ext and the older wlr
// flavour differ only in their interface names, so the client works through this table and
// never needs to know which one the compositor offered.
struct DataControlProtocol {
    struct DeviceListener {
        void (*dataOffer)(void* data, wl_proxy* device, wl_proxy* offer);
        void (*selection)(void* data, wl_proxy* device, wl_proxy* offer);
        void (*finished)(void* data, wl_proxy* device);
        void (*primarySelection)(void* data, wl_proxy* device, wl_proxy* offer);
    };
    struct SourceListener {
        void (*send)(void* data, wl_proxy* source, const char* mimeType, int32_t fd);
        void (*cancelled)(void* data, wl_proxy* source);
    };
    struct OfferListener {
        void (*offer)(void* data, wl_proxy* offer, const char* mimeType);
    };

    const wl_interface* managerInterface;
    uint32_t highestVersion;

    wl_proxy* (*createDataSource)(wl_proxy* manager);
    wl_proxy* (*getDataDevice)(wl_proxy* manager, wl_seat* seat);
    void (*destroyManager)(wl_proxy* manager);
    void (*setSelection)(wl_proxy* device, wl_proxy* source);
    void (*destroyDevice)(wl_proxy* device);
    void (*offer)(wl_proxy* source, const char* mimeType);
    void (*destroySource)(wl_proxy* source);
    void (*receive)(wl_proxy* offer, const char* mimeType, int32_t fd);
    void (*destroyOffer)(wl_proxy* offer);

    static const DataControlProtocol ext;
    static const DataControlProtocol wlr;

    // The flavour whose manager global has this interface name, or nullptr.
    static const DataControlProtocol* forGlobal(const char* interfaceName);
    const char* managerName() const;

    static void addListener(wl_proxy* device, const DeviceListener* listener, void* data);
    static void addListener(wl_proxy* source, const SourceListener* listener, void* data);
    static void addListener(wl_proxy* offer, const OfferListener* listener, void* data);
};
