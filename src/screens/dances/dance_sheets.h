#pragma once
// The small sheets of the dance chips and the social pill: the dance menu (play now, keep playing
// or play three, open folder) and the social's stop sheet (stop mixing, or stop and clear upcoming
// songs). Both are standard sheets at most 440 px wide whose rows close them with their choice;
// dismissing them gives nothing.

#include "screens/dances/dance_row_rules.h"
#include "util/dance/dance_choices.h"

#include <QAbstractButton>

#include <qcoro/qcorotask.h>

#include <optional>

namespace fc::screens {

inline constexpr int kDanceSheetMaxWidth = 440;

// One row of these sheets: an icon, a title and an optional hint under it; a button named by its
// title.
class SheetChoiceRow final : public QAbstractButton {
    Q_OBJECT
public:
    SheetChoiceRow(char16_t icon, const QString& title, const std::optional<QString>& hint, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const std::optional<QString>& hint() const { return m_hint; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF hintRect(int width) const;

    char16_t m_icon;
    QString m_title;
    std::optional<QString> m_hint;
};

// The chip's menu for `choice`: title <label>, subtitle the song count. `ownLibrary` picks "Keep
// playing <name>" over "Play three <name> songs next".
QCoro::Task<std::optional<DanceMenuAction>> showDanceMenuSheet(QWidget* context, DanceChoice choice, bool ownLibrary);

// How to stop the social `name`: false to stop mixing, true to stop and clear its upcoming songs.
QCoro::Task<std::optional<bool>> showSocialStopSheet(QWidget* context, QString name);

} // namespace fc::screens
