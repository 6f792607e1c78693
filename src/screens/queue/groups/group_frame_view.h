#pragma once
// The group frames' widgets: the header row of a round, heat or social (its toggle, its kind's
// icon, title and subtitle, and its buttons), the frames drawn as part of each timeline row, and the
// pinned group header over the top of the list with the shadow under it.
//
// A row draws its frames itself (backgrounds, stripes, corners, the collapsed header's progress
// fill) and carries one header row per frame that starts at it, so adjacent rows of a group join
// into one frame. Every header button is a real button named by its label; the queue area shows no
// tooltips, so the label serves assistive technology only. Names from the server are drawn as plain
// text.

#include "screens/queue/groups/group_frame_rules.h"
#include "ui/components/glyph_button.h"
#include "ui/theme/motion.h"

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fc::ui {
struct AppTheme;
}

namespace fc::screens {

// What a header's controls call: the toggle, or one of its buttons.
struct GroupHeaderHandlers {
    std::function<void()> onToggle;
    std::function<void(GroupHeaderActionKind)> onAction;
};

// The header row: toggle, kind icon, title over subtitle, buttons.
class GroupHeaderRow final : public QWidget {
    Q_OBJECT
public:
    explicit GroupHeaderRow(bool compact, QWidget* parent = nullptr);

    void setContent(const GroupHeaderContent& content, GroupHeaderHandlers handlers);
    const GroupHeaderContent& content() const { return m_content; }
    void setOpacity(double opacity);
    void setTextScale(double scale);
    ui::GlyphButton* toggle() const { return m_toggle; }
    const std::vector<ui::GlyphButton*>& buttons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    bool m_compact;
    double m_opacity = 1;
    double m_textScale = 1;
    GroupHeaderContent m_content;
    GroupHeaderHandlers m_handlers;
    ui::GlyphButton* m_toggle;
    std::vector<ui::GlyphButton*> m_buttons;
    QRectF m_textRect;
};

// The frames of one timeline row: the header rows it carries (children of the row) and the painting
// of the frames around its content.
class GroupFrameDecor {
public:
    explicit GroupFrameDecor(QWidget* row);
    ~GroupFrameDecor();

    // `handlers(frameIndex)` gives the controls of the frame at that index of `plan.frames`.
    void setPlan(const QueueRowPlan& plan, const std::function<GroupHeaderHandlers(std::size_t frame)>& handlers);
    // Lays the header rows out for the layout of the row.
    void place(const RowFrameLayout& layout);
    void setOpacity(double opacity);
    void paint(QPainter& painter, const ui::AppTheme& theme, const RowFrameLayout& layout) const;
    // The header rows, outside in (for tests and assistive technology).
    std::vector<GroupHeaderRow*> headers() const;

private:
    QWidget* m_row;
    QueueRowPlan m_plan;
    std::vector<GroupHeaderRow*> m_headers; // one per frame; null where the frame does not start here
};

// The pinned group header over the list's top edge: its own box (height × width, moved by the push
// offset through the panel's placement), with a cross-fade when the pinned group changes.
class PinnedGroupHeaderView final : public QWidget {
    Q_OBJECT
public:
    PinnedGroupHeaderView(ui::AnimationDriver& animations, QWidget* parent = nullptr);
    ~PinnedGroupHeaderView() override;

    // Shows `content` for `group` (none: nothing pinned). A different group cross-fades in over
    // 220 ms, sliding down from 35 % of the height above; the same group only takes the new texts.
    void showGroup(const std::optional<PinnedGroup>& group, const std::optional<PinnedHeaderContent>& content,
                   GroupHeaderHandlers handlers);
    void setHeaderHeight(double height, double textScale);
    double headerHeight() const { return m_height; }
    // Whether anything is drawn (a header, or one fading out).
    bool showsAnything() const;
    // The live header row (null while nothing is pinned).
    GroupHeaderRow* headerRow() const { return m_group ? m_row : nullptr; }
    const std::optional<PinnedGroup>& group() const { return m_group; }
    // A change of group is being cross-faded.
    bool isAnimating() const;

    QSize sizeHint() const override;

signals:
    // The drawn state changed (shown, hidden, faded): the shadow follows it.
    void appearanceChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintBox(QPainter& painter, const std::optional<double>& progress) const;
    QPixmap snapshot();

    ui::AnimationDriver& m_animations;
    double m_height = kPinnedHeaderMinHeight;
    double m_textScale = 1;
    std::optional<PinnedGroup> m_group;
    std::optional<double> m_progress;
    GroupHeaderRow* m_row;
    QPixmap m_outgoing;  // the header that leaves, as it looked
    QPixmap m_incoming;  // the header that arrives, while it fades in
    double m_t = 1;      // the change's progress, 0..1
    std::unique_ptr<ui::Animation> m_animation;
};

// The shadow under the pinned header: the theme's shadow colour at 0.3, 4 px down, 12 px blur, from
// an image blurred once per size. It takes no input.
class PinnedGroupShadow final : public QWidget {
    Q_OBJECT
public:
    explicit PinnedGroupShadow(QWidget* parent = nullptr);
    // The header box the shadow falls from, in the parent's coordinates; empty: none.
    void setBox(const QRectF& box);

    static constexpr int kBlur = 12;
    static constexpr int kDrop = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF m_box;
    QImage m_image;
    QSize m_imageFor;
    quint32 m_imageColor = 0;
};

} // namespace fc::screens
