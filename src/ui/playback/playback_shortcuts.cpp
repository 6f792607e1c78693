#include "ui/playback/playback_shortcuts.h"

#include "ui/playback/shortcuts_sheet.h"
#include "util/detached_task.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace fc::ui {

namespace {

using audio::PlaybackSupport;

std::optional<MediaKey> mediaKeyOf(int key)
{
    switch (key) {
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay: // the play/pause key of most keyboards on X11 and Wayland
        return MediaKey::playPause;
    case Qt::Key_MediaNext:
        return MediaKey::next;
    case Qt::Key_MediaPrevious:
        return MediaKey::previous;
    default:
        return std::nullopt;
    }
}

bool isStudioKey(int key)
{
    switch (key) {
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
    case Qt::Key_0: // main row and numeric keypad alike
    case Qt::Key_B:
    case Qt::Key_S:
    case Qt::Key_V:
        return true;
    default:
        return false;
    }
}

// Keys a focused control may use before they act as shortcuts.
bool focusedControlsFirst(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Right || key == Qt::Key_Left || isStudioKey(key);
}

bool isHandledKey(int key)
{
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Right:
    case Qt::Key_Left:
    case Qt::Key_K:
    case Qt::Key_Question:
    case Qt::Key_Slash:
        return true;
    default:
        return mediaKeyOf(key).has_value() || isStudioKey(key);
    }
}

// A song (not a break) played through one of the ways whose speed can change.
bool songWithTempo(const audio::PlayerState& state)
{
    const auto& item = state.item();
    if (!item || item->kind() != protocol::QueueItemKind::track)
        return false;
    switch (state.support()) {
    case PlaybackSupport::uploaded:
    case PlaybackSupport::youtubeRemote:
    case PlaybackSupport::appleMusicRemote:
        return true;
    default:
        return false;
    }
}

QCoro::Task<> openStandardSheet(QWidget* context)
{
    return showShortcutsSheet(context);
}

} // namespace

bool transportAllowed(const audio::PlayerState& state)
{
    return state.item() && state.canControlTransport();
}

bool runMediaKey(PlaybackActions& actions, MediaKey key)
{
    switch (key) {
    case MediaKey::playPause:
        if (!transportAllowed(actions.playerState()))
            return false;
        actions.togglePlayPause();
        return true;
    case MediaKey::next:
        if (!actions.inRoom())
            return false;
        actions.next();
        return true;
    case MediaKey::previous:
        if (!actions.inRoom())
            return false;
        actions.previous();
        return true;
    }
    return false;
}

QString tooltipWithShortcut(const QString& label, const QString& shortcut)
{
    return label + QStringLiteral(" (") + shortcut + QLatin1Char(')');
}

bool isTextInput(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* line = qobject_cast<const QLineEdit*>(w))
            return !line->isReadOnly();
        if (auto* text = qobject_cast<const QTextEdit*>(w))
            return !text->isReadOnly();
        if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
            return !plain->isReadOnly();
        if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
            return !spin->isReadOnly();
        if (auto* combo = qobject_cast<const QComboBox*>(w))
            return combo->isEditable();
    }
    return false;
}

PlaybackShortcuts::PlaybackShortcuts(PlaybackActions& actions, QWidget* root, SheetOpener openSheet, QObject* parent)
    : QObject(parent)
    , m_actions(actions)
    , m_root(root)
    , m_openSheet(openSheet ? std::move(openSheet) : SheetOpener(openStandardSheet))
{
    qApp->installEventFilter(this);
}

PlaybackShortcuts::~PlaybackShortcuts()
{
    *m_alive = false;
    if (qApp)
        qApp->removeEventFilter(this);
}

// A key press reaches the window first and then the focused widget and its parents, each passing
// through the application's filters. The keys that act from anywhere (media keys, Ctrl+K, the
// shortcuts sheet) act on the window's delivery, before any widget. The keys a focused control may
// use (Space presses a button, a switch or a row; arrows move in lists, sliders and steppers;
// letters search a list) go to the focused widget first and act only when it and every parent passed
// them on, as they arrive at the root view's own window; a key handled in another window (a file
// dialog) never acts.
bool PlaybackShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (watched->isWindowType())
        return !focusedControlsFirst(key.key()) && handleKey(key);
    if (m_root && watched == m_root->window() && focusedControlsFirst(key.key()))
        return handleKey(key);
    return false;
}

bool PlaybackShortcuts::handleKey(const QKeyEvent& event)
{
    const int key = event.key();
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat() || !isHandledKey(key))
        return false;
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool control = mods.testFlag(Qt::ControlModifier);
    const bool meta = mods.testFlag(Qt::MetaModifier);

    if (const std::optional<MediaKey> media = mediaKeyOf(key))
        return runMediaKey(m_actions, *media);

    if (key == Qt::Key_K) {
        if (!control && !meta)
            return false;
        if (m_actions.inRoom())
            m_actions.showMusicDestination();
        m_actions.focusLibrarySearch();
        return true;
    }

    if (isTextInput(QApplication::focusWidget()))
        return false;

    if (key == Qt::Key_Question || (key == Qt::Key_Slash && mods.testFlag(Qt::ShiftModifier))) {
        if (m_sheetOpen)
            return true;
        return openSheet();
    }

    if (isStudioKey(key))
        return handleStudioKey(event);

    if (key == Qt::Key_Space) {
        if (!transportAllowed(m_actions.playerState()))
            return false;
        m_actions.togglePlayPause();
        return true;
    }

    if (!control)
        return false;
    if (key == Qt::Key_Right || key == Qt::Key_Left) {
        if (!m_actions.inRoom())
            return false;
        if (key == Qt::Key_Right)
            m_actions.next();
        else
            m_actions.previous();
        return true;
    }
    return false;
}

bool PlaybackShortcuts::handleStudioKey(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return false;
    if (!m_actions.inRoom())
        return false;
    const audio::PlayerState state = m_actions.playerState();
    switch (event.key()) {
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
        if (!songWithTempo(state))
            return false;
        m_actions.stepTempo(event.key() == Qt::Key_BracketRight);
        return true;
    case Qt::Key_0:
        if (!songWithTempo(state))
            return false;
        m_actions.resetSpeed();
        return true;
    case Qt::Key_B:
        m_actions.addBreakNext();
        return true;
    case Qt::Key_S: {
        const auto& item = state.item();
        if (!item || item->kind() != protocol::QueueItemKind::track || !item->randomSource())
            return false;
        m_actions.rerollRandomItem(QString::fromStdString(item->id()));
        return true;
    }
    case Qt::Key_V:
        return m_actions.toggleStageView();
    default:
        return false;
    }
}

bool PlaybackShortcuts::openSheet()
{
    if (!m_root)
        return false;
    m_sheetOpen = true;
    auto run = [](QCoro::Task<> sheet, std::shared_ptr<bool> alive, PlaybackShortcuts* self) -> QCoro::Task<> {
        co_await std::move(sheet);
        if (*alive)
            self->m_sheetOpen = false;
    };
    QCoro::Task<> sheet = m_openSheet(m_root);
    startDetached(run(std::move(sheet), m_alive, this), QStringLiteral("keyboard shortcuts sheet"));
    return true;
}

} // namespace fc::ui
