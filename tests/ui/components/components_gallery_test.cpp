// Every basic component rendered offscreen at each window size class into FC_TEST_OUTPUT_DIR
// (components-gallery-<class>.png), for a person to look at. The assertions only check that the
// page took the class's layout; the pictures are for the eye.
#include "ui/components/app_card.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/app_mark.h"
#include "ui/components/app_min_tap_target.h"
#include "ui/components/app_pill.h"
#include "ui/components/icons.h"
#include "ui/components/pop_scale.h"
#include "ui/components/loading/skeleton_list.h"
#include "ui/components/text_block.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/layout/app_layout.h"
#include "ui/theme/app_style.h"
#include "ui/theme/motion.h"
#include "ui/theme/theme_controller.h"

#include "test_support.h"
#include "virtual_time.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string_view>

namespace components_gallery_test { // a batched build compiles this file with others

using namespace fc::ui;

namespace {

// A config built up from its defaults (this compiler warns on designated initializers that skip
// members).
template <class Config>
Config with(const std::function<void(Config&)>& set)
{
    // The callback runs here and is not kept, so callers can capture their locals by reference.
    Config config;
    set(config);
    return config;
}

// Outlines the box of the widget it wraps, to show a tap target's reach.
class Outlined final : public QWidget {
public:
    // Without margins the wrapper is exactly as large as the child, so the outline marks the
    // child's real box.
    explicit Outlined(QWidget* child)
    {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(QColor(255, 255, 255, 60), 1, Qt::DashLine));
        // The half-pixel inset puts the one-pixel line on pixel centres. Drawn on the bare
        // rectangle, half of it would fall outside the widget and be clipped.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// Lays the items out in a row that wraps when the width runs out, so the same section fits both
// the narrow and the wide windows. The returned widget has no parent yet; the caller places it.
QWidget* flow(const QList<QWidget*>& items, int spacing = 8)
{
    auto* row = new QWidget;
    auto* layout = new WrapRowLayout(spacing, row);
    for (QWidget* item : items)
        layout->addWidget(item);
    return row;
}

QWidget* section(const QString& title, const QList<QWidget*>& rows, const AppTheme& theme)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new TextBlock(title.toUpper(), theme.textStyles->sectionLabel, theme.colors.onSurfaceVariant, Qt::AlignLeft));
    for (QWidget* row : rows)
        column->addWidget(row);
    // Cards in one grid row share its height, so the spare space goes below the rows instead of
    // between them.
    column->addStretch(1);
    return new AppCard(body);
}

// The caller owns page and must delete it. The trigger is a child of page, so it must not be used
// once page is gone.
struct Gallery {
    QWidget* page;
    PopTrigger* pop;
};

// Builds the whole page without a parent. The text blocks get their styles and colours from the
// theme as it is now, so the theme must have its final seed before this is called.
Gallery gallery(const AppTheme& theme)
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(16);
    // By default a layout gives its window a minimum size, which could stop the test from making
    // the page as narrow as a phone.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    outer->addWidget(new TextBlock(QStringLiteral("Basic components"), theme.text.headlineSmall, theme.colors.onSurface, Qt::AlignLeft));

