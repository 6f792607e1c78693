#pragma once
// The two status pills over the library's browse view. UploadQueueChip follows the process-wide
// upload queue (uploads started anywhere, also from the queue panel): what is uploading, what came
// of it, the last failure with "Retry failed uploads", and "Dismiss" once the queue is idle.
// LibraryBusyChip shows a spinner and the progress text while the screen's library operation runs.
// Each pill names itself after its text for assistive technology; its buttons are in the Tab order.

#include "actions/library_actions.h"
#include "actions/upload_queue.h"
#include "screens/library/library_upload_rules.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace fc::ui {
class ProgressSpinner;
}

namespace fc::screens {

class UploadQueueChip final : public QWidget {
    Q_OBJECT
public:
    explicit UploadQueueChip(UploadQueueController& queue, QWidget* parent = nullptr);

    const UploadChipView& view() const { return m_view; }
    QToolButton* retryButton() const { return m_retry; }
    QToolButton* dismissButton() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void applyTheme();

    UploadQueueController& m_queue;
    UploadChipView m_view;
    ui::ProgressSpinner* m_spinner = nullptr;
    QLabel* m_mark = nullptr;
    QLabel* m_text = nullptr;
    QToolButton* m_retry = nullptr;
    QToolButton* m_dismiss = nullptr;
};

class LibraryBusyChip final : public QWidget {
    Q_OBJECT
public:
    explicit LibraryBusyChip(LibraryActions& actions, QWidget* parent = nullptr);

    const BusyChipView& view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<LibraryActions> m_actions;
    BusyChipView m_view;
    ui::ProgressSpinner* m_spinner = nullptr;
    QLabel* m_text = nullptr;
};

} // namespace fc::screens
