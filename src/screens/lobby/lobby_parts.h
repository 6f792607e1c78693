#pragma once
// The lobby's parts: its glyphs and measures, the room card's painted body, the join field's input
// rule, the action cards' rows and headers, the notice cards, and the small label helpers the lobby
// shares with them.

#include "protocol/track.h"
#include "ui/theme/app_theme.h"

#include <QIcon>
#include <QString>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace fc::screens::lobby_parts {

// The room cards' live dot.
inline constexpr quint32 kLiveGreen = 0xFF34D399;

inline constexpr int kActionRowWideWidth = 460;
inline constexpr int kCardGap = 8;
inline constexpr int kColumnGap = 16;
inline constexpr int kActionGap = 12;

QIcon glyphIcon(char16_t glyph, quint32 argb, int size = 20);

// Room names and notices come from the server and other users: never read as rich text.
QLabel* plainLabel(QWidget* parent, const QString& text = {});

void styleLabel(QLabel* label, const ui::TextStyle& style, quint32 argb, bool bold = false);

// A rounded tile holding one icon.
class GlyphTile final : public QWidget {
public:
    GlyphTile(char16_t glyph, int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char16_t m_glyph;
};

// The inside of a room card, painted in one pass: the tile, the name cut with an ellipsis, the dot
// with the member line, and the chevron.
class RoomCardBody final : public QWidget {
public:
    static constexpr int kTile = 40;

    explicit RoomCardBody(QWidget* parent = nullptr);

    const std::string& roomId() const { return m_id; }
    QString name() const { return m_name; }
    QString line() const { return m_line; }

    // True when what the card shows changed. The texts are made only for a room that changed.
    bool setRoom(const protocol::RoomSummary& room);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<protocol::RoomSummary> m_shown;
    std::string m_id;
    QString m_name;
    QString m_line;
    bool m_live = false;
};

// The join field's input rule: a short text without link punctuation is upper-cased as typed; a
// pasted link stays as pasted.
class JoinCodeCapsValidator final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;
};

// A card's title block: a tile with the icon, the bold title and a small muted line under it.
QWidget* actionHeader(char16_t icon, const QString& title, const QString& line, QWidget* parent);

// A field (with its error under it) and its button: side by side from 460 px on, else the button
// under the field at full width. Its height follows its width, so it places its children itself.
class ActionRow final : public QWidget {
public:
    static constexpr int kGap = 12;
    static constexpr int kErrorGap = 4;

    ActionRow(QLineEdit* field, QLabel* error, QPushButton* button, QWidget* parent = nullptr);

    // Shows or hides the error under the field (none hides it).
    void setError(const std::optional<QString>& error);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {m_button->sizeHint().width(), heightForWidth(m_button->sizeHint().width())}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        QRect field, error, button;
        int height = 0;
    };

    Geometry geometryFor(int width) const;
    void place();

    QLineEdit* m_field;
    QLabel* m_error;
    QPushButton* m_button;
};

// A notice above the lobby's columns: a box tinted with the tone's colour, its icon, a bold title,
// the body, an optional action and a close button.
class NoticeCard final : public QWidget {
public:
    enum class Tone { info, warning };

    struct Config {
        Tone tone = Tone::info;
        char16_t icon = 0;
        QString body;
        QString actionLabel;
        std::function<void()> action;
        std::function<void()> dismiss;
    };

    NoticeCard(Config config, QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }

    void applyTheme();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Tone m_tone;
    char16_t m_icon;
    QLabel* m_title;
    QLabel* m_body;
};

QLineEdit* actionField(const QString& label, char16_t icon, QWidget* parent);

QLabel* errorLabel(QWidget* parent, const char* name);

QPushButton* filledButton(const QString& label, char16_t icon, const char* name, QWidget* parent);

} // namespace fc::screens::lobby_parts
