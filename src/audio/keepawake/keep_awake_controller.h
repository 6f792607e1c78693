#pragma once
// Keeping the display awake while screens show what plays. Any number of holders may ask at once;
// the display may sleep again only when the last one lets go. The controller counts the holders and
// tells its back end only when the count leaves or returns to 0.

namespace fc::audio {

// Switches the operating system's display keep-awake on or off. Returns at once; the request runs
// in the background and a failure is logged, never raised.
class KeepAwakeBackend {
public:
    virtual ~KeepAwakeBackend() = default;
    virtual void setAwake(bool awake) = 0;
};

// One per process (the composition root owns it), on the platform's back end.
class KeepAwakeController {
public:
    // `backend` must outlive the controller.
    explicit KeepAwakeController(KeepAwakeBackend& backend)
        : m_backend(backend)
    {
    }

    // One more holder; the first one switches the keep-awake on.
    void acquire();
    // One holder less; the last one switches it off. Ignored when nobody holds it.
    void release();

    int holders() const { return m_count; }

private:
    KeepAwakeBackend& m_backend;
    int m_count = 0;
};

} // namespace fc::audio
