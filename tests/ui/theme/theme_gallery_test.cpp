// A gallery of the standard controls in the theme, rendered offscreen at each window size class
// into FC_TEST_OUTPUT_DIR for a person to look at (theme-gallery-<class>.png). The assertions only
// check that the theme reached the controls; the pictures are for the eye.
#include "ui/layout/app_layout.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"

#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace fc::ui;

namespace {

// Builds one page of themed controls and saves a picture of it at four window sizes. Small helpers
// make the labels, cards, buttons and swatches; gallery() fills six cards with them and puts the
// cards into a grid that is laid out again whenever the layout scope reports a change. The test
// applies the theme to the application first, then resizes the page, lets events run and grabs it.
// Labels carry their colour in both the palette and their own style sheet, so an application sheet
// can't override it.
QLabel* label(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(style.font());
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(style.color));
    l->setPalette(p);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(style.color).name(QColor::HexArgb)));
    return l;
}

// Returns a frame that already has a vertical layout with the title in it; callers add their
// controls below through layout(). The role property is what a style sheet can select on, and it
// is set before the frame is first shown, so no restyling is needed.
QFrame* card(const QString& title, const AppTheme& theme, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setProperty("role", QStringLiteral("card"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(label(title.toUpper(), theme.textStyles->sectionLabel, frame));
    return frame;
}

// A null variant leaves the property unset, which gives the button its default look.
QPushButton* button(const QString& text, const char* variant, bool enabled, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    if (variant)
        b->setProperty("variant", QString::fromLatin1(variant));
    b->setEnabled(enabled);
    return b;
}

// The text colour follows the lightness of the background, on a scale of 0 to 255. For 0xFF4C1D95
// it is (149 + 29) / 2 = 89, not above 140, so the text is light; white, at 255, gets dark text.
QWidget* swatch(quint32 argb, const QString& name, QWidget* parent)
{
    auto* l = new QLabel(name, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumHeight(36);
    const QColor c = QColor::fromRgba(argb);
    l->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; font-size: 11px;")
                         .arg(c.name(QColor::HexArgb), c.lightness() > 140 ? QStringLiteral("#101018") : QStringLiteral("#F5F3FF")));
    return l;
}

// The gallery page: cards of controls in as many columns as the window class allows.
QWidget* gallery(const AppTheme& theme)
{
    // Has no parent, so the caller owns the page, and with it the cards, the grid and the scope.
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("gallery"));
    root->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(16);
    outer->setSizeConstraint(QLayout::SetNoConstraint); // the window size decides, as in the root view
    outer->addWidget(label(QStringLiteral("Floorcast theme"), theme.text.headlineSmall, root));
    outer->addWidget(label(QStringLiteral("Every control on the dark surfaces, from one seed."), theme.text.bodyMedium, root));
    auto* divider = new QFrame(root);
    divider->setProperty("role", QStringLiteral("divider"));
    outer->addWidget(divider);

    // The order in which cards are added here is their reading order in the grid.
    QList<QFrame*> cards;
    {
        QFrame* c = card(QStringLiteral("Buttons"), theme, root);
        auto* row = new QGridLayout;
        row->setSpacing(8);
        row->addWidget(button(QStringLiteral("Join room"), nullptr, true, c), 0, 0);
        row->addWidget(button(QStringLiteral("Disabled"), nullptr, false, c), 0, 1);
        row->addWidget(button(QStringLiteral("Outlined"), "outlined", true, c), 1, 0);
        row->addWidget(button(QStringLiteral("Text"), "text", true, c), 1, 1);
        c->layout()->addItem(row);
        cards << c;
    }
    {
        QFrame* c = card(QStringLiteral("Text fields"), theme, root);
        auto* edit = new QLineEdit(c);
        edit->setPlaceholderText(QStringLiteral("Server address"));
        auto* filled = new QLineEdit(QStringLiteral("wss://floor.example"), c);
        // The name by which the test finds this one of the two fields to give it the focus.
        filled->setObjectName(QStringLiteral("focusedField"));
        auto* combo = new QComboBox(c);
        combo->addItems({QStringLiteral("Waltz"), QStringLiteral("Tango")});
        c->layout()->addWidget(edit);
        c->layout()->addWidget(filled);
        c->layout()->addWidget(combo);
        cards << c;
    }
    {
        QFrame* c = card(QStringLiteral("Selection"), theme, root);
        auto* on = new QCheckBox(QStringLiteral("Count-in beeps"), c);
        on->setChecked(true);
        auto* off = new QCheckBox(QStringLiteral("Claps start breaks"), c);
        auto* disabled = new QCheckBox(QStringLiteral("Disabled and on"), c);
        disabled->setChecked(true);
        disabled->setEnabled(false);
        auto* radioA = new QRadioButton(QStringLiteral("Play in order"), c);
        // Radio buttons with the same parent exclude each other, so checking this one leaves the
        // other clear.
        radioA->setChecked(true);
        auto* radioB = new QRadioButton(QStringLiteral("Shuffle"), c);
        // The casts give the braced list a single element type; without them the loop couldn't
        // deduce one.
        for (QWidget* w : {static_cast<QWidget*>(on), static_cast<QWidget*>(off), static_cast<QWidget*>(disabled),
                           static_cast<QWidget*>(radioA), static_cast<QWidget*>(radioB)})
            c->layout()->addWidget(w);
        cards << c;
    }
    {
        QFrame* c = card(QStringLiteral("Sliders and progress"), theme, root);
        auto* slider = new QSlider(Qt::Horizontal, c);
        slider->setRange(0, 100);
        slider->setValue(62);
        auto* progress = new QProgressBar(c);
        progress->setValue(40);
        auto* tabs = new QTabBar(c);
        tabs->addTab(QStringLiteral("Queue"));
        tabs->addTab(QStringLiteral("Library"));
        tabs->addTab(QStringLiteral("Plans"));
        tabs->setExpanding(false);
        c->layout()->addWidget(slider);
        c->layout()->addWidget(progress);
        c->layout()->addWidget(tabs);
        auto* numbers = label(QStringLiteral("03:42"), theme.textStyles->monoHeadline, c);
        c->layout()->addWidget(numbers);
        cards << c;
    }
    {
        QFrame* c = card(QStringLiteral("List"), theme, root);
        auto* list = new QListWidget(c);
        for (const char* dance : {"Slow Waltz", "Tango", "Viennese Waltz", "Foxtrot", "Quickstep", "Cha Cha", "Samba",
                                  "Rumba", "Paso Doble", "Jive"})
            list->addItem(QString::fromLatin1(dance));
        // Row 1 is Tango, so the picture shows a selected row between unselected ones.
        list->setCurrentRow(1);
        list->setMinimumHeight(180);
        c->layout()->addWidget(list);
        auto* chips = new QHBoxLayout;
        for (const char* chip : {"Standard", "Latin", "Social"}) {
            auto* l = new QLabel(QString::fromLatin1(chip), c);
            l->setProperty("role", QStringLiteral("chip"));
            chips->addWidget(l);
        }
        chips->addStretch();
        // layout() returns the base class, which has no addLayout(). The cast holds because card()
        // installs a QVBoxLayout.
        static_cast<QVBoxLayout*>(c->layout())->addLayout(chips);
        cards << c;
    }
    {
        QFrame* c = card(QStringLiteral("Colours"), theme, root);
        auto* grid = new QGridLayout;
        const AppStatusColors status = AppStatusColors::of(theme);
        const struct {
            quint32 argb;
            const char* name;
        } swatches[] = {
            {theme.colors.primary, "primary"},           {theme.accent.accentText, "accentText"},
            {theme.accent.accentGraphic, "accentGraphic"}, {theme.colors.primaryContainer, "primaryCont."},
            {status.success, "success"},                 {status.warning, "warning"},
            {status.info, "info"},                       {theme.colors.error, "error"},
            {status.successContainer, "successCont."},   {status.warningContainer, "warningCont."},
            {status.infoContainer, "infoCont."},         {theme.colors.errorContainer, "errorCont."},
        };
        int i = 0;
        for (const auto& s : swatches) {
            // Four swatches to a row: number 5, warning, lands in row 1, column 1.
            grid->addWidget(swatch(s.argb, QString::fromLatin1(s.name), c), i / 4, i % 4);
            ++i;
        }
        static_cast<QVBoxLayout*>(c->layout())->addLayout(grid);
        auto* accent = label(QStringLiteral("Accent text reads on the highest surface"), theme.text.bodyMedium, c);
        // Replaces the whole sheet that label() set, so the accent colour wins over the one of the
        // text style.
        accent->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme.accent.accentText).name()));
        c->layout()->addWidget(accent);
        cards << c;
    }

    auto* grid = new QGridLayout;
    grid->setSpacing(16);
    outer->addLayout(grid, 1);
    // Captures copies, since it runs again long after gallery() has returned. The copied pointers
    // stay valid while the page lives.
    const auto place = [grid, cards](AppLayout layout) {
        // Cards leave their old cells before new ones are assigned. removeWidget() neither deletes
        // nor hides a card, and does nothing on the first run, when the grid is still empty.
        for (QFrame* c : cards)
            grid->removeWidget(c);
        // Every class other than phone and medium gets three columns. The fourth card, index 3,
        // sits in row 3, column 0 with one column, row 1, column 1 with two, and row 1, column 0
        // with three.
        const int columns = layout.windowClass == WindowClass::phone    ? 1
                            : layout.windowClass == WindowClass::medium ? 2
                                                                         : 3;
        for (int i = 0; i < cards.size(); ++i)
            grid->addWidget(cards[i], i / columns, i % columns, Qt::AlignTop);
    };
    auto* scope = new AppLayoutScope(root);
    // With the page as context object, the connection ends when the page is destroyed.
    QObject::connect(scope, &AppLayoutScope::changed, root, place);
    // The first placement is made by hand, so the cards have their cells without waiting for a
    // change.
    place(scope->layout());
    return root;
}

} // namespace

