#pragma once
// The keyboard shortcuts sheet: a read-only reference of the application keys, the keys at the
// studio PC and the media keys, each row its key caps beside what the keys do. It only lists them;
// the playback keys and the full-screen key handler act on them.

#include "l10n/app_localizations.h"
#include "l10n/settings_texts.h"
#include "ui/components/icons.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace fc::ui {

inline constexpr int kShortcutsSheetMaxWidth = 480;
// The key caps' column; a row's caps wrap inside it while the label keeps its place.
inline constexpr int kShortcutKeyColumnWidth = 120;
inline constexpr int kKeyCapMinWidth = 30;

using CatalogueText = QString (*)();

// One key cap: an icon (drawn instead of the text, which becomes its spoken label) or its name.
struct ShortcutKey {
    std::optional<char16_t> icon;
    CatalogueText label;
};

// One row: the keys pressed together, left to right, and what they do.
struct ShortcutEntry {
    std::vector<ShortcutKey> keys;
    CatalogueText label;
};

// The modifier reads "Ctrl" on every platform; "Slash" is the word, not the character.
using ShortcutTexts = l10n::SettingsTexts;
using MainTexts = l10n::AppLocalizations;
inline const std::vector<ShortcutEntry> kAppShortcuts{
    {{{std::nullopt, &ShortcutTexts::keySpace}}, &MainTexts::shortcutPlayPauseAction},
    {{{std::nullopt, &ShortcutTexts::keyCtrl}, {ui::icons::kArrowForward, &ShortcutTexts::keyRightArrow}}, &MainTexts::shortcutNextAction},
    {{{std::nullopt, &ShortcutTexts::keyCtrl}, {ui::icons::kArrowBack, &ShortcutTexts::keyLeftArrow}}, &MainTexts::shortcutPreviousAction},
    {{{std::nullopt, &ShortcutTexts::keyCtrl}, {std::nullopt, &ShortcutTexts::keyK}}, &ShortcutTexts::shortcutSearchAction},
    {{{std::nullopt, &ShortcutTexts::keyF11}}, &ShortcutTexts::shortcutFullScreenAction},
    {{{std::nullopt, &ShortcutTexts::keyEsc}}, &ShortcutTexts::shortcutLeaveFullScreenAction},
    {{{std::nullopt, &ShortcutTexts::keyShift}, {std::nullopt, &ShortcutTexts::keySlash}}, &ShortcutTexts::shortcutSheetAction},
};
inline const std::vector<ShortcutEntry> kStudioShortcuts{
    {{{std::nullopt, &ShortcutTexts::keyOpenBracket}}, &ShortcutTexts::shortcutSlowerAction},
    {{{std::nullopt, &ShortcutTexts::keyCloseBracket}}, &ShortcutTexts::shortcutFasterAction},
    {{{std::nullopt, &ShortcutTexts::keyZero}}, &ShortcutTexts::shortcutSpeedResetAction},
    {{{std::nullopt, &ShortcutTexts::keyB}}, &ShortcutTexts::shortcutBreakAction},
    {{{std::nullopt, &ShortcutTexts::keyS}}, &ShortcutTexts::shortcutRerollAction},
    {{{std::nullopt, &ShortcutTexts::keyV}}, &ShortcutTexts::shortcutStageAction},
};
inline const std::vector<ShortcutEntry> kMediaKeyShortcuts{
    {{{ui::icons::kPlayArrow, &ShortcutTexts::keyMediaPlayPause}}, &MainTexts::shortcutPlayPauseAction},
    {{{ui::icons::kSkipNext, &ShortcutTexts::keyMediaNext}}, &MainTexts::shortcutNextAction},
    {{{ui::icons::kSkipPrevious, &ShortcutTexts::keyMediaPrevious}}, &MainTexts::shortcutPreviousAction},
};

// One key cap: a small rounded outline at least kKeyCapMinWidth wide, the icon (16) or the name
// centred; its accessible name is the key's name either way.
class KeyCap final : public QWidget {
    Q_OBJECT
public:
    explicit KeyCap(const ShortcutKey& key, QWidget* parent = nullptr);
    const ShortcutKey& key() const { return m_key; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShortcutKey m_key;
};

// The sheet's content: the application rows, then the studio and media key sections, then the note.
QWidget* makeShortcutsBody(QWidget* parent = nullptr);

// Opens the sheet on `context`'s window; completes when it closes.
QCoro::Task<> showShortcutsSheet(QWidget* context);

} // namespace fc::ui
