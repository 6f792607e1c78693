/*
 * Runs the two kinds of room settings sheet, from opening to closing. A live sheet is made, put in
 * a fitted sheet and attached; from then on each room change goes through followRoom(), which
 * reads the subject again and either shows it or empties the body and asks the closer to check. A
 * draft sheet is built inside its route with a frame around it; music picks and volume moves go
 * into the subclass's working copy, each followed by sync(), and save() sends that copy. The
 * subclass hooks do the reading, sending and showing, while this code fixes the order in which
 * they run.
 */
#include "screens/queue/settings/queue_sheet_frame.h"

#include "l10n/app_localizations.h"
#include "screens/home/room_parts.h"
#include "screens/queue/settings/queue_sheet_parts.h"
#include "ui/components/icons.h"
#include "ui/components/settings/labeled_slider.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QPushButton>

#include <cmath>

namespace fc::screens {

using Text = l10n::AppLocalizations;

// ---- every sheet ----

QueueSettingsSheet::QueueSettingsSheet(const QueueSettingsServices& services, const QString& objectName, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(objectName);
}

// Hands `sent` back unchanged, so a caller can show the notice and branch on the result in one
// expression, as save() does.
bool QueueSettingsSheet::report(bool sent)
{
    if (!sent)
        ui::showRoomChangeNotSaved(this);
    return sent;
}

// ---- live sheets ----

LiveSettingsSheet::LiveSettingsSheet(const QueueSettingsServices& services, const QString& objectName, const QString& accessibleName)
    : QueueSettingsSheet(services, objectName, nullptr)
{
    setAccessibleName(accessibleName);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_content = new QWidget(this);
    outer->addWidget(m_content);
    // The empty body while the subject is gone: 1 px.
    m_empty = new QWidget(this);
    m_empty->setFixedHeight(1);
    // Hidden until followRoom() finds the subject gone; from then on followRoom() swaps it with
    // m_content, so one of the two is shown at a time.
    m_empty->hide();
    outer->addWidget(m_empty);
}

// Call it once, with an overlay that is not null. attached() comes before the first followRoom(),
// so parts a subclass makes there exist when showSubject() runs. The closer must also exist by
// then, because followRoom() uses it at once if the subject is already gone.
void LiveSettingsSheet::attach(ui::ModalOverlay* overlay)
{
    m_overlay = overlay;
    attached();
    m_closer = new GoneSheetCloser(overlay, [this] { return gone(); });
    connect(&m_services.room, &StateHolder::changed, this, [this] { followRoom(); });
    followRoom();
}

// Safe to repeat: each run works out the whole state from the room again. If the subject comes
// back before the queued close runs, the content is shown again and the closer's second test
// leaves the sheet open.
void LiveSettingsSheet::followRoom()
{
    if (!readSubject()) {
        m_content->hide();
        m_empty->show();
        refitSheet(m_overlay);
        m_closer->check();
        return;
    }
    m_content->show();
    m_empty->hide();
    showSubject();
    // Comes after showSubject(), which may have changed how tall the body is.
    refitSheet(m_overlay);
}

QCoro::Task<> runLiveSettingsSheet(QWidget* context, std::function<LiveSettingsSheet*()> make)
{
    // Tested before make(), because a live body is made without a parent: with no window to open
    // in, nothing would own it.
    if (!context || !context->window())
        co_return;
    LiveSettingsSheet* sheet = make();
    ui::ModalOverlay* overlay = openFittedSheet(context, sheet);
    sheet->attach(overlay);
    co_await overlay->closed();
}

// ---- draft sheets ----

DraftSettingsSheet::DraftSettingsSheet(const QueueSettingsServices& services, ui::ModalOverlay& route, const QString& objectName,
                                       QWidget* parent)
    : QueueSettingsSheet(services, objectName, parent)
    , m_route(route)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 4, 0, 8);
    m_column->setSpacing(8);
}

void DraftSettingsSheet::setFrame(ui::AppSheetFrame*) {}

// On failure the route is left open and the working copy untouched, so the user can press "Save"
// again.
bool DraftSettingsSheet::save()
{
    if (!report(send()))
        return false;
    // Closes with a value of true, where "Cancel" dismisses the route without one.
    m_route.close(QVariant(true));
    return true;
}

QCoro::Task<> DraftSettingsSheet::pickFiller()
{
    if (!m_services.pickFiller)
        co_return;
    // The sheet can be destroyed while the picker is open, so after the co_await this pointer is
    // tested before any member is used. No pick leaves the copy as it was.
    const QPointer<DraftSettingsSheet> self(this);
    const std::optional<ui::FillerPick> pick = co_await m_services.pickFiller(this, filler());
    if (!self || !pick)
        co_return;
    takeFiller(*pick);
}

// Shared by the picker and the same-song switch. The copy changes first, since sync() shows what
// the copy holds.
void DraftSettingsSheet::takeFiller(const ui::FillerPick& pick)
{
    pickInto(pick);
    sync();
}

