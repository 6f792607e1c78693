/*
 * Turns a room and its server address into an invitation, and draws it as a QR code with text
 * beside it. joinPosterContent() gathers the link, the grouped code, the name and the spoken text
 * into one comparable value; RoomJoinPoster::refresh() rebuilds that value whenever an input
 * changes and updates the widgets only if it differs. Both the poster and RoomInviteBlock draw
 * through QrCodeBox, which encodes its text once with encodeQr() and paints from the stored
 * modules at whatever size it has. The invite block is filled in its constructor and does not
 * follow the room; its rows pair selectable text with a button that copies the raw value.
 */
#include "screens/room/room_join_poster.h"

#include "l10n/app_localizations.h"
#include "services/rest/api_client.h"
#include "state/pending_links.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"
#include "ui/components/icons.h"
#include "ui/components/text_block.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/theme_tokens.h"
#include "util/detached_task.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace fc::screens {

namespace {

using Text = l10n::AppLocalizations;
using ui::AppTheme;
using ui::TextBlock;
using ui::TextStyle;

// A QR code is read as black modules on white whatever the theme, so these two are not theme tokens.
constexpr quint32 kQrDark = 0xFF000000;
constexpr quint32 kQrLight = 0xFFFFFFFF;

// Works on a copy, so the theme's own style keeps its weight.
TextStyle withWeight(TextStyle style, int weight)
{
    style.weight = weight;
    return style;
}

// The join code's type: monospace, bold, spaced out.
TextStyle codeStyle(const TextStyle& size, double letterSpacing)
{
    TextStyle style = size;
    style.family = ui::kMonoFamily;
    style.weight = 700;
    style.letterSpacing = letterSpacing;
    style.tabularFigures = true;
    return style;
}

// The columns here have a spacing of 0, so vertical distances come from these fixed-height widgets
// or from a block's own margins.
QWidget* gap(int height, QWidget* parent)
{
    auto* spacer = new QWidget(parent);
    spacer->setFixedHeight(height);
    return spacer;
}

// Plain text the user can select and copy from (mouse and keyboard), wrapped anywhere when a word
// is longer than the line (a room link has no blanks to wrap at). Never read as rich text.
class SelectableText final : public QTextEdit {
public:
    SelectableText(const QString& text, const TextStyle& style, const AppTheme& theme, QWidget* parent)
        : QTextEdit(parent)
    {
        setReadOnly(true);
        // Must follow setReadOnly(), which resets the interaction flags to selection by mouse
        // alone; in the other order keyboard selection would be lost.
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Tab leaves the text and goes on to the next widget, such as the row's copy button.
        setTabChangesFocus(true);
        setFrameShape(QFrame::NoFrame);
        // No scroll bars are needed because the widget's height follows its text; a bar would also
        // take width from the line and change the wrapping.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setLineWrapMode(QTextEdit::WidgetWidth);
        // Not a field: no box, only a thin outline while it has the keyboard's focus.
        setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: 1px solid transparent; border-radius: 4px;"
                                     " padding: 0; margin: 0; color: %1; selection-background-color: %2; }"
                                     "QTextEdit:focus { border: 1px solid %3; padding: 0; }")
                          .arg(QColor::fromRgba(theme.colors.onSurface).name(QColor::HexArgb),
                               QColor::fromRgba(ui::withOpacity(theme.colors.primary, 0.4)).name(QColor::HexArgb),
                               QColor::fromRgba(theme.colors.primary).name(QColor::HexArgb)));
        viewport()->setAutoFillBackground(false);
        // Qt's default document margin would indent the text against the label above it.
        document()->setDocumentMargin(0);
        setPlainText(text);
        // The application's style sheet gives every text edit the fields' font, so the style's
        // font (with its letter spacing, which style sheets cannot express) goes on the text itself.
        QTextCharFormat format;
        format.setFont(style.font());
        // The format is merged into characters that already exist, so this has to come after
        // setPlainText(). Text set later would not get the font from here.
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        all.mergeCharFormat(format);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Room for the focus outline's pixel on each side.
    static constexpr int kFrame = 2;

