#include "ui/plan/filler_pick.h"

#include "l10n/app_localizations.h"
#include "ui/overlays/app_sheet.h"
#include "ui/components/theme_scope.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fc::ui {

using L = l10n::AppLocalizations;

FillerPick fillerPickOf(FillerSourceKind kind, const QString& id, const FillerPick& current)
{
    switch (kind) {
    case FillerSourceKind::none:
        return FillerNone{};
    case FillerSourceKind::song:
        return FillerTrack{id};
    case FillerSourceKind::playlist:
        return FillerPlaylist{id};
    case FillerSourceKind::folder: {
        const auto* same = std::get_if<FillerFolder>(&current);
        return FillerFolder{id, same && same->folderId == id && same->sameSong};
    }
    }
    return FillerNone{};
}

namespace {

bool isCurrent(FillerSourceKind kind, const QString& id, const FillerPick& current)
{
    switch (kind) {
    case FillerSourceKind::none:
        return isFillerNone(current);
    case FillerSourceKind::song:
        return std::holds_alternative<FillerTrack>(current) && std::get<FillerTrack>(current).trackId == id;
    case FillerSourceKind::playlist:
        return std::holds_alternative<FillerPlaylist>(current) && std::get<FillerPlaylist>(current).playlistId == id;
    case FillerSourceKind::folder:
        return std::holds_alternative<FillerFolder>(current) && std::get<FillerFolder>(current).folderId == id;
    }
    return false;
}

QWidget* pickerBody(SheetRoute& route, const FillerPick& current, const FillerSources& sources)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const AppTheme& theme = themeOf(&route);
    auto addRow = [&](FillerSourceKind kind, const QString& id, const QString& name) {
        auto* row = new QPushButton(name, body);
        row->setProperty("variant", QStringLiteral("text"));
        row->setCheckable(true);
        row->setChecked(isCurrent(kind, id, current));
        row->setStyleSheet(QStringLiteral("text-align: left;"));
        QObject::connect(row, &QPushButton::clicked, &route,
                         [&route, kind, id, current] { route.close(QVariant::fromValue(fillerPickOf(kind, id, current))); });
        column->addWidget(row);
    };
    auto addSection = [&](const QString& heading, FillerSourceKind kind, const QList<FillerSource>& list) {
        if (list.isEmpty())
            return;
        auto* label = new QLabel(heading, body);
        label->setFont(theme.text.labelLarge.font());
        label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme.colors.onSurfaceVariant).name(QColor::HexArgb)));
        column->addSpacing(8);
        column->addWidget(label);
        for (const FillerSource& source : list)
            addRow(kind, source.id, source.name);
    };
    addRow(FillerSourceKind::none, {}, L::fillerPickerNone());
    addSection(L::fillerPickerSongs(), FillerSourceKind::song, sources.songs);
    addSection(L::fillerPickerPlaylists(), FillerSourceKind::playlist, sources.playlists);
    addSection(L::fillerPickerFolders(), FillerSourceKind::folder, sources.folders);
    return body;
}

} // namespace

QCoro::Task<std::optional<FillerPick>> showFillerPicker(QWidget* context, FillerPick current, FillerSources sources)
{
    std::function<QWidget*(SheetRoute&)> builder = [current, sources](SheetRoute& route) -> QWidget* {
        return new AppSheetFrame(L::fillerPickerTitle(), std::nullopt, icons::kQueueMusic, pickerBody(route, current, sources));
    };
    co_return co_await showAppSheet<FillerPick>(context, std::move(builder));
}

} // namespace fc::ui
