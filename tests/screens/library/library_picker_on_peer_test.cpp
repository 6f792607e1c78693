// The library source picker over a real session: the test peer pushes Ada's library and playlists
// after the welcome and again when they change, the session's holders take them, and the open sheet
// follows at once.
#include "app/app_context.h"
#include "peer/models/library_model.h"
#include "peer/test_peer.h"
#include "services/signin/user_profile.h"
#include "session/connection_controller.h"
#include "ui/overlays/app_sheet.h"
#include "ui/pickers/library_source_picker.h"
#include "ui/pickers/picker_list.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace fc;

namespace {

// Runs the picker from server to widget: records added to the peer's model reach the context's
// library and playlist holders, and the open sheet reads them from there. The test waits for both
// holders to fill before opening the sheet, then adds a folder and waits for its title. The helper
// reads titles from the list's item model, so what is compared is the rows the list offers, in row
// order.
QStringList titles(ui::PickerListView* list)
{
    QStringList out;
    for (int i = 0; i < list->pickerModel()->rowCount(); ++i)
        out.append(list->pickerModel()->index(i).data().toString());
    return out;
}

} // namespace

TEST(LibraryPickerOnPeer, PushedLibraryReachesTheOpenSheet)
{
    ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0);
    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    test::PeerHttpServer http;
    test::PeerLibraryModel model{http};
    model.pushStatesOver(peer.ws());
    const std::string waltz = model.addFolder("ada", "Waltz");
    model.addTrack("ada", "Moon River", waltz);
    model.addPlaylist("ada", "Friday");

    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    // The address has to be in place before connect is started below, as the session is opened
    // against this peer.
    context.serverUrl().update(peer.wsUrl().toString());
    startDetached(context.connection().connect(Session::dev("Ada")), QStringLiteral("test sign-in"));
    // Both holders must be filled first, because "Waltz" is checked further down without a wait of
    // its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.library().value() && !context.playlists().list().empty(); }, 10000));

    bool done = false; // outlives the window, whose end completes the sheet
    QWidget window;
    window.resize(800, 1000);
    window.show();
    ui::showLibrarySourcePicker(&window,
                                {context.library(), context.playlists(), context.recentFolders(), context.connectionState()},
                                ui::LibrarySourcePickerConfig::roundSlotSource())
        .then([&](std::optional<ui::LibrarySourcePick>) { done = true; });
    QCoreApplication::processEvents();
    auto* list = window.findChild<ui::PickerListView*>(QStringLiteral("pickerList"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(titles(list).contains("Waltz"));

    // Nothing reopens or refreshes the sheet after this, so "Tango" can only come through the
    // holders it was given.
    model.addFolder("ada", "Tango");
    EXPECT_TRUE(QTest::qWaitFor([&] { return titles(list).contains("Tango"); }, 10000));
    window.findChild<ui::ModalOverlay*>()->dismiss();
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
}
