#pragma once

#include <QDeadlineTimer>

#include <cstdint>

struct DataControlProtocol;
struct wl_display;
struct wl_registry;
struct wl_registry_listener;

// What a compositor advertises that the clipboard client needs: a seat and a data-control
// manager (the ext flavour preferred). Holds the registry for binding; destroying it is safe
// at any time because the registry goes with it.
class DataControlGlobals {
public:
    // Lists the globals with a roundtrip that gives up at the deadline.
    DataControlGlobals(wl_display* display, QDeadlineTimer deadline);
    ~DataControlGlobals();
    DataControlGlobals(const DataControlGlobals&) = delete;
    DataControlGlobals& operator=(const DataControlGlobals&) = delete;

    // The compositor answered in time and offers a seat and a manager.
    bool usable() const;
    const DataControlProtocol* protocol() const { return m_protocol; }

    // Null unless usable().
    void* bindManager() const;
    void* bindSeat() const;

private:
    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    static const wl_registry_listener s_registryListener;

    wl_registry* m_registry = nullptr;
    bool m_answered = false;
    uint32_t m_seatName = 0;
    uint32_t m_managerName = 0;
    uint32_t m_managerVersion = 0;
    const DataControlProtocol* m_protocol = nullptr;
};
