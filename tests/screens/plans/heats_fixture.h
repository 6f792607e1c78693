#pragma once
// The heats' tests share this fixture: the socials' room of the test peer (signed in, a Salsa
// folder of two songs, a page of the root view to run the operations from, the dialog helpers),
// with rounds and heats made over REST and the heat editor shown as the root's page.

#include "screens/plans/heats_editor.h"
#include "socials_fixture.h"
#include "ui/theme/motion.h"

namespace fc::test {

using protocol::HeatTemplate;
using protocol::RoundTemplate;

class HeatsPeerTest : public SocialsPeerTest {
protected:
    HeatsApi& heatsApi() { return *context.sessionValues().heatsApi().value(); }
    RoundsApi& roundsApi() { return *context.sessionValues().roundsApi().value(); }

    Ptr<HeatTemplate> heldHeat(const std::string& id)
    {
        for (const auto& heat : *context.heats().value())
            if (heat->id() == id)
                return heat;
        return nullptr;
    }
    Ptr<RoundTemplate> heldRound(const std::string& id) { return context.rounds().byId(id); }

    // A round of `dances` dances drawing from Salsa, as this client holds it.
    Ptr<RoundTemplate> makeRound(const QString& name, int dances)
    {
        const auto made = finish(roundsApi().createRound(name));
        EXPECT_TRUE(made);
        if (!made)
            return nullptr;
        const auto source = std::make_shared<const protocol::RoundSlotSourceFolder>(protocol::RoundSlotSourceFolder::Fields{.folderId = salsa});
        for (int i = 0; i < dances; ++i)
            EXPECT_TRUE(finish(roundsApi().addSlot(QString::fromStdString(made->id()), QStringLiteral("Dance %1").arg(i + 1), source)));
        EXPECT_TRUE(drive([&] { return heldRound(made->id()) && int(heldRound(made->id())->slotList().size()) == dances; }));
        return heldRound(made->id());
    }
    // A heat of these rounds, in this order, as this client holds it.
    Ptr<HeatTemplate> makeHeat(const QString& name, const std::vector<Ptr<RoundTemplate>>& rounds)
    {
        const auto made = finish(heatsApi().createHeat(name));
        EXPECT_TRUE(made);
        if (!made)
            return nullptr;
        for (const auto& round : rounds)
            EXPECT_TRUE(finish(heatsApi().addRound(QString::fromStdString(made->id()), QString::fromStdString(round->id()))));
        EXPECT_TRUE(drive([&] { return heldHeat(made->id()) && heldHeat(made->id())->rounds().size() == rounds.size(); }));
        return heldHeat(made->id());
    }
    static QByteArray heatPath(const HeatTemplate& heat, const char* tail = "")
    {
        return QByteArray("/api/heats/") + heat.id().c_str() + tail;
    }

    screens::HeatEditorInputs editorInputs()
    {
        return {inputs(),
                ui::LibrarySourcePickerInputs{.library = context.library(), .playlists = context.playlists(),
                                              .recentFolders = context.recentFolders(), .connection = context.connection()},
                animations};
    }
    // Shows the editor of `heat` as the root's page; what the plan list does, handing it the heat as
    // the server's lists arrive is played by follow().
    screens::HeatEditorView* showHeat(const Ptr<HeatTemplate>& heat, bool wide = true)
    {
        root.setPage([this, heat, wide](QWidget* host) { return new screens::HeatEditorView(editorInputs(), heat, wide, recordFix, host); });
        test::settle();
        return heatEditor();
    }
    screens::HeatEditorView* heatEditor() const { return root.findChild<screens::HeatEditorView*>(); }
    void follow()
    {
        heatEditor()->setHeat(heldHeat(heatEditor()->heat()->id()));
        test::settle();
    }

    ui::AnimationDriver animations{time};
};

} // namespace fc::test
