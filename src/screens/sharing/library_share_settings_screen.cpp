/*
 * Builds the widgets for sharing the user's own library and turns clicks into calls on a settings
 * model. A profile model feeds the upper part and a second model, keyed by room id, feeds the room
 * section below it. When a model signals a change, its part is thrown away and built again from
 * the model's phase and settings, so the controls keep no lasting state of their own. Clicks start
 * detached tasks on the model, and the result comes back through that same signal. The room
 * section exists only while there is a room and the profile settings are loaded. Because redraws
 * destroy controls, keyboard focus is stored before the rebuild and handed back after it.
 */
#include "screens/sharing/library_share_settings_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/settings_texts.h"
#include "ui/components/app_card.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"
#include "ui/components/icons.h"
#include "ui/components/loading/progress_spinner.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/focus_carry.h"
#include "ui/navigation/app_routes.h"
#include "ui/overlays/notices.h"
#include "ui/plan/plan_controls.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>

namespace fc::screens {

namespace {

using l10n::AppLocalizations;
using Text = l10n::SettingsTexts;

constexpr int kOptionMark = 20;
constexpr int kOptionIcon = 20;
constexpr int kOptionIndent = 12 + kOptionMark + 12; // where the icon starts
// Comes to 12 + 20 + 12 = 44 for the icon's left edge, plus 20 + 12, so 76. Option titles use the
// same sum as their left margin, which lines the allow-edit row up under them.
constexpr int kSubtitleIndent = kOptionIndent + kOptionIcon + 12;
constexpr int kFolderIndent = 12;
// Added to the left margin per nesting level: a folder at depth 2 starts at 12 + 2 * 18 = 48.
constexpr int kFolderDepthStep = 18;

// Style sheets need text, and HexArgb keeps the alpha byte in it: 0x80FF0000 becomes #80ff0000.
QString css(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

// Shows a refused change's text as the error notice, while `page` is shown.
ShareNotify errorNotice(QWidget* page)
{
    // The callback can outlive the page, since a change may still be running when the page closes.
    // The QPointer is then null and the text is dropped.
    return [guard = QPointer<QWidget>(page)](const QString& text) {
        ui::SnackBarOptions options;
        options.tone = ui::AppToast::error;
        if (guard)
            ui::showAppSnackBar(guard, text, options);
    };
}

// Font and colour are read from the parent's theme once, at creation, so a label takes on another
// theme only by being built again.
QLabel* textLabel(const QString& text, QWidget* parent, bool muted = false, bool small = false)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* label = new QLabel(text, parent);
    // Room names and failure texts pass through here. Plain text shows any tags in them literally,
    // where QLabel's default would detect and render them as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(small ? theme.text.bodySmall.font() : theme.text.bodyMedium.font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(muted ? theme.colors.onSurfaceVariant : theme.colors.onSurface)));
    return label;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = textLabel(text, parent);
    label->setFont(ui::themeOf(parent).text.titleMedium.font());
    return label;
}

// A thin line of zero height inside a group.
QWidget* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("shareDivider"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(css(ui::themeOf(parent).colors.outlineVariant)));
    return line;
}

QWidget* centredSpinner(QWidget* parent, int margin)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("shareLoading"));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, margin, 0, margin);
    // Equal stretches on both sides keep the spinner in the middle at any width.
    line->addStretch(1);
    line->addWidget(new ui::ProgressSpinner(32, box));
    line->addStretch(1);
    return box;
}

