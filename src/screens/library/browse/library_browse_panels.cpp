// The widgets the browse view shows among its painted items: the error banner's text, the empty
// folder's panel with its "upload" and "import" actions, and the offer to sort songs into dances.
#include "screens/library/browse/library_browse_view.h"

#include "l10n/app_localizations.h"
#include "l10n/library_browse_texts.h"
#include "screens/library/library_screen.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"

#include <QLabel>
#include <QPushButton>

namespace fc::screens {

using l10n::LibraryBrowseTexts;

// An error that is set but empty counts as none, so m_bannerText is either unset or holds visible
// text. The label is looked up by object name inside the existing banner, so renaming
// "libraryErrorText" where the banner is built would silently stop updates here. When the error
// clears, the label keeps its old words.
void LibraryBrowseView::updateBanner()
{
    const std::optional<QString> error = m_screen.actions().status().value().error;
    m_bannerText = error && !error->isEmpty() ? error : std::nullopt;
    if (m_banner && m_bannerText)
        if (auto* text = m_banner->findChild<QLabel*>(QStringLiteral("libraryErrorText")))
            text->setText(*m_bannerText);
}

void LibraryBrowseView::updateEmpty()
{
    // A phantom counts as content, so the empty panel gives way to it even with no folders or
    // songs.
    const bool empty = m_folders.empty() && m_songs.empty() && !m_phantom;
    const bool root = !m_screen.folderId().has_value();
    const bool busy = m_screen.actions().busy();
    if (!empty) {
        if (m_empty) {
            // deleteLater frees the panel only once control is back in the event loop; without
            // hide it would stay on screen over the items until then.
            m_empty->hide();
            m_empty->deleteLater();
        }
        return;
    }
    // Root picks the title and busy decides which buttons are enabled, so a standing panel is kept
    // while both match the values it was built with.
    if (m_empty && m_emptyRoot == root && m_emptyBusy == busy)
        return;
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
    }
    const ui::AppTheme& theme = ui::themeOf(&m_screen);
    auto* upload = new QPushButton(ui::glyphIcon(ui::icons::kUploadFile, 18, theme.colors.onPrimary), LibraryBrowseTexts::uploadFiles());
    upload->setObjectName(QStringLiteral("libraryUploadFiles"));
    upload->setAccessibleName(LibraryBrowseTexts::uploadFiles());
    upload->setEnabled(static_cast<bool>(m_in.pickAndUpload) && !busy);
    // The click reads m_in afresh through this rather than a callback copied at build time, hence
    // the second test. Passing this as context ends the connection when the view is destroyed.
    connect(upload, &QPushButton::clicked, this, [this] {
        if (m_in.pickAndUpload)
            m_in.pickAndUpload();
    });
    QList<QWidget*> actions{upload};
    // A link lands in the own library only (the server's import takes no owner): a member's empty
    // folder offers no import that would land elsewhere.
    if (m_screen.showsOwnLibrary()) {
        auto* import = new QPushButton(ui::glyphIcon(ui::icons::kLink, 18, theme.accent.accentText), LibraryBrowseTexts::importUrl());
        import->setObjectName(QStringLiteral("libraryImportUrl"));
        import->setAccessibleName(LibraryBrowseTexts::importUrl());
        import->setProperty("variant", QStringLiteral("outlined"));
        import->setEnabled(!busy);
        connect(import, &QPushButton::clicked, this, [this] { m_screen.importFromUrlDialog(); });
        actions << import;
    }
    // Being a child of the viewport, the panel lies over the painted items and is destroyed along
    // with the viewport.
    auto* panel = new ui::AppEmptyState({.icon = ui::icons::kLibraryMusic,
                                         .title = root ? LibraryBrowseTexts::emptyLibrary() : LibraryBrowseTexts::emptyFolder(),
                                         .message = m_screen.showsOwnLibrary() ? LibraryBrowseTexts::emptyMessage()
                                                                               : LibraryBrowseTexts::emptyMessageWithoutLinks(),
                                         .actions = actions,
                                         .size = ui::AppEmptyStateSize::regular,
                                         .maxWidth = 360},
                                        viewport());
    panel->setObjectName(QStringLiteral("libraryEmptyFolder"));
    // Qt leaves a child hidden when it is added to a parent already on screen, so it needs an
    // explicit show.
    panel->show();
    m_empty = panel;
    // These two values are what the early return above compares on the next call; they must be
    // stored with each new panel.
    m_emptyRoot = root;
    m_emptyBusy = busy;
}

void LibraryBrowseView::updateOffer()
{
    // Offered for the library shown once its proposals are made (a worker's job); meanwhile none.
    m_suggestions.clear();
    // Proposals exist only for a library's root that may be written to; in any other case the list
    // stays cleared.
    if (m_canWrite && !m_screen.folderId() && m_in.danceSort) {
        m_in.danceSort->prepare(m_screen.library());
        // No value means the proposals are not ready, and it is treated like an empty list. A
        // later call has to pick them up.
        m_suggestions = m_in.danceSort->suggestionsFor(m_screen.library()).value_or(QList<DanceSortSuggestion>());
    }
    // With nothing to offer, the button keeps its former label; showing or hiding it is not done
    // here.
    if (m_offer && !m_suggestions.isEmpty()) {
        const QString label = l10n::AppLocalizations::librarySortIntoDances(m_suggestions.size());
        m_offer->setText(label);
        m_offer->setAccessibleName(label);
    }
}

} // namespace fc::screens
