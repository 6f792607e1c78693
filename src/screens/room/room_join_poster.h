#pragma once
// How other devices are invited into the room: the join poster, which asks people to scan the
// room's QR code or type its join code (the stage view's empty state and the empty queue show it);
// the compact invite block with the QR code, the join code and the room link and their copy buttons
// (the room pane and the room info dialog); and the one way a join code is written on screen.
//
// The room link is the join base of the server address, "/join/" and the room id. A server reached
// through loopback is advertised under its LAN origin once the server has told it, so a phone on
// the same network can scan the code; until then, and when the origin is unknown, the server's own
// base stands in the link.

#include "protocol/room.h"
#include "state/async_value.h"
#include "state/value_holder.h"
#include "ui/theme/app_theme.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace fc::ui {
class TextBlock;
} // namespace fc::ui

namespace fc::screens {

// A join code as it is shown: a text of exactly six characters as its first three, one blank and
// the last three; any other text unchanged. Copied and typed codes never carry the blank.
QString groupedJoinCode(const QString& code);

// The room link for a WebSocket server address, the server's LAN origin (none while it is unknown)
// and a room id (percent-encoded as a path segment).
QString roomJoinLink(const QString& serverUrl, const std::optional<QString>& lanOrigin, const std::string& roomId);

// What the poster shows of a room.
struct JoinPosterContent {
    QString link;
    // The grouped join code; none when the room has no join code or an empty one.
    std::optional<QString> groupedCode;
    QString roomName;
    // What a screen reader says for the whole poster.
    QString accessibleText;

    friend bool operator==(const JoinPosterContent&, const JoinPosterContent&) = default;
};

// The poster's content for the room (none without a room).
std::optional<JoinPosterContent> joinPosterContent(const protocol::Room* room, const QString& serverUrl,
                                                   const std::optional<QString>& lanOrigin);

// The modules of a QR code: error correction level L, the smallest version that holds the text.
struct QrMatrix {
    int size = 0;            // modules per side; 0 when the text could not be encoded
    std::vector<bool> dark;  // row by row

    bool isDark(int x, int y) const { return dark[std::size_t(y) * std::size_t(size) + std::size_t(x)]; }
};
QrMatrix encodeQr(const QString& text);

// A QR code on a white box with rounded corners, `padding` px of white around a code that keeps a
// 10 px quiet margin of its own (so it reads on the dark theme). The box is square: `maxSide` px,
// or narrower when its width is smaller (height follows width).
class QrCodeBox final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kQuietMargin = 10;

    QrCodeBox(const QString& text, int padding, int maxSide, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    const QrMatrix& matrix() const { return m_matrix; }
    // A new size keeps the code: only its text is encoded.
    void setMaxSide(int maxSide);
    int maxSide() const { return m_maxSide; }
    // How many times a text was encoded.
    int encodes() const { return m_encodes; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {m_maxSide, m_maxSide}; }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QrMatrix m_matrix;
    int m_padding;
    int m_maxSide;
    int m_encodes = 0;
};

// The large poster: "Scan to control the music", the QR code of the room link, the grouped join
// code when the room has one, and the room's name. It follows the room, the server address and the
// LAN origin; without a room it takes no space. To a screen reader it is one node that reads the
// whole invitation.
class RoomJoinPoster final : public QWidget {
    Q_OBJECT
public:
    // Each reference must outlive the poster.
    struct Inputs {
        const ValueHolder<protocol::Ptr<protocol::Room>>& room;
        // The WebSocket address of the server.
        const ValueHolder<QString>& serverUrl;
        // The server's LAN origin (SessionValues::lanOrigin); asked for when the poster is made.
        AsyncValue<std::optional<QString>>& lanOrigin;
    };

    // `qrSize`: the side of the QR code in px (the white box adds its padding around it); `large`:
    // the stage view's bigger type scale and gaps.
    RoomJoinPoster(Inputs inputs, double qrSize, bool large, QWidget* parent = nullptr);

    // Sizes the QR code anew (as `qrSize` above) without encoding it again.
    void setQrSize(double qrSize);
    QrCodeBox* qrBox() const { return m_qr; }

    // What the poster shows now; none without a room.
    const std::optional<JoinPosterContent>& content() const { return m_content; }

private:
    void refresh();

    Inputs m_inputs;
    std::optional<JoinPosterContent> m_content;
    int m_qrPadding = 0;
    QWidget* m_column;
    QrCodeBox* m_qr;
    QWidget* m_codeBlock;
    // The code's line, made anew when the code changes (TextBlock keeps its text).
    ui::TextBlock* m_code = nullptr;
    ui::TextStyle m_codeStyle;
    quint32 m_codeColor = 0;
    QWidget* m_name;
};

// The compact invite block: the QR code of `link` (at most `qrSize` px wide), the join code with
// its copy button when `joinCode` is given and not empty, and the room link with its copy button.
// It holds no state; its owner makes a new one when the link or the code changes.
class RoomInviteBlock final : public QWidget {
    Q_OBJECT
public:
    RoomInviteBlock(const QString& link, const std::optional<QString>& joinCode, double qrSize, QWidget* parent = nullptr);

    QString link() const { return m_link; }

private:
    QString m_link;
};

} // namespace fc::screens
