#pragma once
// The round avatar that stands for a room member's library (the own library first, then the
// members whose libraries can be browsed or take drops): a tinted circle with the member's picture
// or initials, a ring while selected, an edit mark where the member lets others write, and the
// caption under it.

#include "protocol/enums.h"
#include "ui/art/cover_image.h"
#include "ui/theme/motion.h"
#include "ui/theme/tonal_scheme.h"

#include <QAbstractButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace fc::ui {

// The avatar colour of a key: one of the scheme's tertiary and secondary roles and five fixed
// palette colours, chosen by a 31-multiplier hash of the key's UTF-16 code units.
quint32 libraryAvatarColor(const ColorScheme& scheme, const QString& key);

// Initials of a display name: one word gives its first two user-perceived characters, more words
// the first of the first and of the last word, upper-cased; "?" for a blank name. Whole characters
// are taken, so an emoji or a letter outside the basic plane stays whole.
QString libraryAvatarInitials(const QString& name);

// The ring colour of a member's accent seed: the primary role that the dark tonal-spot scheme
// derives from it (the application has only the dark brightness); the seed is taken as opaque.
quint32 peerAccentRing(quint32 argb);

class LibraryAvatar final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 56;
    static constexpr int kCircle = 44;
    static constexpr Millis kChangeDuration{120};

    struct Fields {
        QString label; // "You" for the own library, else the member's name
        QString name;  // the member's display name: initials, colour and tooltip
        std::optional<QString> pictureUrl{};
        protocol::MemberLibraryShareLevel shareLevel = protocol::MemberLibraryShareLevel::none;
        bool selected = false;
        std::function<void()> onTap{};
        bool isSelf = false;
        bool selectionRing = false;
        // The viewed member's accent seed, when known (the library screen passes it along).
        std::optional<std::int64_t> peerAccentSeed{};
    };

    // Without a driver, changes of colour and border show at once.
    explicit LibraryAvatar(Fields fields, QWidget* parent = nullptr, AnimationDriver* driver = nullptr,
                           CoverImagePipeline* pipeline = nullptr);

    void setFields(Fields fields);
    const Fields& fields() const { return m_fields; }

    // What the circle looks like, blended during a change.
    struct Look {
        quint32 fill = 0;    // ARGB, opacity included
        quint32 border = 0;  // ARGB, transparent when no ring
        double borderWidth = 2.5;
        double glow = 0;     // glow opacity
        bool operator==(const Look&) const = default;
    };
    Look targetLook() const;
    bool showsEditMark() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {} // the selection comes from the fields, never from a click

private:
    void apply(bool animate);

    Fields m_fields;
    AnimationDriver* m_driver;
    CoverPicture m_picture;
    Look m_from;
    Look m_to;
    double m_progress = 1;
    std::unique_ptr<Animation> m_animation;
};

} // namespace fc::ui
