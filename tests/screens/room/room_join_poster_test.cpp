// The room's invitations against the test peer: the join code's grouping, the room link under the
// server's LAN origin once it is known, QR codes that a real decoder reads back as the link, the
// code block only for a room with a code, names shown as they are typed, the copy buttons, and no
// space taken outside a room. Renders the poster and the invite block at each window size class.
#include "screens/room/room_join_poster.h"

#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "peer/test_peer.h"
#include "protocol/protocol.h"
#include "services/signin/user_profile.h"
#include "session/connection_controller.h"
#include "test_support.h"
#include "ui/components/text_block.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <zbar.h>

#include <functional>
#include <string>
#include <vector>

namespace room_join_poster_test { // a batched build compiles this file with others

using namespace fc;
using screens::RoomInviteBlock;
using screens::RoomJoinPoster;

namespace {

// Has no trailing slash, because lanLink() and the expected links append "/join/..." straight to
// it. The tests compare links built on this address and never open it.
const QString kLanOrigin = QStringLiteral("http://192.168.1.20:8787");

// Builds the room through the same JSON parsing that Room::fromJson offers. joinCodeJson is a
// piece of JSON, not the bare code: R"("ABCDEF")" is a code, R"("")" an empty one, "null" an
// explicit null, and a null pointer leaves the key out altogether.
protocol::Ptr<protocol::Room> room(const std::string& id, const std::string& name, const char* joinCodeJson)
{
    protocol::Json json = protocol::field::parse(R"({"hostUserId":"u1","masterDeviceId":"d1","masterConnId":"c1",
        "createdAt":1,"members":[],"queue":[],"playbackMode":"play_all","playing":false,
        "queueDefaults":{"fadeStartAtMs":90000,"fadeDurationMs":5000,"defaultSpacerMs":0}})");
    json["id"] = id;
    json["name"] = name;
    if (joinCodeJson)
        json["joinCode"] = protocol::field::parse(joinCodeJson);
    return std::make_shared<const protocol::Room>(protocol::Room::fromJson(json));
}

// Every QR code zbar finds in the picture, as text.
std::vector<QString> decodeQrCodes(const QImage& picture)
{
    using namespace zbar; // the C interface, which the header puts in this namespace for C++
    // One byte per pixel, which is the layout the Y800 format announced to zbar below stands for.
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    std::vector<unsigned char> pixels;
    pixels.reserve(std::size_t(gray.width()) * std::size_t(gray.height()));
    for (int y = 0; y < gray.height(); ++y) {
        // QImage pads its rows to a multiple of four bytes while zbar expects them tightly packed,
        // so rows are copied one at a time. At a width of 390 a row takes 392 bytes; copying the
        // buffer whole would shift each row by two more pixels.
        const uchar* line = gray.constScanLine(y);
        pixels.insert(pixels.end(), line, line + gray.width());
    }
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // ZBAR_NONE addresses all symbologies at once, so this turns everything off and the next call
    // turns QR back on. In the opposite order the QR decoder would end up disabled as well.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(gray.width()), unsigned(gray.height()));
    // With no cleanup handler zbar neither copies nor frees the pixels. The vector stays their
    // owner and has to outlive the image, which is destroyed before this function returns.
    zbar_image_set_data(image, pixels.data(), pixels.size(), nullptr);
    std::vector<QString> found;
    // Zero means nothing was found and a negative result means an error; both give an empty list,
    // which fails the callers' comparison. Equal codes are not merged here: two pictures of one
    // link give two entries, and the window size test counts on that.
    if (zbar_scan_image(scanner, image) > 0) {
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol; symbol = zbar_symbol_next(symbol))
            found.push_back(QString::fromUtf8(zbar_symbol_get_data(symbol), int(zbar_symbol_get_data_length(symbol))));
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

// Decodes what the widget actually paints, children included, so colours, scaling and margins are
// tested along with the encoded text. Grabbing a single poster keeps other codes on the page out
// of the result.
std::vector<QString> decodeQrCodes(QWidget& widget)
{
    return decodeQrCodes(widget.grab().toImage());
}

// The name goes into the failure trace and into the file name of the saved picture, so it has to
// be unique within kSizes.
struct SizeClass {
    const char* name;
    QSize size;
};
const SizeClass kSizes[] = {{"phone", {390, 844}}, {"medium", {800, 1000}}, {"expanded", {1280, 800}}, {"studio", {1600, 1000}}};

// The pictures are for looking at; no test compares them. A failed save is reported without ending
// the test, and a picture of the same name is overwritten.
void savePicture(QWidget& widget, const QString& name)
{
    QDir().mkpath(test::outputDir());
    EXPECT_TRUE(widget.grab().save(QDir(test::outputDir()).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

// A signed-in client in a room of the test peer, whose two halves share one port on 127.0.0.1 (so
// the client asks the server for its LAN origin), under the real root view.
struct RoomOnLoopback : ::testing::Test {
    void SetUp() override
    {
        // Listening comes first, since the URL given to the context below is the one the front is
        // reached at. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(front.listen());
        peer.rooms();
        context.serverUrl().update(front.wsUrl().toString());
        root.resize(800, 1000);
        root.show();
        // Signing in runs in the background. The wait on the next line keeps processing events
        // until the connection reports ready, so that rooms can be created once SetUp is done.
        startDetached(context.connection().connect(Session::dev(QStringLiteral("Anna Lee"))), QStringLiteral("sign-in"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.connection().value().status() == Status::ready; }, 10000));
    }

    // Call this before serverLink() or lanLink(): both read roomId, which is filled here once the
    // new room has reached the client.
    void enterRoom(const std::string& name)
    {
        context.connection().createRoom(name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value() != nullptr; }, 10000));
        roomId = context.room().value()->id();
    }

    // Hands the poster the context's own room, server URL and LAN origin, so a poster already on
    // the page follows later changes. The tests edit the room, leave it or let the origin arrive,
    // and watch the same poster.
    RoomJoinPoster::Inputs inputs()
    {
        return {context.room(), context.serverUrl(), context.sessionValues().lanOrigin()};
    }

    // Shows what `build` makes at the top of the root view's page, as tall as it asks to be.
    template <class W>
    W* showPage(const std::function<W*(QWidget*)>& build)
    {
        // Filled in by the page builder below, which captures it by reference. The widget ends up
        // as a child of the page, so callers use the pointer without owning it.
        W* made = nullptr;
        root.setPage([&](QWidget* host) -> QWidget* {
            auto* page = new QWidget(host);
            auto* column = new QVBoxLayout(page);
            column->setContentsMargins(24, 24, 24, 24);
            made = build(page);
            column->addWidget(made);
            // The stretch takes the height left over, so the widget is not pulled to the height of
            // the window. The check that a poster outside a room has height 0 depends on this.
            column->addStretch(1);
            return page;
        });
        // Lets pending layout and show events run, so that callers can grab the widget or read its
        // size at once.
        QCoreApplication::processEvents();
        return made;
    }

    // The id is appended without escaping, which suits ids made of plain path characters. Escaping
    // is covered apart from this, in the JoinPosterContent test.
    QString serverLink() const { return front.httpBaseUrl() + QStringLiteral("/join/") + QString::fromStdString(roomId); }
    QString lanLink() const { return kLanOrigin + QStringLiteral("/join/") + QString::fromStdString(roomId); }

    // The order of these members matters: front is built from peer and http, and root from
    // context. Destruction runs in reverse, so the view goes before the context, and the front
    // before the two halves it serves.
    test::TestPeer peer;
    test::PeerHttpServer http;
    test::OnePortFront front{peer.ws(), http};
    AppContext context{std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>()};
    app::FloorcastApp root{context};
    std::string roomId;
};

// A page with the empty queue's poster over the room pane's invite block, as wide as the window
// allows; or the stage view's large poster alone.
QWidget* posterPage(QWidget* host, RoomJoinPoster::Inputs inputs, const QString& link, const std::optional<QString>& code)
{
    auto* page = new QWidget(host);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(32);
    column->addStretch(1);
    column->addWidget(new RoomJoinPoster(inputs, 150, false, page));
    auto* pane = new QWidget(page);
    // Limits the invite block to the width of a pane even in the widest window; its 240 code still
    // fits inside.
    pane->setMaximumWidth(320);
    auto* paneColumn = new QVBoxLayout(pane);
    paneColumn->setContentsMargins(0, 0, 0, 0);
    paneColumn->addWidget(new RoomInviteBlock(link, code, 240, pane));
    column->addWidget(pane, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

} // namespace

TEST(GroupedJoinCode, SixCharactersAreSplitInTheMiddleAnythingElseStaysAsItIs)
{
    // Lengths five and seven sit on either side of the one length that is split, and the empty
    // code must stay empty instead of turning into a lone blank.
    const struct {
        const char* code;
        const char* shown;
    } cases[] = {
        {"ABCDEF", "ABC DEF"}, {"JC0001", "JC0 001"}, {"ABCDE", "ABCDE"}, {"ABCDEFG", "ABCDEFG"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(screens::groupedJoinCode(QString::fromLatin1(c.code)), QString::fromLatin1(c.shown)) << c.code;
}

TEST(JoinPosterContent, TheLinkTheCodeAndWhatAScreenReaderHears)
{
    // The link is derived from this WebSocket address: ws becomes http, host and port stay, and
    // the /ws path gives way to /join/ and the room id. In the same way wss becomes https, and a
    // query such as ?token=x does not reach the link.
    const QString loopback = QStringLiteral("ws://127.0.0.1:8787/ws");
    const struct {
        const char* name;
        protocol::Ptr<protocol::Room> room;
        QString serverUrl;
        // Replaces the server's address only where that is a loopback one. The public server case
        // passes an origin too and expects it to be ignored.
        std::optional<QString> lanOrigin;
        QString link;
        std::optional<QString> code;
        QString spoken;
    } cases[] = {
        {"loopback, origin not known yet", room("r1", "Friday social", R"("ABCDEF")"), loopback, std::nullopt,
         "http://127.0.0.1:8787/join/r1", "ABC DEF",
         "Scan the code on screen, or enter join code ABC DEF, to control the music in Friday social."},
        {"loopback under its LAN origin", room("r1", "Friday social", R"("ABCDEF")"), loopback, kLanOrigin,
         kLanOrigin + "/join/r1", "ABC DEF",
         "Scan the code on screen, or enter join code ABC DEF, to control the music in Friday social."},
        {"a public server keeps its own address", room("r1", "Friday social", nullptr),
         "wss://floor.example.org/ws?token=x", kLanOrigin, "https://floor.example.org/join/r1", std::nullopt,
         "Scan the code on screen to control the music in Friday social."},
        {"empty join code", room("r1", "Friday social", R"("")"), loopback, std::nullopt,
         "http://127.0.0.1:8787/join/r1", std::nullopt, "Scan the code on screen to control the music in Friday social."},
        {"null join code", room("r1", "Friday social", "null"), loopback, std::nullopt, "http://127.0.0.1:8787/join/r1",
         std::nullopt, "Scan the code on screen to control the music in Friday social."},
        {"markup in the name and an id that is no plain path segment", room("a b/c?d", "<b>x</b>", R"("JC0001")"),
         loopback, std::nullopt, "http://127.0.0.1:8787/join/a%20b%2Fc%3Fd", "JC0 001",
         "Scan the code on screen, or enter join code JC0 001, to control the music in <b>x</b>."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto content = screens::joinPosterContent(c.room.get(), c.serverUrl, c.lanOrigin);
        // The checks below dereference the content, so a missing one has to end the test here.
        ASSERT_TRUE(content);
        EXPECT_EQ(content->link, c.link);
        EXPECT_EQ(content->groupedCode, c.code);
        EXPECT_EQ(content->roomName, QString::fromStdString(c.room->name()));
        EXPECT_EQ(content->accessibleText, c.spoken);
    }
    // Without a room there is nothing to invite to, even when the server address and the LAN
    // origin are both known.
    EXPECT_FALSE(screens::joinPosterContent(nullptr, loopback, kLanOrigin));
}

TEST(QrCodeBox, EveryLinkReadsBackAtTheSmallestSizeCallersUse)
{
    // From a short link to a long one with a UUID room id; mixed case must survive.
    const QString links[] = {
        QStringLiteral("http://127.0.0.1:8787/join/r1"),
        QStringLiteral("https://Floor.Example.org/join/3F2504E0-4F89-11D3-9A0C-0305E82C3301"),
        QStringLiteral("http://192.168.178.100:8787/join/0f8fad5b-d9cb-469f-a165-70867728950e-a-very-long-room-id"),
    };
    for (const QString& link : links) {
        SCOPED_TRACE(link.toStdString());
        QWidget page;
        // A rule without a selector also applies to child widgets, so the box stands on a dark
        // page and is itself offered a dark background. The code reads back only if the box paints
        // its own light surround.
        page.setStyleSheet(QStringLiteral("background: #121212;"));
        page.setAttribute(Qt::WA_StyledBackground);
        auto* layout = new QVBoxLayout(&page);
        // 150 is the code size the small posters in these tests are given, and 32 is twice the 16
        // passed as the argument before it.
        auto* box = new screens::QrCodeBox(link, 16, 150 + 32, &page);
        layout->addWidget(box);
        page.resize(240, 240);
        page.show();
        QCoreApplication::processEvents();
        // Checked apart from the decoding, so that a link that could not be encoded is told from a
        // code that was drawn but cannot be read.
        EXPECT_GT(box->matrix().size, 0);
        // Comparing the whole list demands exactly one code on the page and a link that is the
        // same character for character.
        EXPECT_EQ(decodeQrCodes(page), std::vector<QString>{link});
    }
}

TEST_F(RoomOnLoopback, ThePosterMovesToTheLanOriginOnceKnownAndReadsAsOneNode)
{
    // The server takes its time to answer, so the poster is seen before it knows the origin.
    test::PeerHttpAnswer late = test::PeerHttpAnswer::json(200, R"({"origin":")" + kLanOrigin.toUtf8() + R"("})");
    // Long enough for the poster to be built and checked with the server's own address, and far
    // below the ten seconds allowed for the change.
    late.delay = std::chrono::milliseconds(500);
    // Queued before the room and the poster exist, so that the delayed answer is in place when the
    // request comes.
    http.queueAnswer("GET", "/api/net/lan-origin", late);
    enterRoom("<b>Friday</b> social");
    auto* poster = showPage<RoomJoinPoster>([&](QWidget* host) { return new RoomJoinPoster(inputs(), 150, false, host); });
    ASSERT_NE(poster, nullptr);

    // Asked for on the poster's arrival; until the answer is in, the server's own address stands.
    ASSERT_TRUE(poster->content());
    EXPECT_EQ(poster->content()->link, serverLink());
    EXPECT_EQ(decodeQrCodes(*poster), std::vector<QString>{serverLink()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return poster->content()->link == lanLink(); }, 10000));
    EXPECT_EQ(decodeQrCodes(*poster), std::vector<QString>{lanLink()});
    // The origin is fetched once; redrawing the poster with the new link must not ask again.
    EXPECT_EQ(http.requestsTo("GET", "/api/net/lan-origin").size(), 1);

    // The name is shown as it was typed, markup and all.
    const QString name = QStringLiteral("<b>Friday</b> social");
    EXPECT_EQ(poster->findChild<QWidget*>("posterRoomName")->accessibleName(), name);
    EXPECT_EQ(poster->findChild<ui::TextBlock*>("posterCode")->text(), "JC0 001");
    EXPECT_TRUE(poster->findChild<QWidget*>("posterCodeBlock")->isVisible());

    // The interface belongs to Qt's accessibility cache and must not be deleted here.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(poster);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name),
              "Scan the code on screen, or enter join code JC0 001, to control the music in " + name + ".");
    // The labels inside the poster are not exposed one by one, so a screen reader meets a single
    // node with the whole sentence.
    EXPECT_EQ(node->childCount(), 0);
    savePicture(root, QStringLiteral("room-join-poster-markup-name"));
}

TEST_F(RoomOnLoopback, ARoomWithoutACodeShowsNoCodeBlockAndOutsideARoomThePosterTakesNoSpace)
{
    enterRoom("Tango night");
    auto* poster = showPage<RoomJoinPoster>([&](QWidget* host) { return new RoomJoinPoster(inputs(), 150, false, host); });
    // Measured while the code is still shown, as the height that the poster without a code has to
    // stay below.
    const int withCode = poster->sizeHint().height();

    // The edit happens on the peer's side and reaches the client over the connection, hence the
    // wait for the poster's content to lose its code.
    peer.rooms().edit(roomId, [](test::PeerRoomModel::RoomData& room) { room.joinCode.clear(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return poster->content() && !poster->content()->groupedCode; }, 10000));
    // The content changes before the layout has caught up; this lets the queued layout work finish
    // before visibility and size are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(poster->findChild<QWidget*>("posterCodeBlock")->isVisible());
    EXPECT_LT(poster->sizeHint().height(), withCode);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(poster)->text(QAccessible::Name),
              "Scan the code on screen to control the music in Tango night.");
    // The server knows no LAN origin here: the link keeps the server's own address.
    EXPECT_EQ(poster->content()->link, serverLink());
    EXPECT_EQ(decodeQrCodes(*poster), std::vector<QString>{serverLink()});
    savePicture(root, QStringLiteral("room-join-poster-no-code"));

    // The poster stays on the page after the room is left, so the pointer is still good: it
    // empties its content and gives up its height instead of being removed.
    context.connection().leaveRoom();
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value() == nullptr; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(poster->content());
    EXPECT_EQ(poster->sizeHint().height(), 0);
    EXPECT_EQ(poster->height(), 0);
}

TEST_F(RoomOnLoopback, TheInviteBlockCopiesTheCodeWithoutTheBlankAndTheLink)
{
    enterRoom("Friday social");
    const QString link = serverLink();
    // The block is given the code ungrouped. It groups it for display itself and keeps the plain
    // form for copying, as the expectations below show.
    auto* block = showPage<RoomInviteBlock>([&](QWidget* host) { return new RoomInviteBlock(link, QStringLiteral("JC0001"), 240, host); });
    EXPECT_EQ(decodeQrCodes(*block), std::vector<QString>{link});
    EXPECT_EQ(block->findChild<QTextEdit*>("inviteJoinCode")->toPlainText(), "JC0 001");
    EXPECT_EQ(block->findChild<QTextEdit*>("inviteRoomLink")->toPlainText(), link);

    const struct {
        const char* button;
        const char* accessibleName;
        QString copied;
    } buttons[] = {{"copyJoinCode", "Copy join code", QStringLiteral("JC0001")}, {"copyRoomLink", "Copy room link", link}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        auto* button = block->findChild<QAbstractButton*>(QString::fromLatin1(b.button));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->accessibleName(), b.accessibleName);
        EXPECT_EQ(button->toolTip(), b.accessibleName);
        // Cleared before each press, so that text left by an earlier copy cannot pass for a new
        // one.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), b.copied);
        // From the keyboard alike.
        QGuiApplication::clipboard()->clear();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        // The click is checked at once, but the key press may take effect a little later, so the
        // clipboard is polled for up to two seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() == b.copied; }, 2000));
    }

    // Without a code (none or empty) only the QR code and the link are offered.
    for (const std::optional<QString>& code : {std::optional<QString>(), std::optional<QString>(QString())}) {
        auto* bare = showPage<RoomInviteBlock>([&](QWidget* host) { return new RoomInviteBlock(link, code, 240, host); });
        // Here the parts for the code are not created at all, whereas the poster keeps its code
        // block and hides it.
        EXPECT_EQ(bare->findChild<QWidget*>("inviteJoinCode"), nullptr);
        EXPECT_EQ(bare->findChild<QWidget*>("copyJoinCode"), nullptr);
        EXPECT_NE(bare->findChild<QWidget*>("copyRoomLink"), nullptr);
        EXPECT_EQ(decodeQrCodes(*bare), std::vector<QString>{link});
    }
}

TEST_F(RoomOnLoopback, RendersAtEachWindowSizeClass)
{
    // A standing answer this time, not a queued and delayed one, since this test is about the
    // pictures and not the change of address.
    http.setLanOrigin(kLanOrigin);
    enterRoom("Friday social at the Old Mill");
    const QString code = QString::fromStdString(context.room().value()->joinCode().value_or(""));
    // The invite block gets the LAN link directly, but the poster has to learn the origin from the
    // server. Until it has, the two codes on the page differ, which is why the test waits below.
    root.setPage([&](QWidget* host) { return posterPage(host, inputs(), lanLink(), code); });
    auto* poster = root.page()->findChild<RoomJoinPoster*>();
    ASSERT_NE(poster, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return poster->content()->link == lanLink(); }, 10000));
    for (const SizeClass& s : kSizes) {
        SCOPED_TRACE(s.name);
        root.resize(s.size);
        QCoreApplication::processEvents();
        // Saved before the decoding check, so that a size whose codes cannot be read still leaves
        // its picture behind.
        savePicture(root, QStringLiteral("room-join-poster-%1").arg(QLatin1String(s.name)));
        // Two codes on the page, both readable.
        EXPECT_EQ(decodeQrCodes(root), (std::vector<QString>{lanLink(), lanLink()}));
    }

    // The stage view's large poster, with a code as big as the window allows.
    for (const SizeClass& s : kSizes) {
        SCOPED_TRACE(s.name);
        root.resize(s.size);
        // The smaller of the two limits wins. On the phone that is the width, 390 - 96 = 294
        // against 844 - 420 = 424; the other sizes are bound by their height, giving 580, 380 and
        // 580.
        const double qrSize = std::min(s.size.width() - 96, s.size.height() - 420);
        root.setPage([&](QWidget* host) {
            auto* stage = new QWidget(host);
            auto* column = new QVBoxLayout(stage);
            column->setContentsMargins(24, 24, 24, 24);
            column->addStretch(1);
            column->addWidget(new RoomJoinPoster(inputs(), qrSize, true, stage));
            column->addStretch(1);
            return stage;
        });
        QCoreApplication::processEvents();
        savePicture(root, QStringLiteral("room-join-poster-large-%1").arg(QLatin1String(s.name)));
        // No wait for the origin here: the session already knows it from the first half of the
        // test, so a newly built poster starts out with the LAN link.
        EXPECT_EQ(decodeQrCodes(root), std::vector<QString>{lanLink()});
    }
}
} // namespace room_join_poster_test