    bool hasHeightForWidth() const override { return true; }
    // Measures a clone, because setting a text width on the live document would lay out again what
    // is on screen. The frame is taken off the width and added back to the height: with a
    // frameWidth() of 0, a width of 200 wraps at 198 and the result is the text height plus 2. The
    // lower bound of 1 matters because a negative text width tells Qt not to wrap at all.
    int heightForWidth(int width) const override
    {
        const int frame = 2 * frameWidth() + kFrame;
        std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setTextWidth(std::max(1, width - frame));
        return int(std::ceil(copy->size().height())) + frame;
    }
    // A text width of -1 turns wrapping off, so idealWidth() is the length of the longest
    // unwrapped line. The hint is thus the size at which nothing has to wrap.
    QSize sizeHint() const override
    {
        std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setTextWidth(-1);
        const int width = int(std::ceil(copy->idealWidth())) + kFrame + 2 * frameWidth();
        return {width, heightForWidth(width)};
    }
    // Measuring at the largest widget width gives the height of the unwrapped text. The true
    // height for a narrow width is set in resizeEvent().
    QSize minimumSizeHint() const override { return {24, heightForWidth(QWIDGETSIZE_MAX)}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QTextEdit::resizeEvent(event);
        // A fixed-height row: the height follows the wrapped text at the width given.
        const int wanted = heightForWidth(width());
        // setFixedHeight() causes another resize event. The width is the same in that pass, so the
        // wanted height already matches and the recursion ends; without the comparison the height
        // would be set again at each event.
        if (height() != wanted)
            setFixedHeight(wanted);
    }
};