// A dense switch row under "Share whole library": the switch shows `value`; a flip reports the other.
QWidget* allowEditRow(bool value, const std::optional<QString>& subtitle, bool enabled, std::function<void(bool)> flip,
                      QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("allowEditRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(kSubtitleIndent, 0, 12, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(Text::shareAllowEdit(), row));
    if (subtitle)
        texts->addWidget(textLabel(*subtitle, row, true, true));
    line->addLayout(texts, 1);
    auto* toggle = new ui::PlanSwitch(row);
    toggle->setObjectName(QStringLiteral("allowEditSwitch"));
    toggle->setAccessibleName(Text::shareAllowEdit());
    toggle->setCheckable(true);
    toggle->setChecked(value);
    toggle->setEnabled(enabled);
    // Reports the opposite of the value the row was built with and does not read the switch's own
    // state. A second click before the next redraw therefore asks for the same value again instead
    // of undoing the first.
    QObject::connect(toggle, &QAbstractButton::clicked, row, [toggle, flip = std::move(flip), value] {
        toggle->setFocus(Qt::OtherFocusReason); // an assistive press moves none; the page keeps it on the switch
        flip(!value);
    });
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// One choice of a group, wired to report its value.
template <class Value>
ShareOptionButton* option(char16_t icon, const QString& title, const std::optional<QString>& subtitle, Value value,
                          Value selected, bool enabled, std::function<void(Value)> choose, QWidget* parent)
{
    auto* button = new ShareOptionButton(icon, title, subtitle, parent);
    // The mark comes from the selected value handed in, so the options of a group agree as long as
    // they are built with the same one. Clicking does not move it: the mark changes when the group
    // is built again.
    button->setChecked(value == selected);
    button->setEnabled(enabled);
    // The choice made holds the focus (an assistive press moves none), which the page carries over
    // its redraws until the choice shows again.
    QObject::connect(button, &QAbstractButton::clicked, button, [button, choose = std::move(choose), value] {
        // Must come before the call below: a redraw started by the choice looks for the focused
        // control, and it has to find this button.
        button->setFocus(Qt::OtherFocusReason);
        choose(value);
    });
    return button;
}

QWidget* groupCard(QWidget* content, QWidget* parent)
{
    ui::AppCardConfig config;
    // No padding at the sides, so hover fills and dividers run across the card's full width.
    config.padding = QMargins(0, 4, 0, 4);
    return new ui::AppCard(content, std::move(config), parent);
}

QString profileBlurb(ShareScope scope)
{
    // There is no default branch, so a compiler can warn when a new scope is added. The specific
    // case leaves the switch and shares the final return with any value outside the enum.
    switch (scope) {
    case ShareScope::none:
        return Text::shareProfileIsNone();
    case ShareScope::all:
        return Text::shareProfileIsAll();
    case ShareScope::specific:
        break;
    }
    return Text::shareProfileIsSpecific();
}

// The folder list, or the empty card without folders (or before the library arrived).
QWidget* foldersOrEmpty(const protocol::Ptr<protocol::Library>& library, const FolderGrantIndex& grants, bool busy,
                        FolderGrantList::Choose choose, QWidget* parent)
{
    if (!library || library->folders().empty())
        return makeEmptyFoldersCard(parent);
    // The library is passed by reference and read during construction only. The list copies the
    // names and ids it needs, so it does not depend on the library staying alive.
    return new FolderGrantList(*library, grants, busy, std::move(choose), parent);
}

// The page's scrolling area around `widget`: it holds the focus while a part is redrawn.
QWidget* pageScrollOf(QWidget* widget)
{
    // The search starts at the widget itself and goes upward only, so a scrolling area further
    // down is not found. It matches by object name: rename the area and this returns null.
    for (QWidget* up = widget; up; up = up->parentWidget())
        if (up->objectName() == QLatin1String("pageScroll"))
            return up;
    return nullptr;
}

// Declared ahead because the two collectors call each other: a layout holds widgets, and a widget
// may hold another layout.
void collectFocusable(QWidget* widget, QList<QWidget*>& out);

void collectFromLayout(QLayout* layout, QList<QWidget*>& out)
{
    // Nested layouts are entered at their place in the row or column, which keeps reading order.
    // Spacers have neither a widget nor a layout and are passed over.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget())
            collectFocusable(widget, out);
        else if (QLayout* inner = item->layout())
            collectFromLayout(inner, out);
    }
}

// In the order the layouts place them; a widget without a layout gives its children in order.
void collectFocusable(QWidget* widget, QList<QWidget*>& out)
{
    if (widget->isHidden())
        return; // a part on its way out
    // Tests the Tab bit alone: StrongFocus contains it and is taken, ClickFocus does not and is
    // left out. Disabled controls are collected too, since disabling leaves the policy as it is.
    if (widget->focusPolicy() & Qt::TabFocus)
        out.append(widget);
    // With a layout, children that were not placed in it are not visited. A scroll area has no
    // layout of its own and is entered through the child loop below.
    if (QLayout* layout = widget->layout()) {
        collectFromLayout(layout, out);
        return;
    }
    for (QObject* child : widget->children())
        if (auto* inner = qobject_cast<QWidget*>(child); inner && !inner->isWindow())
            collectFocusable(inner, out);
}

// Parts are rebuilt while others stay, so creation order is not reading order: Tab follows the
// layouts from the top instead.
void chainTabOrder(QWidget* root)
{
    QList<QWidget*> order;
    collectFocusable(root, order);
    // Links neighbours pairwise: for A, B, C it sets A before B, then B before C. With fewer than
    // two controls nothing is changed.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace

// ---- option --------------------------------------------------------------------------------------

ShareOptionButton::ShareOptionButton(char16_t icon, const QString& title, const std::optional<QString>& subtitle,
                                     QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setObjectName(QStringLiteral("shareOption"));
    // Needed for setChecked to have any effect. Clicks still leave the state alone, because the
    // class overrides nextCheckState with an empty body.
    setCheckable(true);
    ui::setAccessibleRole(this, QAccessible::RadioButton); // one choice of its group
    setAccessibleName(title);
    if (subtitle)
        setAccessibleDescription(*subtitle);
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    // The left margin of 76 keeps the labels clear of the radio mark and the icon, which are not
    // child widgets but are drawn in paintEvent.
    column->setContentsMargins(kOptionIndent + kOptionIcon + 12, 10, 12, 10);
    column->setSpacing(2);
    auto* name = textLabel(title, this);
    name->setFont(ui::themeOf(this).text.titleSmall.font());
    // The labels cover much of the button. Letting the mouse through makes clicks on the text
    // count as clicks on the button.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(name);
    if (subtitle) {
        auto* hint = textLabel(*subtitle, this, true, true);
        hint->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(hint);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Title and subtitle wrap, so a narrower column needs a taller button.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ShareOptionButton::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dims what is painted here: mark, icon and focus ring. The labels are child widgets that
    // paint themselves, so this opacity does not reach them.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    if (underMouse() && isEnabled()) {
        QColor hover = QColor::fromRgba(theme.colors.onSurface);
        hover.setAlphaF(0.06);
        painter.fillRect(rect(), hover);
    }
    const quint32 accent = isChecked() ? theme.accent.accentGraphic : theme.colors.onSurfaceVariant;
    const QRectF mark(12, 12, kOptionMark, kOptionMark);
    painter.setPen(QPen(QColor::fromRgba(accent), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the outline. Pulling the 20-pixel square in by 1 on each
    // side keeps the ring's outer edge inside it.
    painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(accent));
        // Pulled in by 5 on each side, the dot is 10 across. The ring's inner edge is 16 across,
        // which leaves a gap of 3 all round.
        painter.drawEllipse(mark.adjusted(5, 5, -5, -5));
    }
    ui::paintIcon(painter, QRectF(kOptionIndent, 12, kOptionIcon, kOptionIcon), m_icon, kOptionIcon, theme.colors.onSurfaceVariant);
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(theme.colors.primary), 2));
        painter.setBrush(Qt::NoBrush);
        // Inset so that the 2-pixel pen is not cut off at the button's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
    }
}