    QList<QWidget*> cards;
    {
        QList<QWidget*> tones;
        const struct {
            AppPillTone tone;
            const char* label;
        } all[] = {{AppPillTone::neutral, "Neutral"}, {AppPillTone::brand, "Brand"},   {AppPillTone::selected, "Selected"},
                   {AppPillTone::accent, "Accent"},   {AppPillTone::warning, "Warning"}, {AppPillTone::success, "Success"},
                   {AppPillTone::info, "Info"},       {AppPillTone::error, "Error"}};
        QList<QWidget*> first, second;
        int i = 0;
        // Counts through the tones to split them into two rows of four: 0 to 3 go into the first,
        // 4 to 7 into the second.
        for (const auto& t : all)
            (i++ < 4 ? first : second).append(new AppPill(with<AppPillConfig>([&](AppPillConfig& c) { c.label = QString::fromLatin1(t.label); c.tone = t.tone; c.onTap = [] {}; })));
        cards << section(QStringLiteral("Pills by tone"),
                         {flow(first), flow(second),
                          flow({new AppPill(with<AppPillConfig>([&](AppPillConfig& c) { c.label = QStringLiteral("Live"); c.tone = AppPillTone::success; c.dense = true; c.dot = true; })),
                                new AppPill(with<AppPillConfig>([&](AppPillConfig& c) { c.label = QStringLiteral("128 BPM"); c.icon = icons::kTune; c.tone = AppPillTone::info; c.dense = true; })),
                                new AppPill(with<AppPillConfig>([&](AppPillConfig& c) { c.label = QStringLiteral("Custom"); c.icon = icons::kQueueMusic; c.tone = AppPillTone::brand; c.color = 0xFFE8A33D; })),
                                new AppPill(with<AppPillConfig>([&](AppPillConfig& c) { c.label = QStringLiteral("Tango"); c.tone = AppPillTone::accent; c.color = 0xFF4FC3F7; c.dense = true; }))})},
                         theme);
    }
    {
        // One chip with an icon, one selected, and one whose label is cut at 140 pixels, in a row
        // of its own.
        cards << section(QStringLiteral("Editable chips"),
                         {flow({new AppEditableChip(with<AppEditableChipConfig>([&](AppEditableChipConfig& c) { c.label = QStringLiteral("2:30"); c.onTap = [] {}; c.icon = icons::kEdit; })),
                                new AppEditableChip(with<AppEditableChipConfig>([&](AppEditableChipConfig& c) { c.label = QStringLiteral("Fade 4 s"); c.onTap = [] {}; c.selected = true; }))}),
                          flow({new AppEditableChip(with<AppEditableChipConfig>([&](AppEditableChipConfig& c) { c.label = QStringLiteral("A very long folder name that is cut"); c.onTap = [] {}; c.icon = icons::kQueueMusic; c.maxLabelWidth = 140; }))})},
                         theme);
    }
    {
        cards << section(QStringLiteral("Marks"), {flow({new AppMark(26), new AppMark(44, true), [] {
                             auto* m = new AppMark(64, true);
                             // The test finds this mark by its name to cut out the enlarged
                             // picture.
                             m->setObjectName(QStringLiteral("haloMark"));
                             return m;
                         }()},
                              32)}, theme);
    }
    {
        auto* inner = new QWidget;
        auto* l = new QVBoxLayout(inner);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new TextBlock(QStringLiteral("Tap to open the round. The highlight catches the top edge."), theme.text.bodyMedium,
                                   theme.colors.onSurface, Qt::AlignLeft));
        // One card has an action and the default padding, the other has neither, with 2 pixels
        // above and below so that it stays very low.
        cards << section(QStringLiteral("Cards"),
                         {new AppCard(inner, with<AppCardConfig>([](AppCardConfig& c) { c.onTap = [] {}; })),
                          new AppCard(new TextBlock(QStringLiteral("Low"), theme.text.labelSmall, theme.colors.onSurfaceVariant, Qt::AlignLeft),
                                      with<AppCardConfig>([](AppCardConfig& c) { c.padding = {8, 2, 8, 2}; }))},
                         theme);
    }
    {
        // The two extremes side by side: everything filled in at the regular size, and just an
        // icon and a title at the compact one.
        cards << section(QStringLiteral("Empty state"),
                         {new AppEmptyState(with<AppEmptyStateConfig>([&](AppEmptyStateConfig& c) { c.icon = icons::kQueueMusic; c.title = QStringLiteral("Nothing queued"); c.message = QStringLiteral("Add songs from the library or start a plan — they play in order."); c.actions = {new QPushButton(QStringLiteral("Open library")),
                                                         [] {
                                                             auto* b = new QPushButton(QStringLiteral("Plans"));
                                                             b->setProperty("variant", QStringLiteral("outlined"));
                                                             return b;
                                                         }()}; c.maxWidth = 420; })),
                          new AppEmptyState(with<AppEmptyStateConfig>([&](AppEmptyStateConfig& c) { c.icon = icons::kInbox; c.title = QStringLiteral("No playlists"); c.size = AppEmptyStateSize::compact; }))},
                         theme);
    }
    {
        cards << section(QStringLiteral("Loading"), {new SkeletonList(6)}, theme);
    }
    // Declared outside the block because the test needs it to start the pop; page owns it.
    auto* trigger = new PopTrigger(page);
    {
        // The first pill pops with the trigger. The second has no trigger and stays at its normal
        // size, for comparison in the same picture.
        cards << section(QStringLiteral("Pop and tap targets"),
                         {flow({new PopScale(trigger, 1.05, new AppPill(with<AppPillConfig>([&](AppPillConfig& c) { c.label = QStringLiteral("Queued"); c.tone = AppPillTone::accent; }))),
                                new PopScale(nullptr, 1.03, new AppPill(with<AppPillConfig>([&](AppPillConfig& c) { c.label = QStringLiteral("At rest"); })))}),
                          flow({new Outlined(new AppMinTapTarget([] {
                                    // Smaller than 48 on purpose, so that the outline shows how
                                    // far the tap target reaches beyond the button. Without
                                    // padding the glyph has the whole 20 pixels, and a radius of
                                    // 10, half the side, makes it round.
                                    auto* b = new QPushButton(QString(QChar(icons::kAdd)));
                                    b->setFont(QFont(QStringLiteral("Material Icons")));
                                    b->setFixedSize(20, 20);
                                    b->setStyleSheet(QStringLiteral("padding: 0; border-radius: 10px;"));
                                    return b;
                                }())),
                                new Outlined(new AppEditableChip(with<AppEditableChipConfig>([&](AppEditableChipConfig& c) { c.label = QStringLiteral("Edit"); c.onTap = [] {}; })))})},
                         theme);
    }

    auto* grid = new QGridLayout;
    grid->setSpacing(16);
    // The grid was created without a parent and gets its owner here; the stretch gives it the
    // height left below the heading.
    outer->addLayout(grid, 1);
    // Captures the grid pointer and the list by value, because the connection below keeps this
    // function after gallery() has returned.
    const auto place = [grid, cards](AppLayout layout) {
        // Takes the cards out before placing them again, so that none has two entries in the grid.
        // removeWidget neither hides nor deletes a card, and it does nothing on the first call,
        // when the grid is still empty.
        for (QWidget* c : cards)
            grid->removeWidget(c);
        const int columns = layout.windowClass == WindowClass::phone    ? 1
                            : layout.windowClass == WindowClass::medium ? 2
                            : layout.windowClass == WindowClass::expanded ? 3
                                                                          : 4;
        // Fills the grid row by row: with three columns, card 5 goes to row 5 / 3 = 1 and column 5
        // % 3 = 2.
        for (int i = 0; i < cards.size(); ++i)
            grid->addWidget(cards[i], i / columns, i % columns);
    };
    auto* scope = new AppLayoutScope(page);
    // With page as the context object, the connection ends when page is destroyed.
    QObject::connect(scope, &AppLayoutScope::changed, page, place);
    // The signal reports later changes, so the first arrangement is made by hand; without it the
    // cards would not be in the grid yet.
    place(scope->layout());
    return {page, trigger};
}

} // namespace

