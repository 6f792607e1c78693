// The colour maths against golden values computed by an independent implementation of the published
// dynamic-colour algorithm (tools/hct_goldens/generate.mjs wrote the fixture): HCT conversions both
// ways, whole dark tonal-spot schemes, harmonized colours and tone contrast. Colours must match to
// the ARGB value.
#include "ui/theme/hct.h"
#include "ui/theme/tonal_scheme.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace fc::ui;

namespace {

// Checks the colour functions against rows of a text fixture. Each row holds a kind word and then
// its fields, inputs first and expected results last. The file is parsed on first use and kept;
// each test picks the rows of its kind, runs the function on the inputs and compares. Colours are
// compared as hex text, real numbers within 1e-9.
struct Golden {
    std::string kind;
    std::vector<std::string> fields;
    int line = 0;
};

const std::vector<Golden>& goldens()
{
    // A static local, so the file is read once per process. A file that can't be opened gives an
    // empty list and no error here, which is why the tests check row counts before looping.
    static const std::vector<Golden> all = [] {
        std::vector<Golden> rows;
        std::ifstream in(FC_HCT_GOLDEN_FILE);
        std::string text;
        int line = 0;
        while (std::getline(in, text)) {
            // Counted before blank and # lines are skipped, so the number in a failure message
            // matches the fixture.
            ++line;
            if (text.empty() || text[0] == '#')
                continue;
            std::istringstream words(text);
            Golden g;
            g.line = line;
            words >> g.kind;
            for (std::string w; words >> w;)
                g.fields.push_back(w);
            rows.push_back(std::move(g));
        }
        return rows;
    }();
    return all;
}

std::vector<Golden> of(const std::string& kind)
{
    std::vector<Golden> rows;
    for (const Golden& g : goldens())
        if (g.kind == kind)
            rows.push_back(g);
    return rows;
}

quint32 argb(const std::string& hex) { return quint32(std::stoul(hex, nullptr, 16)); }
double real(const std::string& text) { return std::stod(text); }

// Eight uppercase digits after 0x, zero-padded. The fixture must spell its colours the same way,
// since the comparison is by text.
std::string hex(quint32 value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", value);
    return buffer;
}

std::map<std::string, quint32> rolesOf(const ColorScheme& s)
{
    std::map<std::string, quint32> roles;
// The stringized field name becomes the key, so role names in the fixture must equal the names in
// FC_COLOR_SCHEME_ROLES.
#define FC_ROLE_ENTRY(name) roles[#name] = s.name;
    FC_COLOR_SCHEME_ROLES(FC_ROLE_ENTRY)
#undef FC_ROLE_ENTRY
    return roles;
}

} // namespace

TEST(HctGolden, ColoursToHueChromaAndTone)
{
    const auto rows = of("argb2hct");
    ASSERT_GE(rows.size(), 100u);
    for (const Golden& g : rows) {
        const Hct hct = hctFromArgb(argb(g.fields[0]));
        EXPECT_NEAR(hct.hue, real(g.fields[1]), 1e-9) << "line " << g.line;
        EXPECT_NEAR(hct.chroma, real(g.fields[2]), 1e-9) << "line " << g.line;
        EXPECT_NEAR(hct.tone, real(g.fields[3]), 1e-9) << "line " << g.line;
    }
}

TEST(HctGolden, HueChromaAndToneToColours)
{
    const auto rows = of("hct2argb");
    ASSERT_GE(rows.size(), 200u);
    for (const Golden& g : rows)
        EXPECT_EQ(hex(argbFromHct(real(g.fields[0]), real(g.fields[1]), real(g.fields[2]))), g.fields[3])
            << "line " << g.line;
}

TEST(HctGolden, DarkTonalSpotSchemes)
{
    const auto rows = of("scheme");
    ASSERT_EQ(rows.size(), 20u);
    for (const Golden& g : rows) {
        const auto roles = rolesOf(darkTonalSpotScheme(argb(g.fields[0])));
        // The first field is the seed, hence the minus one. A role added only to the scheme or
        // only to the fixture fails here.
        ASSERT_EQ(g.fields.size() - 1, roles.size()) << "line " << g.line;
        for (std::size_t i = 1; i < g.fields.size(); ++i) {
            // Splits a field such as role=0xAARRGGBB at the equals sign.
            const auto eq = g.fields[i].find('=');
            const std::string role = g.fields[i].substr(0, eq);
            ASSERT_TRUE(roles.contains(role)) << role;
            EXPECT_EQ(hex(roles.at(role)), g.fields[i].substr(eq + 1)) << role << " of seed " << g.fields[0];
        }
    }
}

TEST(HctGolden, Harmonize)
{
    const auto rows = of("harmonize");
    ASSERT_GE(rows.size(), 60u);
    for (const Golden& g : rows)
        EXPECT_EQ(hex(harmonize(argb(g.fields[0]), argb(g.fields[1]))), g.fields[2]) << "line " << g.line;
}

TEST(HctGolden, ToneContrast)
{
    // All three share one signature, so one loop serves them: two inputs, then the expected
    // result.
    const struct {
        const char* kind;
        double (*function)(double, double);
    } helpers[] = {
        {"ratio", tone_contrast::ratioOfTones},
        {"lighter", tone_contrast::lighter},
        {"darker", tone_contrast::darker},
    };
    for (const auto& helper : helpers) {
        const auto rows = of(helper.kind);
        ASSERT_FALSE(rows.empty()) << helper.kind;
        for (const Golden& g : rows)
            EXPECT_NEAR(helper.function(real(g.fields[0]), real(g.fields[1])), real(g.fields[2]), 1e-9)
                << helper.kind << " at line " << g.line;
    }
}
