#pragma once
// The small mark beside a settings heading that says whether a value is the item's own: "Custom" in
// the accent text colour, else "Default" in the secondary text colour; small, bold, slightly
// letter-spaced. Assistive technology reads the word.

#include <QLabel>

namespace fc::ui {

class OverrideBadge final : public QLabel {
    Q_OBJECT
public:
    explicit OverrideBadge(bool custom = false, QWidget* parent = nullptr);

    void setCustom(bool custom);
    bool isCustom() const { return m_custom; }

private:
    void apply();

    bool m_custom;
};

} // namespace fc::ui