TEST(ComponentsGallery, EveryComponentAtEachWindowClass)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // The clock, driver and controller are declared before the page so that the page, with all its
    // components, is destroyed before them.
    fc::test::VirtualTime time;
    AnimationDriver driver(time);
    ThemeController controller(driver, app, 1.0);
    // Comes before the page is built, since gallery() reads fonts and colours straight from the
    // current theme.
    controller.setSeed(kBrandSeed, true);

    const Gallery g = gallery(controller.theme());
    std::unique_ptr<QWidget> page(g.page);
    // The scopes go on after the components were constructed, so these must pick up the theme and
    // the driver from the page later and not in their constructors.
    setThemeScope(page.get(), &controller);
    setAnimationScope(page.get(), &driver);
    page->setProperty("reduceMotion", false);
    // One width for each window class. The height of 600 is just a start, as the page is made
    // taller below.
    const struct {
        const char* sizeClass;
        QSize size;
    } sizes[] = {{"phone", {390, 600}}, {"medium", {760, 600}}, {"expanded", {1180, 600}}, {"studio", {1720, 600}}};
    QDir().mkpath(fc::test::outputDir());
    page->show();
    for (const auto& s : sizes) {
        page->resize(s.size);
        QCoreApplication::processEvents();
        // Tall enough for every card at its preferred height.
        QLayout* layout = page->layout();
        // Pills and text wrap, so the height needed depends on the width. The plain size hint does
        // not know that width and serves only if the layout has no such dependency.
        const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(s.size.width()) : layout->totalSizeHint().height();
        // Grows the page where the cards need it, but never below the starting height.
        page->resize(s.size.width(), std::max(s.size.height(), needed));
        QCoreApplication::processEvents();
        // The page may be far taller by now than s.size, so this also requires that the extra
        // height does not change the class.
        EXPECT_EQ(AppLayout::of(page.get()).windowClass, AppLayout::forWindow(s.size).windowClass);
        // Catch the pop near its peak and the skeleton mid-pulse.
        g.pop->notify();
        // The pop lasts 220 ms, and 96 / 220 is just past its peak at 42 %.
        time.advance(fc::Millis(96));
        EXPECT_TRUE(page->grab().save(
            QDir(fc::test::outputDir()).filePath(QStringLiteral("components-gallery-%1.png").arg(QLatin1String(s.sizeClass)))));
        if (std::string_view(s.sizeClass) == "expanded") {
            // The marks four times over, to judge the halo.
            auto* marks = page->findChild<AppMark*>(QStringLiteral("haloMark"));
            // Starts 150 to the left of the large mark, which takes in the two smaller ones: 26 +
            // 32 + 44 + 32 = 134 with the gaps. That leaves 16 to spare on the left, and 30 above
            // the mark for its halo.
            const QRect around = QRect(marks->mapTo(page.get(), QPoint(-150, -30)), QSize(260, 120));
            EXPECT_TRUE(page->grab(around).scaled(around.size() * 4).save(
                QDir(fc::test::outputDir()).filePath(QStringLiteral("components-gallery-marks-zoom.png"))));
        }
        // Long enough for the pop to finish, so it starts from rest for the next picture.
        time.advance(fc::Millis(1000));
    }
    // The application is shared with other tests, so the style sheet does not stay behind.
    app->setStyleSheet(QString());
}
} // namespace components_gallery_test
