#pragma once
// The one list of the library source picker: the pick-this-folder row, the empty hint, section
// headers, folder rows, song rows and playlist rows, in one scrolling item view.
//
// Rows are painted, not built as widgets, so only the rows in view cost anything; a folder row's
// song count (a pass over the whole library) is counted the first time the row is painted or read,
// never for rows nobody sees. Each row is one item with its text as accessible name; a click, Enter,
// Return or Space chooses it.

#include "protocol/track.h"
#include "ui/components/icons.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fc::ui {

enum class PickerEntryKind { folderCta, emptyHint, sectionHeader, folder, song, playlist };

struct PickerEntry {
    PickerEntryKind kind = PickerEntryKind::song;
    QString title;
    QString subtitle;
    char16_t icon = 0;
    std::optional<quint32> iconColor; // none: the muted text colour
    // A folder row counts its songs only when drawn: this gives the second line then.
    std::function<QString()> lazySubtitle;
    std::optional<std::string> folderId;
    protocol::Ptr<protocol::Track> track;
    protocol::Ptr<protocol::Playlist> playlist;
};

class PickerListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, SubtitleRole, IconRole, IconColorRole };

    using QAbstractListModel::QAbstractListModel;

    void setEntries(std::vector<PickerEntry> entries);
    const std::vector<PickerEntry>& entries() const { return m_entries; }
    const PickerEntry* entry(int row) const;
    // How many rows have had their second line worked out (the lazy counts), for tests and tools.
    int resolvedSubtitles() const { return m_resolved; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString subtitleOf(int row) const;

    std::vector<PickerEntry> m_entries;
    mutable std::vector<std::optional<QString>> m_subtitles;
    mutable int m_resolved = 0;
};

class PickerRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class PickerListView final : public QListView {
    Q_OBJECT
public:
    explicit PickerListView(QWidget* parent = nullptr);

    PickerListModel* pickerModel() const { return m_model; }
    // Chooses row `row` as a click does (nothing for a header or the empty hint).
    void choose(int row);
    // Takes the keyboard focus on the first row that can be chosen (the list itself when none can),
    // as a folder just opened does.
    void focusFirstChoice();
    // Called before a wheel scroll moves the list: gets the pixels asked for (positive: towards the
    // end) and whether the list shows its top, and answers the pixels the list should still move.
    void setScrollShare(std::function<double(double dy, bool atTop)> share) { m_share = std::move(share); }

signals:
    void chosen(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    PickerListModel* m_model;
    std::function<double(double, bool)> m_share;
};

// Presents every picker list to assistive technology as a list of rows, each chosen by its press.
void installPickerListAccessibility();

// A colour as a style sheet value.
QString pickerCss(quint32 argb);

// A glyph of the Material Icons font for a song's kind.
char16_t trackSourceGlyph(const protocol::Track& track);

// The pickers' glyph names that the plan pickers still use.
namespace pickerIcons {
inline constexpr char16_t kShuffle = icons::kShuffle;
inline constexpr char16_t kPlaylist = icons::kPlaylistPlay;
inline constexpr char16_t kVolumeOff = icons::kVolumeOff;
inline constexpr char16_t kRepeat = icons::kRepeat;
inline constexpr char16_t kMusicNote = icons::kMusicNote;
} // namespace pickerIcons

} // namespace fc::ui
