#pragma once
// libmpv, loaded when the first deck needs it rather than with the application: loading it maps
// a couple of hundred codec and speech libraries (tens of milliseconds and megabytes), which a
// device that never plays (a member) should not pay for.
//
// MpvLibrary::load() opens the library once per process, checks that its client API is the major
// version this build was written against, sets the C numeric locale libmpv needs, and resolves every
// entry point the decks call. Each entry point keeps the exact type of libmpv's declaration.
// Call it on the UI thread.

#include <mpv/client.h>

#include <QString>


namespace fc::audio {

// The libmpv functions the decks use, by name.
#define FC_MPV_FUNCTIONS(X)                                                                                            \
    X(mpv_client_api_version)                                                                                          \
    X(mpv_error_string)                                                                                                \
    X(mpv_free)                                                                                                        \
    X(mpv_create)                                                                                                      \
    X(mpv_initialize)                                                                                                  \
    X(mpv_terminate_destroy)                                                                                           \
    X(mpv_set_option_string)                                                                                           \
    X(mpv_command)                                                                                                     \
    X(mpv_command_async)                                                                                               \
    X(mpv_set_property)                                                                                                \
    X(mpv_set_property_string)                                                                                         \
    X(mpv_set_property_async)                                                                                          \
    X(mpv_get_property)                                                                                                \
    X(mpv_get_property_string)                                                                                         \
    X(mpv_observe_property)                                                                                            \
    X(mpv_wait_event)                                                                                                  \
    X(mpv_set_wakeup_callback)                                                                                         \
    X(mpv_event_name)

struct MpvLibrary {
#define FC_MPV_MEMBER(name) decltype(&::name) name = nullptr;
    FC_MPV_FUNCTIONS(FC_MPV_MEMBER)
#undef FC_MPV_MEMBER

    // The loaded library, or why it cannot be used (not installed, another major API version, an
    // entry point missing). The outcome is kept: later calls answer the same without trying again.
    static const MpvLibrary* load(QString* error = nullptr);
    // True once load() has opened the library in this process.
    static bool isLoaded();
};

} // namespace fc::audio