// An icon button that copies: the tooltip is its accessible name; Space, Return and Enter press it.
class CopyButton final : public QAbstractButton {
public:
    CopyButton(const QString& tooltip, QWidget* parent)
        : QAbstractButton(parent)
    {
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // The 40 px square leaves a margin for pressing around the 20 px icon.
        setFixedSize(40, 40);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // animateClick() shows the button pressed for a moment and then emits clicked, so
            // these keys give the same feedback as the mouse. Other keys go to the base class,
            // which handles Space.
            animateClick();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        // paintEvent() reads underMouse(), so entering and leaving must each ask for a repaint or
        // the hover disc would appear late or stay behind.
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = ui::themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Hover, press and focus share one disc, slightly stronger while pressed (0.12 against
        // 0.08). Focus adds a ring, so it can be told from mere hovering.
        if (underMouse() || isDown() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(ui::withOpacity(theme.colors.onSurface, isDown() ? 0.12 : 0.08)));
            p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
        if (hasFocus()) {
            p.setPen(QPen(QColor::fromRgba(theme.colors.primary), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        ui::paintIcon(p, QRectF(rect()), ui::icons::kContentCopy, 20, theme.colors.onSurfaceVariant);
    }
};

// The poster is one node to assistive technology: it reads the whole invitation and hides its parts.
class PosterAccessible final : public ui::AppAccessibleWidget {
public:
    explicit PosterAccessible(RoomJoinPoster* poster)
        : ui::AppAccessibleWidget(poster, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        // The cast relies on posterAccessible(), which makes this interface only for a
        // RoomJoinPoster. The text is read from the current content at each query, so nothing is
        // cached here.
        const auto& content = static_cast<RoomJoinPoster*>(widget())->content();
        return content ? content->accessibleText : QString();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Without a room the poster shows nothing, so it is reported as invisible rather than as a
        // node with no name.
        if (!static_cast<RoomJoinPoster*>(widget())->content())
            s.invisible = true;
        return s;
    }
    // This and the three overrides after it must agree: a child reachable through any of them
    // would let a screen reader read the title, code or name a second time.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// Null for other objects leaves them to the remaining accessibility factories.
QAccessibleInterface* posterAccessible(const QString&, QObject* object)
{
    if (auto* poster = qobject_cast<RoomJoinPoster*>(object))
        return new PosterAccessible(poster);
    return nullptr;
}

// The function-local static runs its initializer once, so the factory is registered with the first
// poster and not again for later ones.
void installPosterAccessibility()
{
    static const bool installed = [] {
        ui::addAccessibleFactory(posterAccessible);
        return true;
    }();
    (void)installed;
}

// A small muted label over a row of the invite block.
TextBlock* smallLabel(const QString& text, const AppTheme& theme, QWidget* parent)
{
    return new TextBlock(text, theme.text.labelMedium, theme.colors.onSurfaceVariant, Qt::AlignLeft, parent);
}

// Selectable text with its copy button at the right.
QWidget* copyRow(SelectableText* text, const QString& tooltip, const QString& copied, const char* buttonName,
                 QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The caller made the text with another parent; from here on the row owns it and deletes it.
    text->setParent(row);
    layout->addWidget(text, 1, Qt::AlignVCenter);
    auto* button = new CopyButton(tooltip, row);
    button->setObjectName(QString::fromLatin1(buttonName));
    // The copied string is captured by value because the reference ends with this call. With the
    // button as context, the connection lasts no longer than the button.
    QObject::connect(button, &QAbstractButton::clicked, button, [copied] { QGuiApplication::clipboard()->setText(copied); });
    layout->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

QString groupedJoinCode(const QString& code)
{
    if (code.size() != 6)
        return code;
    // For example "482913" becomes "482 913", while a five-character code has already been
    // returned unchanged.
    return code.left(3) + QLatin1Char(' ') + code.mid(3);
}

QString roomJoinLink(const QString& serverUrl, const std::optional<QString>& lanOrigin, const std::string& roomId)
{
    // Encoding keeps the id one path segment: "a/b" becomes "a%2Fb" rather than two segments. The
    // result is plain ASCII, so fromLatin1() loses nothing.
    const QByteArray id = QUrl::toPercentEncoding(QString::fromStdString(roomId));
    return joinQrBase(wsUrlToHttpBase(serverUrl), lanOrigin) + QStringLiteral("/join/") + QString::fromLatin1(id);
}

// The spoken text is part of the value too, so comparing two contents covers everything the poster
// shows or says.
std::optional<JoinPosterContent> joinPosterContent(const protocol::Room* room, const QString& serverUrl,
                                                   const std::optional<QString>& lanOrigin)
{
    // The room may be null; the empty result is what makes the poster hide itself.
    if (!room)
        return std::nullopt;
    JoinPosterContent content;
    content.link = roomJoinLink(serverUrl, lanOrigin, room->id());
    content.roomName = QString::fromStdString(room->name());
    const auto& code = room->joinCode();
    // A missing code and an empty one are treated alike: groupedCode stays unset and the spoken
    // text is the variant without a code.
    if (code && !code->empty()) {
        content.groupedCode = groupedJoinCode(QString::fromStdString(*code));
        content.accessibleText = Text::posterSemanticsWithCode(content.roomName, *content.groupedCode);
    } else {
        content.accessibleText = Text::posterSemantics(content.roomName);
    }
    return content;
}

QrMatrix encodeQr(const QString& text)
{
    QrMatrix matrix;
    // Kept in a local variable, because constData() points into it while the encoder reads.
    const QByteArray bytes = text.toUtf8();
    // Version 0: the smallest version that holds the text; byte mode keeps letter case.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L),
                                                     QRcode_free);
    // The encoder returns null when it fails, for instance on text too long for the largest QR
    // code. The matrix then keeps size 0, which QrCodeBox takes to mean that there are no modules
    // to draw.
    if (!code)
        return matrix;
    matrix.size = code->width;
    // The library delivers one byte per module, row by row, in a square: a width of 21 gives 441
    // entries. Only the lowest bit is the colour; the higher bits describe the module's role, so
    // testing the whole byte for non-zero would be wrong.
    matrix.dark.resize(std::size_t(code->width) * std::size_t(code->width));
    for (std::size_t i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0; // the lowest bit: dark module
    return matrix;
}

// ---- QrCodeBox -----------------------------------------------------------------------------------

QrCodeBox::QrCodeBox(const QString& text, int padding, int maxSide, QWidget* parent)
    : QWidget(parent)
    , m_padding(padding)
    , m_maxSide(maxSide)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Keeps a layout from making the widget wider than the box it can paint.
    setMaximumWidth(maxSide);
    setText(text);
}

void QrCodeBox::setText(const QString& text)
{
    // The same text is not encoded twice. A text whose encoding failed left the size at 0, so
    // setting it again does try once more.
    if (text == m_text && m_matrix.size > 0)
        return;
    m_text = text;
    m_matrix = encodeQr(text);
    ++m_encodes;
    update();
}

void QrCodeBox::setMaxSide(int maxSide)
{
    if (maxSide == m_maxSide)
        return;
    m_maxSide = maxSide;
    setMaximumWidth(maxSide);
    // The size hint is derived from m_maxSide, so the layout has to be told. The modules are kept;
    // only the painting scales them.
    updateGeometry();
    update();
}

int QrCodeBox::heightForWidth(int width) const
{
    // Square up to the limit: with m_maxSide at 232, a width of 180 gives a height of 180, and a
    // width of 300 gives 232.
    return std::min(width, m_maxSide);
}

QSize QrCodeBox::minimumSizeHint() const
{
    // Two pixels a module at least, so a camera can still tell them apart.
    const int side = std::min(m_maxSide, 2 * (m_padding + kQuietMargin) + 2 * std::max(m_matrix.size, 21));
    return {side, side};
}

void QrCodeBox::paintEvent(QPaintEvent*)
{
    // The layout may hand out a rectangle that is not square, so the shortest limit decides. The
    // box is then centred across the width and sits at the top.
    const int side = std::min({width(), height(), m_maxSide});
    if (side <= 0)
        return;
    const QRectF box((width() - side) / 2.0, 0, side, side);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kQrLight));
    p.drawRoundedRect(box, ui::tokens::kCardRadius, ui::tokens::kCardRadius);
    // The white box has been painted by now, so a text that could not be encoded shows as an empty
    // box.
    if (m_matrix.size == 0)
        return;

    // Module edges are rounded to whole pixels so every module stays crisp and the code keeps its
    // proportions at any size.
    p.setRenderHint(QPainter::Antialiasing, false);
    const double inset = m_padding + kQuietMargin;
    const double area = side - 2 * inset;
    const double module = area / m_matrix.size;
    // Each edge is rounded from the start of the code, not from its neighbour, so rounding errors
    // do not add up. With side 232, inset 26 and 29 modules, a module is 180 / 29 = 6.21 px: the
    // first edges fall at 26, 32, 38 and 45, making modules 6, 6 and 7 px wide.
    const auto edge = [&](double origin, int index) { return int(std::lround(origin + inset + index * module)); };
    for (int y = 0; y < m_matrix.size; ++y) {
        const int top = edge(box.top(), y);
        // The bottom is computed exactly as the next row's top, so adjoining rows leave neither a
        // gap nor an overlap.
        const int bottom = edge(box.top(), y + 1);
        for (int x = 0; x < m_matrix.size;) {
            if (!m_matrix.isDark(x, y)) {
                ++x;
                continue;
            }
            // Neighbouring dark modules of a row are joined into one rectangle, which saves fill
            // calls. If x = 3, 4 and 5 are dark, end stops at 6, one rectangle spans the edges 3
            // to 6, and the scan goes on at 6.
            int end = x;
            while (end < m_matrix.size && m_matrix.isDark(end, y))
                ++end;
            const int left = edge(box.left(), x);
            p.fillRect(QRect(left, top, edge(box.left(), end) - left, bottom - top), QColor::fromRgba(kQrDark));
            x = end;
        }
    }
}

// ---- RoomJoinPoster ------------------------------------------------------------------------------

RoomJoinPoster::RoomJoinPoster(Inputs inputs, double qrSize, bool large, QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs)
{
    // Done before the poster can be asked for its accessible interface, so that the factory is
    // already there.
    installPosterAccessibility();
    setObjectName(QStringLiteral("RoomJoinPoster"));
    const AppTheme& theme = ui::themeOf(parent);
    const int wideGap = large ? 20 : 12;
    const int nameGap = large ? 12 : 8;
    const int padding = 16;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(this);
    outer->addWidget(m_column);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = new TextBlock(Text::posterTitle(), withWeight(large ? theme.text.headlineMedium : theme.text.titleLarge, 800),
                                theme.colors.onSurface, Qt::AlignHCenter, m_column);
    title->setObjectName(QStringLiteral("posterTitle"));
    column->addWidget(title);
    column->addWidget(gap(wideGap, m_column));
    m_qrPadding = padding;
    // Created without a link, which refresh() sets at the end of the constructor. The padding is
    // added on both sides: a qrSize of 200 makes a box of 232 px. The quiet margin lies within the
    // 200, so the modules themselves get 180 px.
    m_qr = new QrCodeBox(QString(), padding, int(std::lround(qrSize)) + 2 * padding, m_column);
    m_qr->setObjectName(QStringLiteral("posterQr"));
    column->addWidget(m_qr, 0, Qt::AlignHCenter);

    m_codeBlock = new QWidget(m_column);
    m_codeBlock->setObjectName(QStringLiteral("posterCodeBlock"));
    auto* code = new QVBoxLayout(m_codeBlock);
    // The gap above the code is the block's own margin, so a room without a code leaves no hole
    // between the QR code and the name.
    code->setContentsMargins(0, wideGap, 0, 0);
    code->setSpacing(0);
    code->addWidget(new TextBlock(Text::posterEnterCode(), theme.text.bodyMedium, theme.colors.onSurfaceVariant,
                                  Qt::AlignHCenter, m_codeBlock));
    code->addWidget(gap(4, m_codeBlock));
    // Style and colour are kept as members because refresh() makes the code's label anew, long
    // after the theme was read here.
    m_codeStyle = codeStyle(large ? theme.text.displayLarge : theme.text.headlineMedium, 4);
    m_codeColor = theme.colors.onSurface;
    column->addWidget(m_codeBlock);

    column->addWidget(gap(nameGap, m_column));
    auto* name = new ui::ElidedLabel(QString(), large ? theme.text.titleLarge : theme.text.bodyMedium, theme.colors.onSurfaceVariant, m_column);
    name->setAlignment(Qt::AlignCenter);
    // Fixed to one line of the font, so the row's height does not depend on the name.
    name->setFixedHeight(int(std::ceil(QFontMetricsF(name->font()).height())));
    name->setObjectName(QStringLiteral("posterRoomName"));
    m_name = name;
    column->addWidget(name);

    // The connections go to the holders that the references point at, not to the local struct, and
    // all three lead to the same refresh().
    connect(&inputs.room, &StateHolder::changed, this, &RoomJoinPoster::refresh);
    connect(&inputs.serverUrl, &StateHolder::changed, this, &RoomJoinPoster::refresh);
    connect(&inputs.lanOrigin, &StateHolder::changed, this, &RoomJoinPoster::refresh);
    // Asked for only if nobody has done so yet. The result of the task is not used here; the
    // poster learns the origin through the changed signal connected above.
    if (!inputs.lanOrigin.hasStarted()) {
        // The pending task is a parameter and not a capture: a coroutine keeps its parameters in
        // its own frame, whereas the temporary lambda, captures included, is gone after the call.
        startDetached([](QCoro::Task<std::optional<QString>> asking) -> QCoro::Task<> { co_await std::move(asking); }(
                          inputs.lanOrigin.future()),
                      QStringLiteral("lan origin"));
    }
    // The signals report later changes only, so the present values have to be read once by hand.
    refresh();
}

void RoomJoinPoster::setQrSize(double qrSize)
{
    // Must stay the same sum as in the constructor, or the code would change size on the first
    // resize.
    m_qr->setMaxSide(int(std::lround(qrSize)) + 2 * m_qrPadding);
}

void RoomJoinPoster::refresh()
{
    // The LAN origin counts only once known: none while it loads.
    const AsyncValue<std::optional<QString>>& origin = m_inputs.lanOrigin;
    // The value is an optional within an optional: the outer one says whether there is a result,
    // the inner one whether the server has an origin. value_or() folds both kinds of absence into
    // none.
    const std::optional<QString> lanOrigin = origin.isLoading() ? std::nullopt : origin.value().value_or(std::nullopt);
    std::optional<JoinPosterContent> content =
        joinPosterContent(m_inputs.room.value().get(), m_inputs.serverUrl.value(), lanOrigin);
    // Equal contents end the refresh only if there is content. Two empty ones go on, because the
    // first refresh without a room still has to hide the column.
    if (content == m_content && m_content)
        return;
    // Remembered before m_content is overwritten; the accessibility event below needs to know
    // whether something was shown.
    const bool wasShown = m_content.has_value();
    m_content = std::move(content);

    m_column->setVisible(m_content.has_value());
    // Without a room the poster takes no space at all.
    setSizePolicy(QSizePolicy::Preferred, m_content ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    if (m_content) {
        m_qr->setText(m_content->link);
        // m_name is declared as a plain QWidget, but the constructor stores an ElidedLabel in it,
        // and this cast depends on that.
        static_cast<ui::ElidedLabel*>(m_name)->setFullText(m_content->roomName);
        const QString code = m_content->groupedCode.value_or(QString());
        // Compared by text, so a change of only the name or the link leaves the label in place.
        // Deleting the old label also takes it out of the layout.
        if (!m_code || m_code->text() != code) {
            // The code's block is remade with the code (a room's code rarely changes).
            delete m_code;
            m_code = new TextBlock(code, m_codeStyle, m_codeColor, Qt::AlignHCenter, m_codeBlock);
            m_code->setObjectName(QStringLiteral("posterCode"));
            m_codeBlock->layout()->addWidget(m_code);
        }
        m_codeBlock->setVisible(m_content->groupedCode.has_value());
    }
    setAccessibleName(m_content ? m_content->accessibleText : QString());
    updateGeometry();
    // The event is sent when content appears, changes or vanishes. Going from none to none, as at
    // the start without a room, announces nothing.
    if (QAccessible::isActive() && (wasShown || m_content)) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// ---- RoomInviteBlock -----------------------------------------------------------------------------

RoomInviteBlock::RoomInviteBlock(const QString& link, const std::optional<QString>& joinCode, double qrSize, QWidget* parent)
    : QWidget(parent)
    , m_link(link)
{
    setObjectName(QStringLiteral("RoomInviteBlock"));
    const AppTheme& theme = ui::themeOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Unlike the poster, qrSize is the side of the whole white box here. With 200 px, padding 12
    // and the quiet margin of 10 on each side leave 156 px for the modules.
    auto* qr = new QrCodeBox(link, 12, int(std::lround(qrSize)), this);
    qr->setObjectName(QStringLiteral("inviteQr"));
    column->addWidget(qr, 0, Qt::AlignHCenter);

    // The 16 px above the code are added inside this branch, so without a code only the 12 px
    // before the link label remain.
    if (joinCode && !joinCode->isEmpty()) {
        column->addSpacing(16);
        column->addWidget(smallLabel(Text::inviteJoinCodeLabel(), theme, this));
        column->addSpacing(4);
        auto* code = new SelectableText(groupedJoinCode(*joinCode), codeStyle(theme.text.headlineMedium, 2), theme, this);
        code->setObjectName(QStringLiteral("inviteJoinCode"));
        code->setAccessibleName(Text::inviteJoinCodeLabel());
        // The row copies the code as it was given, without the blank that grouping puts into the
        // displayed text.
        column->addWidget(copyRow(code, Text::inviteCopyJoinCode(), *joinCode, "copyJoinCode", this));
    }

    column->addSpacing(12);
    column->addWidget(smallLabel(Text::inviteRoomLinkLabel(), theme, this));
    column->addSpacing(4);
    TextStyle linkStyle = theme.text.bodySmall;
    linkStyle.family = ui::kMonoFamily;
    auto* linkText = new SelectableText(link, linkStyle, theme, this);
    linkText->setObjectName(QStringLiteral("inviteRoomLink"));
    linkText->setAccessibleName(Text::inviteRoomLinkLabel());
    // The link is shown and copied unchanged, and it is the same text that the QR code above
    // encodes.
    column->addWidget(copyRow(linkText, Text::inviteCopyRoomLink(), link, "copyRoomLink", this));
}

} // namespace fc::screens