// ---- folders ---------------------------------------------------------------------------------------

FolderGrantList::FolderGrantList(const protocol::Library& library, const FolderGrantIndex& grants, bool busy, Choose choose,
                                 QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("folderGrantList"));
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bool first = true;
    for (const FlatFolder& flat : flattenFolderGrants(library, grants)) {
        // Dividers go between rows, not around them: three folders get two.
        if (!first)
            column->addWidget(divider(content));
        first = false;
        auto* row = new QWidget(content);
        row->setObjectName(QStringLiteral("folderGrantRow"));
        const QString name = QString::fromStdString(flat.folder->name());
        row->setAccessibleName(name);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(kFolderIndent + kFolderDepthStep * flat.depth, 6, 8, 6);
        line->setSpacing(8);
        auto* icon = new QLabel(row);
        icon->setPixmap(ui::glyphIcon(ui::icons::kFolder, 20, theme.colors.onSurfaceVariant).pixmap(20, 20));
        line->addWidget(icon);
        auto* label = new QLabel(row);
        label->setObjectName(QStringLiteral("folderGrantName"));
        label->setTextFormat(Qt::PlainText);
        QFont bold = theme.text.bodyMedium.font();
        bold.setBold(true);
        label->setFont(bold);
        ui::keepElided(label, name); // cut to the row's width once laid out, whole in the tooltip
        label->setText(ui::layoutLine(name));
        label->setToolTip(name);
        label->setMinimumWidth(40);
        // The name's natural width is ignored, so a long name cannot push the level buttons out of
        // the row. It takes the space left over, down to the 40-pixel minimum set above.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(label, 1);
        // The levels travel through the choice widget as ints inside QVariant. The handler below
        // casts them back, so both sides must keep using the enum's int value.
        auto* levels = new ui::AppSegmentedChoice(
            {{Text::shareLevelOff(), QVariant(int(FolderShareLevel::off)), std::nullopt},
             {Text::shareLevelView(), QVariant(int(FolderShareLevel::read)), std::nullopt},
             {Text::shareLevelEdit(), QVariant(int(FolderShareLevel::write)), std::nullopt}},
            QVariant(int(flat.level)), row);
        levels->setObjectName(QStringLiteral("folderGrantLevels"));
        levels->setAccessibleName(Text::shareFolderLevelName(name));
        // Segment labels repeat in each row, so the folder's name is added for screen readers: a
        // segment labelled View in the folder Jazz is announced as "View: Jazz".
        for (int i = 0; i < levels->count(); ++i)
            levels->segment(i)->setAccessibleName(levels->segmentInfo(i).label + QStringLiteral(": ") + name);
        levels->setEnabled(!busy);
        const QString id = QString::fromStdString(flat.folder->id());
        // The level at build time, kept by value because the flattened list is gone once the
        // constructor ends.
        const FolderShareLevel shown = flat.level;
        connect(levels, &ui::AppSegmentedChoice::chosen, row, [choose, id, shown](const QVariant& value) {
            const auto level = FolderShareLevel(value.toInt());
            // Picking the level already shown sends nothing, and an empty callback is tolerated.
            if (level != shown && choose)
                choose(id, level);
        });
        line->addWidget(levels);
        column->addWidget(row);
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(groupCard(content, this));
}

