#include "MorvaneFanControl/core/services/HotKey.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QMetaObject>
#include <QObject>
#include <cstdlib>
#include <vector>

#include "MorvaneFanControl/core/services/KeyRepeat.h"
#include "MorvaneFanControl/core/support/StreamNotifier.h"

namespace morvane {

namespace {

constexpr xcb_keysym_t keysymF = 0x0066;  // "f"; the grab is by key, whatever the case
// control + option + command: Control, Mod1 (Alt) and Mod4 (Super).
constexpr std::uint16_t modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// Caps Lock and Num Lock (Mod2) must not stop the combination.
constexpr std::uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

}  // namespace

struct HotKey::Grab {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    std::vector<xcb_keycode_t> keycodes;
    std::unique_ptr<QObject> presses;
    std::unique_ptr<StreamNotifier> notifier;
    KeyRepeat repeat;

    ~Grab() {
        notifier.reset();
        if (!connection) return;
        for (const auto keycode : keycodes) {
            for (const auto variant : lockVariants) {
                xcb_ungrab_key(connection, keycode, root, static_cast<std::uint16_t>(modifiers | variant));
            }
        }
        xcb_flush(connection);
        xcb_disconnect(connection);
    }
};

HotKey::HotKey(Action action, std::optional<std::string> display) : action_(std::move(action)) {
    auto grab = std::make_unique<Grab>();
    const char* name = display ? display->c_str() : std::getenv("DISPLAY");
    if (!name || !*name) {
        unavailable_ = "The global hot key is unavailable: no X server";
        return;
    }
    grab->connection = xcb_connect(name, nullptr);
    if (xcb_connection_has_error(grab->connection)) {
        xcb_disconnect(grab->connection);
        grab->connection = nullptr;
        unavailable_ = "The global hot key is unavailable: cannot reach the X server " + std::string(name);
        return;
    }
    grab->root = xcb_setup_roots_iterator(xcb_get_setup(grab->connection)).data->root;

    if (auto* symbols = xcb_key_symbols_alloc(grab->connection)) {
        if (auto* codes = xcb_key_symbols_get_keycode(symbols, keysymF)) {
            for (auto* code = codes; *code != XCB_NO_SYMBOL; ++code) grab->keycodes.push_back(*code);
            std::free(codes);
        }
        xcb_key_symbols_free(symbols);
    }
    bool refused = grab->keycodes.empty();
    for (const auto keycode : grab->keycodes) {
        for (const auto variant : lockVariants) {
            const auto cookie =
                xcb_grab_key_checked(grab->connection, 1, grab->root, static_cast<std::uint16_t>(modifiers | variant),
                                     keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (auto* error = xcb_request_check(grab->connection, cookie)) {
                refused = true;
                std::free(error);
            }
        }
    }
    if (refused) {
        grab_ = std::move(grab);  // releases what was taken
        grab_.reset();
        unavailable_ = "The global hot key is unavailable: another program holds control-option-command-F";
        return;
    }

    auto* connection = grab->connection;
    // The stream's owner: presses queued on it are dropped with the hot key.
    grab->presses = std::make_unique<QObject>();
    auto* presses = grab->presses.get();
    auto* repeat = &grab->repeat;
    grab->notifier =
        std::make_unique<StreamNotifier>(xcb_get_file_descriptor(connection), [this, connection, presses, repeat] {
            while (auto* event = xcb_poll_for_event(connection)) {
                const auto type = event->response_type & 0x7F;
                bool press = false;
                // A held key repeats: only a new press fires.
                if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
                    if (type == XCB_KEY_PRESS)
                        press = repeat->press(key->detail, key->time);
                    else
                        repeat->release(key->detail, key->time);
                }
                std::free(event);
                // Handed to the main queue; the handler itself returns at once.
                if (press && action_) QMetaObject::invokeMethod(presses, action_, Qt::QueuedConnection);
            }
            if (!xcb_connection_has_error(connection)) return true;
            // The X server went away (or closed the connection): the grab is gone
            // with it, and a socket at its end would wake the loop without pause.
            lost();
            return false;
        });
    grab_ = std::move(grab);
}

HotKey::~HotKey() = default;

bool HotKey::watching() const { return grab_ && grab_->notifier && grab_->notifier->active(); }

void HotKey::lost() {
    unavailable_ = "The global hot key is unavailable: the connection to the X server ended";
    // The keys are released locally; the server that held them is gone.
    grab_->keycodes.clear();
}

}  // namespace morvane