QAbstractButton* DraftSettingsSheet::makePickButton(const char* objectName, const QString& task, QWidget* parent)
{
    QPushButton* pick = room_parts::glyphButton(QString(), ui::icons::kLibraryMusic, QStringLiteral("outlined"), false, parent);
    pick->setObjectName(QString::fromLatin1(objectName));
    pick->setVisible(bool(m_services.pickFiller));
    // A click handler cannot await, so the coroutine is started detached.
    connect(pick, &QAbstractButton::clicked, this, [this, task] { startDetached(pickFiller(), task); });
    return pick;
}

// Reads filler() straight away, so the working copy must be filled before this call. It must also
// run before showSameSong(), which uses the slot made here.
DraftSettingsSheet::MusicParts DraftSettingsSheet::addMusicParts(QVBoxLayout& layout, QWidget* parent, const char* cardName,
                                                                 const char* volumeName)
{
    auto* card = new ui::FillerSummaryCard(filler(), parent);
    card->setObjectName(QString::fromLatin1(cardName));
    layout.addWidget(card);
    // An empty place kept between the card and the slider, so a switch made later still lands
    // there and not below the slider.
    m_sameSongSlot = new QWidget(parent);
    auto* sameSong = new QVBoxLayout(m_sameSongSlot);
    sameSong->setContentsMargins(0, 0, 0, 0);
    sameSong->setSpacing(0);
    layout.addWidget(m_sameSongSlot);
    auto* volume = new ui::LabeledSlider(m_services.scheduler,
                                         {.label = Text::breakSheetVolume(),
                                          .max = 100,
                                          .divisions = 20,
                                          .format = [](double value) { return QString::number(std::lround(value)) + QStringLiteral("%"); },
                                          .onChanged =
                                              [this](double value) {
                                                  // Rounds instead of cutting off: a slider value of
                                                  // 34.9999 is stored as 35, where a plain cast would
                                                  // give 34. The label's format rounds the same way,
                                                  // so text and copy agree.
                                                  volumeInto(int(std::lround(value)));
                                                  sync();
                                              }},
                                         parent, ui::LabeledSliderLook::sheet);
    volume->setObjectName(QString::fromLatin1(volumeName));
    layout.addWidget(volume);
    return {card, volume};
}

// The switch is made once and then only given new folders. Hiding the slot instead of deleting the
// switch lets it return when a folder is picked again.
void DraftSettingsSheet::showSameSong(const ui::FillerFolder* folder)
{
    if (folder) {
        if (!m_sameSong) {
            m_sameSong = new ui::FillerSameSongToggle(*folder, [this](ui::FillerFolder changed) { takeFiller(changed); }, m_sameSongSlot);
            m_sameSongSlot->layout()->addWidget(m_sameSong);
        }
        m_sameSong->setFolder(*folder);
    }
    m_sameSongSlot->setVisible(folder != nullptr);
}

namespace {

// The sheet's "Cancel" and "Save" in the frame.
ui::AppSheetFrame* frameAround(const DraftSheetLook& look, DraftSettingsSheet* body, ui::ModalOverlay& route)
{
    QPushButton* cancel = room_parts::glyphButton(Text::cancelButton(), std::nullopt, QStringLiteral("text"), false, &route);
    cancel->setObjectName(QStringLiteral("breakSheetCancel"));
    QPushButton* confirm = room_parts::glyphButton(Text::saveButton(), std::nullopt, QString(), false, &route);
    confirm->setObjectName(QStringLiteral("breakSheetSave"));
    QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.dismiss(); });
    // The result of save() can be dropped here, as save() has already closed the route or shown
    // the notice. With the body as context, the connection ends when the body does.
    QObject::connect(confirm, &QAbstractButton::clicked, body, [body] { body->save(); });
    auto* frame = new ui::AppSheetFrame(look.title, look.subtitle, ui::icons::kTimer, body, {cancel, confirm}, &route);
    frame->setObjectName(look.frameName);
    return frame;
}

} // namespace

// Both `look` and `make` are taken by value, so they live in the coroutine's own frame and do not
// depend on the caller's objects while the sheet is open.
QCoro::Task<> showDraftSettingsSheet(QWidget* context, DraftSheetLook look, std::function<DraftSettingsSheet*(ui::ModalOverlay& route)> make)
{
    // A named builder: a lambda made inside the awaited expression would be a temporary of the
    // coroutine's full-expression.
    std::function<QWidget*(ui::SheetRoute&)> build = [look, make](ui::SheetRoute& route) -> QWidget* {
        DraftSettingsSheet* body = make(route);
        ui::AppSheetFrame* frame = frameAround(look, body, route);
        // The frame needs the body to be built, so the body learns of its frame only here; a
        // subclass cannot use the frame in its constructor.
        body->setFrame(frame);
        return frame;
    };
    co_await ui::showAppSheetValue(context, std::move(build));
}

} // namespace fc::screens
