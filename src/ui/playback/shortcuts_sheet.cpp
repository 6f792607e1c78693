#include "ui/playback/shortcuts_sheet.h"

#include "l10n/app_localizations.h"
#include "ui/overlays/app_sheet.h"
#include "ui/components/theme_scope.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace fc::ui {

namespace {

using l10n::AppLocalizations;

constexpr char16_t kKeyboardIcon = 0xE312;

QString css(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

QWidget* shortcutsBody(const AppTheme& theme)
{
    const std::pair<QString, QString> rows[] = {
        {AppLocalizations::shortcutPlayPause(), AppLocalizations::shortcutPlayPauseAction()},
        {AppLocalizations::shortcutNext(), AppLocalizations::shortcutNextAction()},
        {AppLocalizations::shortcutPrevious(), AppLocalizations::shortcutPreviousAction()},
        {AppLocalizations::shortcutKeysMediaPlayPause(), AppLocalizations::shortcutPlayPauseAction()},
        {AppLocalizations::shortcutKeysMediaNext(), AppLocalizations::shortcutNextAction()},
        {AppLocalizations::shortcutKeysMediaPrevious(), AppLocalizations::shortcutPreviousAction()},
        {AppLocalizations::shortcutKeysSearch(), AppLocalizations::shortcutSearchAction()},
        {AppLocalizations::shortcutKeysSheet(), AppLocalizations::shortcutSheetAction()},
        {AppLocalizations::shortcutKeysTempo(), AppLocalizations::shortcutTempoAction()},
        {AppLocalizations::shortcutKeysSpeedReset(), AppLocalizations::shortcutSpeedResetAction()},
        {AppLocalizations::shortcutKeysBreak(), AppLocalizations::shortcutBreakAction()},
        {AppLocalizations::shortcutKeysReroll(), AppLocalizations::shortcutRerollAction()},
        {AppLocalizations::shortcutKeysStage(), AppLocalizations::shortcutStageAction()},
    };
    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    const QString keyStyle = QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 3px 8px;")
                                 .arg(css(theme.colors.surfaceContainerHighest), css(theme.colors.onSurface));
    const QString textStyle = QStringLiteral("color: %1;").arg(css(theme.colors.onSurfaceVariant));
    QFont keyFont = theme.text.labelLarge.font();
    keyFont.setFamily(kMonoFamily);
    const QFont textFont = theme.text.bodyMedium.font();
    int row = 0;
    for (const auto& [keys, action] : rows) {
        auto* keyLabel = new QLabel(keys, body);
        keyLabel->setTextFormat(Qt::PlainText);
        keyLabel->setFont(keyFont);
        keyLabel->setStyleSheet(keyStyle);
        auto* actionLabel = new QLabel(action, body);
        actionLabel->setTextFormat(Qt::PlainText);
        actionLabel->setFont(textFont);
        actionLabel->setStyleSheet(textStyle);
        actionLabel->setWordWrap(true);
        grid->addWidget(keyLabel, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(actionLabel, row, 1);
        ++row;
    }
    auto* note = new QLabel(AppLocalizations::shortcutsStudioNote(), body);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(theme.text.bodySmall.font());
    note->setStyleSheet(textStyle);
    grid->addWidget(note, row, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return body;
}

} // namespace

QCoro::Task<> showShortcutsSheet(QWidget* context)
{
    const AppTheme& theme = themeOf(context);
    std::function<QWidget*(SheetRoute&)> builder = [&theme](SheetRoute& route) -> QWidget* {
        auto* close = new QPushButton(AppLocalizations::shortcutsClose());
        QObject::connect(close, &QPushButton::clicked, close, [&route] { route.dismiss(); });
        return new AppSheetFrame(AppLocalizations::shortcutsTitle(), AppLocalizations::shortcutsSubtitle(),
                                 kKeyboardIcon, shortcutsBody(theme), {close});
    };
    QCoro::Task<std::optional<QVariant>> sheet = showAppSheetValue(context, std::move(builder), kShortcutsSheetMaxWidth);
    co_await std::move(sheet);
}

} // namespace fc::ui
