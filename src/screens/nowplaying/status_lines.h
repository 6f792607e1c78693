#pragma once
// The small text lines of the now-playing bar: the footnote under the transport (an engine error
// with "Dismiss", or how the streaming service plays the song), the context line above the title
// (dance, heat, round and place) and the up-next line. What each shows comes from readout_rules.h;
// each rebuilds only when what it shows changes.

#include "screens/nowplaying/bar_services.h"
#include "screens/nowplaying/readout_rules.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace fc::screens {

class TransportIconButton;

// What a footnote shows now.
struct FootnoteView {
    FootnoteKind kind = FootnoteKind::none;
    std::optional<QString> error{};
    std::optional<StatusLine> line{}; // the service status (none: an empty box)
    friend bool operator==(const FootnoteView&, const FootnoteView&) = default;
};

// The common part of the two footnotes: watches the error, the master flag, the drivers, the Apple
// Music answer, the active item and the room, and builds the error row or a status row.
class FootnoteBase : public QWidget {
    Q_OBJECT
public:
    const FootnoteView& view() const { return m_view; }
    // The error row's dismiss button and the Apple Music player button, when shown.
    TransportIconButton* dismissButton() const { return m_dismiss.data(); }
    TransportIconButton* openButton() const { return m_open.data(); }
    QLabel* textLabel() const { return m_text.data(); }

protected:
    FootnoteBase(BarServices services, audio::PlaybackSupport support, QWidget* parent);
    void start();
    virtual FootnoteKind kindFor(bool hasError, bool isMaster, bool showApple) const = 0;

    BarServices m_services;
    audio::PlaybackSupport m_support;
    int m_gapBelow = 0; // below what it shows (nothing shown: none)

private:
    FootnoteView compute() const;
    void refresh();
    void build();

    FootnoteView m_view;
    bool m_built = false;
    QPointer<QWidget> m_content;
    QPointer<TransportIconButton> m_dismiss;
    QPointer<TransportIconButton> m_open;
    QPointer<QLabel> m_text;
};

// The hero and compact layouts' footnote: a box 44 high, empty when there is nothing to say.
class StatusFootnote final : public FootnoteBase {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    StatusFootnote(BarServices services, audio::PlaybackSupport support, QWidget* parent = nullptr);

protected:
    FootnoteKind kindFor(bool hasError, bool isMaster, bool showApple) const override;
};

// The phone mini bar's (`showOnMembers` off: nothing about the service on a member) and the player
// sheet's footnote: as high as what it shows, with 4 below it.
class PhoneStatusFootnote final : public FootnoteBase {
    Q_OBJECT
public:
    PhoneStatusFootnote(BarServices services, audio::PlaybackSupport support, bool showOnMembers,
                        QWidget* parent = nullptr);

protected:
    FootnoteKind kindFor(bool hasError, bool isMaster, bool showApple) const override;

private:
    bool m_showOnMembers;
};

// The dance and plan place above the title, in capitals: plain text (compact layout) or an accent
// pill (hero layout, with `pill` after it). Without a text it keeps its size, shows nothing and is
// hidden from screen readers.
class PlaybackContextLine final : public QWidget {
    Q_OBJECT
public:
    PlaybackContextLine(BarServices services, bool plain, bool centered, QWidget* pill = nullptr, QWidget* parent = nullptr);

    // The text before capitals; none when there is nothing to say.
    const std::optional<QString>& text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setLine(std::optional<QString> text);
    void elide();

    BarServices m_services;
    bool m_plain;
    std::optional<QString> m_text;
    bool m_known = false;
    QLabel* m_label = nullptr;
    QWidget* m_pillBox = nullptr;
    QWidget* m_pill = nullptr;
};

// "Up next · <what>", centred, from the room's preview of one item.
class UpNextLine final : public QWidget {
    Q_OBJECT
public:
    explicit UpNextLine(BarServices services, QWidget* parent = nullptr);
    const std::optional<QString>& text() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    BarServices m_services;
    std::optional<QString> m_text;
    QLabel* m_label;
};

} // namespace fc::screens