QWidget* makeEmptyFoldersCard(QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* icon = new QLabel(content);
    icon->setPixmap(ui::glyphIcon(ui::icons::kFolderOff, 24, theme.colors.onSurfaceVariant).pixmap(24, 24));
    // Stays beside the first line when the text wraps.
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* text = textLabel(Text::shareNoFolders(), content, true);
    line->addWidget(text, 1);
    auto* card = new ui::AppCard(content, {}, parent);
    card->setObjectName(QStringLiteral("emptyFoldersCard"));
    card->setAccessibleName(Text::shareNoFolders());
    return card;
}

// ---- room section ------------------------------------------------------------------------------------

RoomOverrideSection::RoomOverrideSection(const LibraryShareSettingsInputs& inputs, const protocol::Room& room,
                                         ShareScope profileScope, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_roomName(QString::fromStdString(room.name()))
    , m_profileScope(profileScope)
{
    // The section keeps a reference to the inputs, not a copy, so they must stay alive as long as
    // it is in use. The screen passes its own member.
    setObjectName(QStringLiteral("roomOverrideSection"));
    m_model = new RoomShareModel(inputs.sharingApi, room.id(), errorNotice(this), this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(m_model, &ShareLayerModel::changed, this, &RoomOverrideSection::refresh);
    // Draws the model's current phase. A change signalled while the model was being constructed
    // came before the connection and would otherwise be missed.
    refresh();
}

void RoomOverrideSection::setRoom(const protocol::Room& room)
{
    const QString name = QString::fromStdString(room.name());
    const bool renamed = name != m_roomName;
    // Stored before the model is told, so a redraw caused by the reload already shows the new
    // name. With the same id and the same name nothing happens at all.
    m_roomName = name;
    if (room.id() != m_model->roomId())
        m_model->setRoom(room.id()); // reloads, which redraws
    else if (renamed)
        refresh();
}

void RoomOverrideSection::refresh()
{
    // Must run before the part is replaced, while the focused control still exists. On the first
    // draw there is no old part and m_content is null.
    m_focus.leave(m_content, this, pageScrollOf(this));
    QVBoxLayout* column = ui::replacePart(m_content, this, 8);
    // Read after replacePart, which has put the new part into m_content; taken earlier it would be
    // the old one.
    QWidget* content = m_content;
    m_column->addWidget(content);
    // The control that had the focus takes it back once it shows again, enabled.
    const auto carry = qScopeGuard([this] {
        // The guard runs on each way out, including the early returns for loading and failed. If
        // the control is not back yet, the focus stays waiting for a later redraw.
        if (m_focus.waiting()) {
            m_content->show(); // now, not on the layout's next turn
            m_focus.arrive(this);
        }
    });
    switch (m_model->phase()) {
    case ShareLayerModel::Phase::loading:
        column->addWidget(centredSpinner(content, 24));
        return;
    case ShareLayerModel::Phase::failed: {
        auto* failure = textLabel(AppLocalizations::shareRoomLoadFailed(m_model->failure()), content);
        failure->setObjectName(QStringLiteral("roomShareFailed"));
        // Replaces the normal text colour that textLabel set.
        failure->setStyleSheet(QStringLiteral("color: %1;").arg(css(ui::themeOf(this).colors.error)));
        column->addWidget(failure);
        return;
    }
    case ShareLayerModel::Phase::loaded:
        break;
    }
    // Settings may be dereferenced here because the loading and failed phases have already
    // returned.
    const RoomShareSettings& settings = *m_model->settings();
    // While a change is under way all controls of this part are disabled, so a second change
    // cannot be started from them before the first is settled.
    const bool enabled = !m_model->busy();
    auto* title = heading(AppLocalizations::shareInThisRoom(m_roomName), content);
    title->setObjectName(QStringLiteral("roomShareHeading"));
    column->addWidget(title);
    column->addWidget(textLabel(Text::shareRoomHint(), content, true));

    QPointer<RoomShareModel> model(m_model);
    const std::function<void(ShareMode)> choose = [model](ShareMode mode) {
        // Nothing here waits for the task: its outcome arrives through the model's changed signal,
        // which redraws the section. The name passed along labels the task.
        if (model)
            startDetached(model->chooseMode(mode), QStringLiteral("room sharing mode"));
    };
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("roomShareModes"));
    group->setAccessibleName(Text::shareModeGroupName());
    auto* options = new QVBoxLayout(group);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(0);
    const ShareMode mode = settings.roomOverride.mode;
    options->addWidget(option(ui::icons::kTune, Text::shareModeProfile(), std::optional(profileBlurb(m_profileScope)),
                              ShareMode::useProfile, mode, enabled, choose, group));
    options->addWidget(divider(group));
    options->addWidget(option(ui::icons::kLock, Text::shareModeNone(), std::optional(Text::shareModeNoneHint()), ShareMode::none,
                              mode, enabled, choose, group));
    options->addWidget(divider(group));
    options->addWidget(option(ui::icons::kFolderShared, Text::shareModeAll(), std::optional(Text::shareModeAllHint()),
                              ShareMode::all, mode, enabled, choose, group));
    // The edit switch applies to the library as a whole, so it appears directly under that option
    // and only while it is selected. Specific folders carry their own level instead.
    if (mode == ShareMode::all) {
        options->addWidget(allowEditRow(settings.roomOverride.write, std::nullopt, enabled, [model](bool write) {
            if (model)
                startDetached(model->setWrite(write), QStringLiteral("room sharing write"));
        }, group));
    }
    options->addWidget(divider(group));
    options->addWidget(option(ui::icons::kRuleFolder, Text::shareModeSpecific(), std::optional(Text::shareModeSpecificHint()),
                              ShareMode::specific, mode, enabled, choose, group));
    column->addWidget(groupCard(group, content));
    if (mode == ShareMode::specific) {
        // The library is read afresh at each redraw. This is why a changed library needs no more
        // than a refresh, with the grants taken from settings already loaded.
        column->addWidget(foldersOrEmpty(m_in.library.value(), grantIndexOf(settings.folderGrants), !enabled,
                                         [model](const QString& folderId, FolderShareLevel level) {
                                             if (model)
                                                 startDetached(model->setFolderLevel(folderId, level),
                                                               QStringLiteral("room folder sharing"));
                                         },
                                         content));
    }
}

// ---- page --------------------------------------------------------------------------------------------

LibraryShareSettingsScreen::LibraryShareSettingsScreen(const LibraryShareSettingsInputs& inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
{
    setObjectName(QStringLiteral("libraryShareSettings"));
    setAccessibleName(AppLocalizations::profileLibrarySharing());
    m_model = new ProfileShareModel(m_in.sharingApi, errorNotice(this), this);
    m_column = ui::scrollingPage(this, AppLocalizations::profileLibrarySharing(), QMargins(16, 8, 16, 24));
    m_column->setSpacing(12);

    connect(m_model, &ShareLayerModel::changed, this, &LibraryShareSettingsScreen::refresh);
    // A new library redraws the folder lists without reloading the settings.
    connect(&m_in.library, &StateHolder::changed, this, [this] {
        refresh();
        // Tested after the screen's own refresh, which can both create and remove the section.
        if (m_roomSection)
            m_roomSection->refresh();
    });
    connect(&m_in.room, &StateHolder::changed, this, &LibraryShareSettingsScreen::followRoom);
    // First draw; it also adds the room section if the settings happen to be loaded and a room is
    // set.
    refresh();
}

// Brings the section in line with the current room in one of three ways: remove it, hand it the
// new room, or create it. Calling it again with nothing changed does no harm.
void LibraryShareSettingsScreen::followRoom()
{
    const auto room = m_in.room.value();
    // The profile must be loaded first, because the section is created with the profile's default
    // scope to describe its "use profile" option.
    if (!room || m_model->phase() != ShareLayerModel::Phase::loaded) {
        if (m_roomSection) {
            // Deletion waits for the event loop, so the section is hidden now to vanish at once.
            m_roomSection->hide();
            m_roomSection->deleteLater();
            // The QPointer would clear itself only on the actual deletion. Until then a following
            // call would take the dying section for a live one and hand it the room.
            m_roomSection = nullptr;
        }
        return;
    }
    if (m_roomSection) {
        m_roomSection->setRoom(*room);
        return;
    }
    auto* separator = divider(this);
    separator->setObjectName(QStringLiteral("roomSeparator"));
    m_roomSection = new RoomOverrideSection(m_in, *room, m_model->settings()->defaults.scope, this);
    // The separator goes with the section.
    separator->setParent(m_roomSection);
    // Goes above the section's content and stays there: redraws append their new content at the
    // end of this layout. The cast relies on the section's constructor having installed a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(m_roomSection->layout())->insertWidget(0, separator);
    // Placed before the column's last item, which thus stays last. With the profile at 0 and one
    // item after it, count is 2 and the section lands at 1. Without such an item it would land
    // above the profile.
    m_column->insertWidget(m_column->count() - 1, m_roomSection);
    chainTabOrder(this);
}

void LibraryShareSettingsScreen::refresh()
{
    // Starts from the column's own widget, not from the screen: the search only goes upward, and
    // the scrolling area lies inside the screen.
    m_focus.leave(m_profile, this, pageScrollOf(m_column->parentWidget()));
    QVBoxLayout* column = ui::replacePart(m_profile, this, 12);
    QWidget* content = m_profile;
    // Always index 0, so a rebuilt profile returns to its place above the room section.
    m_column->insertWidget(0, content);
    // The control that had the focus takes it back once it shows again, enabled.
    const auto carry = qScopeGuard([this] {
        if (m_focus.waiting()) {
            m_profile->show(); // now, not on the layout's next turn
            m_focus.arrive(this);
        }
    });

    const auto phase = m_model->phase();
    // A reload rebuilds the room section from scratch once the profile is back.
    if (phase != ShareLayerModel::Phase::loaded && m_roomSection) {
        // Same removal as in followRoom: hide at once, delete later, and clear the pointer so that
        // the section is created anew after loading.
        m_roomSection->hide();
        m_roomSection->deleteLater();
        m_roomSection = nullptr;
    }
    if (phase == ShareLayerModel::Phase::loading) {
        column->addWidget(centredSpinner(content, 48));
        return;
    }
    if (phase == ShareLayerModel::Phase::failed) {
        auto* failure = textLabel(AppLocalizations::shareLoadFailed(m_model->failure()), content);
        failure->setObjectName(QStringLiteral("shareLoadFailed"));
        column->addWidget(failure);
        return;
    }
    const ProfileShareSettings& settings = *m_model->settings();
    const bool enabled = !m_model->busy();
    column->addWidget(textLabel(Text::shareQuestion(), content, true));

    QPointer<ProfileShareModel> model(m_model);
    // One callback serves all three options, each holding its own copy. The guarded pointer turns
    // a call after the model's end into nothing.
    const std::function<void(ShareScope)> choose = [model](ShareScope scope) {
        if (model)
            startDetached(model->chooseScope(scope), QStringLiteral("sharing scope"));
    };
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("shareScopes"));
    group->setAccessibleName(Text::shareScopeGroupName());
    auto* options = new QVBoxLayout(group);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(0);
    const ShareScope scope = settings.defaults.scope;
    options->addWidget(option(ui::icons::kLock, Text::shareScopeNone(), std::optional(Text::shareScopeNoneHint()), ShareScope::none,
                              scope, enabled, choose, group));
    options->addWidget(divider(group));
    options->addWidget(option(ui::icons::kFolderShared, Text::shareScopeAll(), std::optional(Text::shareScopeAllHint()),
                              ShareScope::all, scope, enabled, choose, group));
    if (scope == ShareScope::all) {
        // Unlike the room's switch, this one has a hint line under its title.
        options->addWidget(allowEditRow(settings.defaults.writeDefault, std::optional(Text::shareAllowEditHint()), enabled,
                                        [model](bool write) {
                                            if (model)
                                                startDetached(model->setWriteDefault(write), QStringLiteral("sharing write"));
                                        },
                                        group));
    }
    options->addWidget(divider(group));
    options->addWidget(option(ui::icons::kRuleFolder, Text::shareScopeSpecific(), std::optional(Text::shareScopeSpecificHint()),
                              ShareScope::specific, scope, enabled, choose, group));
    column->addWidget(groupCard(group, content));
    if (scope == ShareScope::specific) {
        column->addWidget(heading(Text::shareFoldersHeading(), content));
        column->addWidget(textLabel(Text::shareFoldersExplain(), content, true));
        column->addWidget(foldersOrEmpty(m_in.library.value(), grantIndexOf(settings.folderGrants), !enabled,
                                         [model](const QString& folderId, FolderShareLevel level) {
                                             if (model)
                                                 startDetached(model->setFolderLevel(folderId, level),
                                                               QStringLiteral("folder sharing"));
                                         },
                                         content));
    }
    // An existing section is left alone. It has its own model and redraws itself, so a change to
    // the profile does not reload the room's settings.
    if (!m_roomSection)
        followRoom();
    // Comes last, since the order is read from the layouts and these must already hold the new
    // profile part and the room section.
    chainTabOrder(this);
}

} // namespace fc::screens
