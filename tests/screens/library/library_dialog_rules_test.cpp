// The library dialogs' rules without widgets: tempo text and typed tempos, tap tempo, the target
// tempo's start and steps, the destination tree with a subtree left out, the share preset, the
// erase word, the dance sort's groups and the folder art sheet's choices and save plan.
#include "screens/library/dialogs/library_dialog_rules.h"
#include "ui/art/art_text.h"

#include <gtest/gtest.h>

namespace fc::screens {
namespace library_dialog_rules_test { // a batched build compiles this file with others
namespace {

using protocol::Folder;
using protocol::Ptr;
using protocol::PtrList;
using protocol::Track;
using protocol::UploadTrack;
using Id = std::optional<std::string>;
using Kind = FolderArtCall::Kind;

Ptr<Folder> folder(const std::string& id, Id parent = std::nullopt, double order = 1, Folder::Fields extra = {})
{
    extra.id = id;
    extra.userId = "u";
    extra.parentId = parent;
    extra.name = extra.name.empty() ? id : extra.name;
    extra.sortOrder = order;
    return std::make_shared<const Folder>(extra);
}

Ptr<Track> song(const std::string& id, std::optional<double> detected = std::nullopt, std::optional<double> manual = std::nullopt,
                std::optional<double> target = std::nullopt)
{
    return std::make_shared<const UploadTrack>(UploadTrack::Fields{.id = id,
                                                                   .userId = "u",
                                                                   .sortOrder = 1,
                                                                   .blobSha = "0",
                                                                   .title = id,
                                                                   .detectedBpm = detected,
                                                                   .manualBpm = manual,
                                                                   .targetBpm = target});
}

TEST(LibraryDialogRules, TempoTextAndTypedTempos)
{
    for (const auto& [value, text] : std::vector<std::pair<double, QString>>{
             {128, "128"}, {128.5, "128.5"}, {128.04, "128"}, {128.05, "128.1"}, {127.96, "128"}, {-0.05, "-0.1"}, {30, "30"}})
        EXPECT_EQ(formatBpm(value), text) << value;

    const struct {
        const char* text;
        std::optional<double> expect;
    } cases[] = {{"29.9", std::nullopt}, {"300.1", std::nullopt}, {"30", 30.0},        {"300", 300.0},        {" 120 ", 120.0},
                 {"", std::nullopt},     {"abc", std::nullopt},   {"nan", std::nullopt}, {"inf", std::nullopt}, {"12O", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(parsedBpm(QString::fromUtf8(c.text)), c.expect) << c.text;
}

TEST(LibraryDialogRules, TapTempoKeepsTheLastNineTapsAndRestartsAfterTwoSeconds)
{
    TapTempo taps;
    std::optional<double> bpm;
    for (int i = 0; i < 10; ++i)
        bpm = taps.tap(std::int64_t(i) * 500'000);
    EXPECT_EQ(bpm, 120.0);
    EXPECT_EQ(taps.count(), 9);

    // More than 2 s later: a new series of one tap, no tempo.
    EXPECT_EQ(taps.tap(9 * 500'000 + 2'500'000), std::nullopt);
    EXPECT_EQ(taps.count(), 1);
    // Exactly 2 s later still continues: one interval of 2 s is 30 BPM.
    EXPECT_EQ(taps.tap(9 * 500'000 + 4'500'000), 30.0);
    EXPECT_EQ(taps.count(), 2);

    // Two taps in one millisecond: the span is 0 ms, the fastest tempo.
    TapTempo quick;
    quick.tap(1'000'000);
    EXPECT_EQ(quick.tap(1'000'900), 300.0);
    // Spans count in whole milliseconds (truncated), then clamp: 1.9 ms is 1 ms, far above 300.
    TapTempo slow;
    slow.tap(0);
    EXPECT_EQ(slow.tap(1'900), 300.0);
}

TEST(LibraryDialogRules, TargetTempoStartsAndStepsWithinItsRange)
{
    EXPECT_EQ(folderTargetStart(*folder("f", std::nullopt, 1, {.targetBpm = 50})), 60);
    EXPECT_EQ(folderTargetStart(*folder("f", std::nullopt, 1, {.targetBpm = 240})), 220);
    EXPECT_EQ(folderTargetStart(*folder("f")), 120);
    EXPECT_EQ(trackTargetStart(*song("s")), 120);
    EXPECT_EQ(trackTargetStart(*song("s", 98)), 98);
    EXPECT_EQ(trackTargetStart(*song("s", 98, 196)), 196);
    EXPECT_EQ(trackTargetStart(*song("s", 98, 196, 84.5)), 84.5);
    EXPECT_EQ(trackTargetStart(*song("s", 30)), 60);
    EXPECT_EQ(nudgedTarget(220, +1), 220);
    EXPECT_EQ(nudgedTarget(60, -1), 60);
    EXPECT_EQ(nudgedTarget(84.5, +1), 85.5);
    EXPECT_EQ(roundedBpm(127.5), 128);
    EXPECT_EQ(roundedBpm(127.49), 127);
}

TEST(LibraryDialogRules, TheDestinationTreeLeavesOutASubtreeAndStartsCollapsed)
{
    // "c" comes before its parent "b", which sits in "a"; "orphan"'s parent is not offered.
    const PtrList<Folder> all{folder("c", "b", 1), folder("a", std::nullopt, 2), folder("b", "a", 1),
                              folder("z", std::nullopt, 1), folder("z1", "z", 2), folder("z2", "z", 1), folder("orphan", "gone", 3)};
    std::vector<std::string> kept;
    for (const auto& f : withoutSubtree(all, "a"))
        kept.push_back(f->id());
    EXPECT_EQ(kept, (std::vector<std::string>{"z", "z1", "z2", "orphan"}));
    EXPECT_EQ(withoutSubtree(all, std::nullopt).size(), all.size());

    const FolderTree tree(all, OrphanFolders::onTop);
    const auto labels = [&](const std::unordered_set<std::string>& expanded) {
        std::vector<std::string> out;
        for (const TreePickerRow& row : treePickerRows(tree, expanded))
            out.push_back(std::string(row.depth, '>') + row.label.toStdString() + (row.hasChildren ? (row.expanded ? "-" : "+") : ""));
        return out;
    };
    EXPECT_EQ(labels({}), (std::vector<std::string>{"Library (top level)", ">z+", ">a+", ">orphan"}));
    EXPECT_EQ(labels({"a", "b", "z"}),
              (std::vector<std::string>{"Library (top level)", ">z-", ">>z2", ">>z1", ">a-", ">>b-", ">>>c", ">orphan"}));
    // Collapsing "a" hides its subtree; "b" stays remembered as expanded for when "a" opens again.
    EXPECT_EQ(labels({"b", "z"}), (std::vector<std::string>{"Library (top level)", ">z-", ">>z2", ">>z1", ">a+", ">orphan"}));
    EXPECT_EQ(treePickerRows(tree, {}).front().folderId, std::nullopt);
}

TEST(LibraryDialogRules, ShareLevelEraseWordAndDanceSortGroups)
{
    ProfileShareSettings profile;
    profile.folderGrants = {{"x", true}, {"f", false}, {"f", true}};
    EXPECT_EQ(shareLevelPreset(profile, "f"), FolderShareLevel::read);
    EXPECT_EQ(shareLevelPreset(profile, "x"), FolderShareLevel::write);
    EXPECT_EQ(shareLevelPreset(profile, "none"), FolderShareLevel::off);
    EXPECT_EQ(shareWriteFlag(FolderShareLevel::write), true);
    EXPECT_EQ(shareWriteFlag(FolderShareLevel::read), false);
    EXPECT_EQ(shareWriteFlag(FolderShareLevel::off), std::nullopt);

    for (const auto& [text, ok] : std::vector<std::pair<QString, bool>>{
             {"ERASE", true}, {" ERASE ", true}, {"\tERASE\n", true}, {"erase", false}, {"ERASED", false}, {"", false}, {"E RASE", false}})
        EXPECT_EQ(eraseConfirmed(text), ok) << text.toStdString();

    const Ptr<Track> s1 = song("s1"), s2 = song("s2"), s3 = song("s3");
    const auto groups = danceSortGroups({{s1, "tango", "Tango"}, {s2, "waltz", "Waltz"}, {s3, "tango", "Tango"}});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].folderId, "tango");
    EXPECT_EQ(groups[0].songs, (PtrList<Track>{s1, s3}));
    EXPECT_EQ(groups[1].folderId, "waltz");
    EXPECT_EQ(groups[1].songs, (PtrList<Track>{s2}));
}

TEST(LibraryDialogRules, ArtChoicesExcludeEachOtherAndTellWhetherTheArtIsCustom)
{
    const Ptr<Folder> plain = folder("f", std::nullopt, 1, {.name = "A rather long folder name 💃🏽 that goes on and on and on"});
    FolderArtDraft draft = FolderArtDraft::start(*plain);
    EXPECT_EQ(ui::graphemeCount(draft.aiText), kArtAiTextMax);
    EXPECT_FALSE(artIsCustom(draft, *plain));
    draft.text = QStringLiteral("   ");
    EXPECT_FALSE(artIsCustom(draft, *plain));
    EXPECT_FALSE(artIsCustom(draft.withHue(24).withHue(std::nullopt), *plain));
    EXPECT_TRUE(artIsCustom(draft.withHue(24), *plain));
    EXPECT_TRUE(artIsCustom(draft.withAi(), *plain));

    const FolderArtDraft picked = draft.withRemoved().withPicked({"png", "a.png"});
    EXPECT_TRUE(picked.picked && !picked.removed && !picked.ai);
    const FolderArtDraft ai = picked.withAi();
    EXPECT_TRUE(!ai.picked && !ai.removed && ai.ai);
    const FolderArtDraft removed = ai.withPicked({"png", "a.png"}).withRemoved();
    EXPECT_TRUE(!removed.picked && removed.removed && !removed.ai);

    // A stored picture, a failed drawing: the failure shows until a choice about the picture.
    const Ptr<Folder> pictured =
        folder("p", std::nullopt, 1, {.name = "Waltz", .artImageUrl = "/art/p.png", .artAi = protocol::FolderArtAi::failed});
    const FolderArtDraft start = FolderArtDraft::start(*pictured);
    EXPECT_EQ(artImageUrl(start, *pictured), QStringLiteral("/art/p.png"));
    EXPECT_EQ(artAiState(start, *pictured), protocol::FolderArtAi::failed);
    EXPECT_TRUE(artIsCustom(start, *pictured));
    for (const FolderArtDraft& chosen : {start.withAi(), start.withRemoved(), start.withPicked({"x", "x.png"})})
        EXPECT_EQ(artAiState(chosen, *pictured), std::nullopt);
    EXPECT_EQ(artImageUrl(start.withAi(), *pictured), std::nullopt);
    EXPECT_FALSE(artIsCustom(start.resetToAutomatic(), *pictured));

    // The preview lays the choices over the automatic art; blank text keeps the automatic glyph.
    const ui::FolderArtSpec automatic = ui::FolderArtSpec::fromName(QStringLiteral("Waltz"));
    EXPECT_EQ(artPreview(draft, *plain, automatic).glyph, automatic.glyph);
    EXPECT_EQ(artPreview(draft.withHue(24), *plain, automatic).hues, QList<double>{24});
}

TEST(LibraryDialogRules, SavingArtTurnsTheChoicesIntoCallsInOrder)
{
    const Ptr<Folder> plain = folder("f", std::nullopt, 1, {.name = "Waltz"});
    const Ptr<Folder> full = folder("g", std::nullopt, 1, {.name = "Tango", .artText = "TG", .artHue = 24, .artImageUrl = "/art/g.png"});
    const auto kinds = [](const std::vector<FolderArtCall>& calls) {
        std::vector<Kind> out;
        for (const auto& call : calls)
            out.push_back(call.kind);
        return out;
    };
    FolderArtDraft blank = FolderArtDraft::start(*plain);
    blank.text = QStringLiteral("  ");
    EXPECT_TRUE(folderArtSavePlan(blank, *plain).empty());
    EXPECT_TRUE(folderArtSavePlan(blank.withHue(152).withHue(std::nullopt), *plain).empty());
    // Picked, then removed, on a folder without a stored picture: nothing for the picture.
    EXPECT_TRUE(folderArtSavePlan(blank.withPicked({"b", "b.png"}).withRemoved(), *plain).empty());

    // A picture, then AI: no upload; the AI text is the name by default.
    const auto ai = folderArtSavePlan(blank.withPicked({"b", "b.png"}).withAi(), *plain);
    ASSERT_EQ(kinds(ai), std::vector<Kind>{Kind::requestAi});
    EXPECT_EQ(ai[0].text, QStringLiteral("Waltz"));
    FolderArtDraft emptyPrompt = blank.withAi();
    emptyPrompt.aiText = QStringLiteral("  ");
    EXPECT_EQ(folderArtSavePlan(emptyPrompt, *plain)[0].text, std::nullopt);

    // Text and a picture without a name: the art first, then the upload as "folder-art".
    FolderArtDraft texted = blank.withPicked({"bytes", ""});
    texted.text = QStringLiteral(" Hi ");
    const auto upload = folderArtSavePlan(texted, *plain);
    ASSERT_EQ(kinds(upload), (std::vector<Kind>{Kind::setArt, Kind::uploadImage}));
    EXPECT_EQ(upload[0].text, QStringLiteral("Hi"));
    EXPECT_EQ(upload[0].hue, std::nullopt);
    EXPECT_EQ(upload[1].fileName, QStringLiteral("folder-art"));
    EXPECT_EQ(upload[1].bytes, QByteArray("bytes"));

    // Reset to automatic on text, hue and picture: one update clearing both, then the removal.
    const auto reset = folderArtSavePlan(FolderArtDraft::start(*full).resetToAutomatic(), *full);
    ASSERT_EQ(kinds(reset), (std::vector<Kind>{Kind::setArt, Kind::clearImage}));
    EXPECT_EQ(reset[0].text, std::nullopt);
    EXPECT_EQ(reset[0].hue, std::nullopt);
    // Unchanged: nothing.
    EXPECT_TRUE(folderArtSavePlan(FolderArtDraft::start(*full), *full).empty());
}

TEST(LibraryDialogRules, SwatchColoursAreHslOfTheirHue)
{
    const QColor red = QColor::fromRgba(artSwatchColor(352));
    EXPECT_NEAR(red.hslHueF() * 360, 352, 1);
    EXPECT_NEAR(red.hslSaturationF(), 0.6, 0.01);
    EXPECT_NEAR(red.lightnessF(), 0.42, 0.01);
    EXPECT_EQ(artSwatchColor(-8), artSwatchColor(352));
    EXPECT_EQ(artSwatchColor(712), artSwatchColor(352));
}

} // namespace
} // namespace library_dialog_rules_test
} // namespace fc::screens
