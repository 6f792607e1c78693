#pragma once
// The Apple Music tab while no playlist is open: the shown owner's Apple Music library playlists as
// the server lists them, those the user hid moved to the end at 40 % opacity (they still open). A
// long press, a right click or the context-menu key on a row offers to hide it ("Hide "<name>" from
// the top") or to show it again; the hidden ids are kept across starts.
//
// While the list loads a small spinner turns; an owner not signed in to Apple Music gets
// RemoteLinkCta with "Sign in to Apple Music", which opens the server's player page; any other
// failure is told in the error colour; an empty library says so.

#include "screens/library/tabs/library_tab_row.h"
#include "services/library/playlists_api.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace fc {
class HiddenPlaylistIdsNotifier;
class Scheduler;
class ViewedAppleMusicPlaylistsNotifier;
} // namespace fc
namespace fc::ui {
class CoverImagePipeline;
class CoverPicture;
class ElidedLabel;
} // namespace fc::ui

namespace fc::screens {

// A 40 × 40 cover of a streaming playlist: the picture from `coverUrl` with corners rounded at 6 px,
// or (without one, or when it does not load) a rounded square in the raised surface colour with a
// light playlist icon; a 10 px dot in `accent` ringed in the surface colour marks the service.
class RemoteCoverThumb final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 40;

    RemoteCoverThumb(std::optional<QString> coverUrl, quint32 accent, QWidget* parent = nullptr,
                     ui::CoverImagePipeline* pipeline = nullptr);
    ~RemoteCoverThumb() override;

    void setCoverUrl(std::optional<QString> coverUrl);
    bool showsPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> m_coverUrl;
    quint32 m_accent;
    std::unique_ptr<ui::CoverPicture> m_picture;
};

// A centred panel at most 360 px wide: a message and a tonal button with a link icon.
class RemoteLinkCta final : public QWidget {
    Q_OBJECT
public:
    RemoteLinkCta(const QString& message, const QString& buttonLabel, std::function<void()> action, QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }

private:
    QPushButton* m_button;
};

class AppleMusicPlaylistRow final : public LibraryTabRow {
    Q_OBJECT
public:
    static constexpr double kHiddenOpacity = 0.4;

    AppleMusicPlaylistRow(AppleMusicPlaylistSummary summary, ui::CoverImagePipeline* pipeline, QWidget* parent = nullptr);

    void setEntry(const AppleMusicPlaylistSummary& summary, bool hidden);
    const AppleMusicPlaylistSummary& summary() const { return m_summary; }
    bool isHiddenEntry() const { return m_hidden; }
    // The opacity the row is drawn at (1, or 0.4 while hidden).
    double drawnOpacity() const;

private:
    AppleMusicPlaylistSummary m_summary;
    bool m_hidden = false;
    RemoteCoverThumb* m_cover;
    ui::ElidedLabel* m_title;
};

// The one-item menu that hides a playlist from the top of the list or shows it again, at the
// pressed row's centre; the choice goes to `hiddenIds`, a dismissed menu changes nothing.
QCoro::Task<> toggleHiddenStreamingPlaylist(QPointer<QWidget> row, HiddenPlaylistIdsNotifier& hiddenIds, std::string playlistId,
                                            bool hiddenNow, QString playlistName);

class AppleMusicPlaylistsList final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const AppleMusicPlaylistSummary&)> open;
        // Opens the server's Apple Music player page, where the user signs in.
        std::function<void()> signIn;
    };

    // Every reference must outlive the list; it follows the playlists and the hidden ids itself.
    AppleMusicPlaylistsList(const ViewedAppleMusicPlaylistsNotifier& playlists, HiddenPlaylistIdsNotifier& hiddenIds, Actions actions,
                            Scheduler* scheduler, ui::CoverImagePipeline* pipeline, QWidget* parent = nullptr);

    enum class Shows { loading, notLinked, error, empty, list };
    Shows shows() const { return m_shows; }
    // The rows in their shown order.
    const std::vector<AppleMusicPlaylistRow*>& rows() const { return m_rows; }
    RemoteLinkCta* signInPanel() const { return m_cta; }
    QLabel* messageLabel() const { return m_message; }

private:
    void follow();
    void styleMessage();
    void showRows(const std::vector<AppleMusicPlaylistSummary>& playlists);
    AppleMusicPlaylistRow* rowFor(const std::string& id) const;

    const ViewedAppleMusicPlaylistsNotifier& m_playlists;
    HiddenPlaylistIdsNotifier& m_hiddenIds;
    Actions m_actions;
    Scheduler* m_scheduler;
    ui::CoverImagePipeline* m_pipeline;
    Shows m_shows = Shows::loading;
    QStackedLayout* m_stack;
    QWidget* m_spinnerPage;
    QWidget* m_listPage;
    QVBoxLayout* m_column;
    RemoteLinkCta* m_cta;
    QWidget* m_messagePage;
    QLabel* m_message;
    std::vector<AppleMusicPlaylistRow*> m_rows;
    std::vector<QWidget*> m_dividers;
};

} // namespace fc::screens