TEST(ThemeGallery, StandardControlsAtEachWindowClass)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const AppTheme theme = buildAppTheme(0xFF4C1D95);
    applyAppTheme(*app, theme, 1.0);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor::fromRgba(0xFF0B0B11));
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Inter"));

    std::unique_ptr<QWidget> page(gallery(theme));
    const struct {
        const char* sizeClass;
        // The narrow sizes are taller because the same six cards stack in fewer columns.
        QSize size;
    } sizes[] = {{"phone", {390, 1900}}, {"medium", {760, 1250}}, {"expanded", {1180, 900}}, {"studio", {1720, 900}}};
    QDir().mkpath(fc::test::outputDir());
    // Shown before the first resize, because a hidden widget gets its resize event only once it is
    // shown.
    page->show();
    for (const auto& s : sizes) {
        page->resize(s.size);
        // Lets pending layout work finish before the class is read and the picture taken.
        QCoreApplication::processEvents();
        // The class for the requested size must be the one the page reports, so a page that
        // refused to shrink into its class would fail here.
        EXPECT_EQ(AppLayout::of(page.get()).windowClass, AppLayout::forWindow(s.size).windowClass);
        page->findChild<QLineEdit*>(QStringLiteral("focusedField"))->setFocus();
        QCoreApplication::processEvents();
        // save() returns false when the file can't be written, so a missing or read-only output
        // directory fails the test.
        EXPECT_TRUE(page->grab().save(
            QDir(fc::test::outputDir()).filePath(QStringLiteral("theme-gallery-%1.png").arg(QLatin1String(s.sizeClass)))));
    }
    // The sheet belongs to the application object shared by the tests in this process, so it is
    // removed for those that run later.
    app->setStyleSheet(QString());
}
