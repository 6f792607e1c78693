/*
 * Shows a sheet with Cancel and Save around a body the caller makes, and runs the change behind
 * Save as a detached task. The click handler asks saveOf what to send; saveSheet awaits that and
 * either closes the sheet or reports the failure and leaves it open for another try. A shared flag
 * lets one save run at a time.
 */
#include "screens/plans/flow/plan_save_sheet.h"

#include "l10n/app_localizations.h"
#include "l10n/round_texts.h"
#include "screens/home/room_parts.h"
#include "screens/plans/plan_dialogs.h"
#include "services/rest/humanize_error.h"
#include "ui/overlays/app_sheet.h"
#include "util/detached_task.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <exception>
#include <memory>

namespace fc::screens {

using L = l10n::AppLocalizations;

namespace {

// One Save: closes the sheet once the change went through, else says why and leaves it open.
QCoro::Task<> saveSheet(PlanSheetSend send, QPointer<ui::ModalOverlay> sheet, QPointer<QWidget> content, std::shared_ptr<bool> running)
{
    std::exception_ptr failure;
    try {
        co_await send();
    } catch (...) {
        failure = std::current_exception();
    }
    *running = false;
    if (!failure) {
        // The user may have cancelled while the request ran, so the sheet can be closed or
        // destroyed by now.
        if (sheet && !sheet->isClosed())
            sheet->close(QVariant(true));
        co_return;
    }
    showPlanFailure(content, l10n::RoundTexts::saveFailed(humanizeError(failure)));
}

} // namespace

QCoro::Task<> showPlanSaveSheet(QWidget* view, PlanSaveSheet sheet)
{
    std::function<QWidget*(ui::SheetRoute&)> build = [sheet = std::move(sheet)](ui::SheetRoute& route) -> QWidget* {
        QWidget* body = sheet.makeBody(&route);
        QPushButton* cancel = room_parts::glyphButton(L::cancelButton(), std::nullopt, QStringLiteral("text"), false, &route);
        cancel->setObjectName(sheet.buttonsName + QStringLiteral("Cancel"));
        QPushButton* save = room_parts::glyphButton(L::saveButton(), std::nullopt, QString(), false, &route);
        save->setObjectName(sheet.buttonsName + QStringLiteral("Save"));
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.dismiss(); });
        // Shared with the running task, which can outlive the sheet and still has to clear the
        // flag.
        auto busy = std::make_shared<bool>(false);
        QObject::connect(save, &QAbstractButton::clicked, body, [saveOf = sheet.saveOf, taskName = sheet.taskName, body, busy, &route] {
            if (*busy)
                return;
            // Three outcomes: no value keeps the sheet open and sends nothing, an empty function
            // closes it as saved without a request, and a real one is sent.
            std::optional<PlanSheetSend> send = saveOf(body);
            if (!send)
                return;
            if (!*send) {
                route.close(QVariant(true));
                return;
            }
            *busy = true;
            // The flag is set before the start because a QCoro task begins to run at once. If it
            // finished without waiting, setting the flag afterwards would leave Save blocked.
            startDetached(saveSheet(std::move(*send), QPointer<ui::ModalOverlay>(&route), QPointer<QWidget>(body), busy), taskName);
        });
        auto* frame = new ui::AppSheetFrame(sheet.title, sheet.subtitle, sheet.icon, body, {cancel, save}, &route);
        frame->setObjectName(sheet.frameName);
        return frame;
    };
    // The value the sheet closes with is dropped; the caller learns only that the sheet has ended.
    co_await ui::showAppSheetValue(view, std::move(build));
}

} // namespace fc::screens
