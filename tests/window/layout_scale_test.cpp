/*
 * Checks the form's DPI scaling against values worked out by hand: the client size, control
 * rectangles and font sizes at four DPIs, the unchanged layout at 96 DPI, children kept inside
 * their parents across 96 to 288 DPI, half-away-from-zero rounding in Scale, and which drawn
 * picture size ArtFor picks.
 */
#include <gtest/gtest.h>

#include <string>

#include "window/layout_scale.h"

namespace prumo::layout {
namespace {

// Prints a rectangle as "(left, top) width x height" for failure messages.
std::string ToString(const Rect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " + std::to_string(r.width) + " x " +
           std::to_string(r.height);
}

// Looks a control up by name through IndexOf; the names used here must be in kControls.
const Control& Named(std::string_view name) { return kControls[static_cast<std::size_t>(IndexOf(name))]; }

// The form at 100, 125, 150 and 200 %, worked out by hand: edges scaled and rounded
// half up, sizes the difference of the edges.
struct Scaled {
    int dpi;
    Size client;
    // At 120 DPI: left 24 × 1.25 = 30, top 45 × 1.25 = 56.25 → 56, right edge 266 × 1.25 = 332.5 →
    // 333, so width 333 − 30 = 303; bottom 61 × 1.25 = 76.25 → 76, so height 20.
    Rect label1;        // 24, 45, 242 x 16
    Rect rbC10;         // 402, 22, 78 x 17, in the group
    Rect panel2;        // 0, 262, 542 x 38
    Rect speedButton2;  // 432, 6, 99 x 27, in Panel2
    // At 120 DPI, 11 × 1.25 = 13.75 → 14 and 19 × 1.25 = 23.75 → 24.
    int fonts[4];       // 11, 13, 16, 19
};

constexpr Scaled kScaled[] = {
    {96, {542, 300}, {24, 45, 242, 16}, {402, 22, 78, 17}, {0, 262, 542, 38}, {432, 6, 99, 27}, {11, 13, 16, 19}},
    {120, {678, 375}, {30, 56, 303, 20}, {503, 28, 97, 21}, {0, 328, 678, 47}, {540, 8, 124, 33}, {14, 16, 20, 24}},
    {144, {813, 450}, {36, 68, 363, 24}, {603, 33, 117, 26}, {0, 393, 813, 57}, {648, 9, 149, 41}, {17, 20, 24, 29}},
    {192, {1084, 600}, {48, 90, 484, 32}, {804, 44, 156, 34}, {0, 524, 1084, 76}, {864, 12, 198, 54}, {22, 26, 32, 38}},
};

TEST(LayoutScale, TheFormAtEachDpi)
{
    for (const Scaled& s : kScaled) {
        SCOPED_TRACE(std::to_string(s.dpi) + " DPI");
        EXPECT_EQ(s.client, ScaledClient(s.dpi));
        EXPECT_EQ(s.label1, ScaledRect(Named("Label1"), s.dpi)) << ToString(ScaledRect(Named("Label1"), s.dpi));
        EXPECT_EQ(s.rbC10, ScaledRect(Named("rbC10"), s.dpi)) << ToString(ScaledRect(Named("rbC10"), s.dpi));
        EXPECT_EQ(s.panel2, ScaledRect(Named("Panel2"), s.dpi)) << ToString(ScaledRect(Named("Panel2"), s.dpi));
        EXPECT_EQ(s.speedButton2, ScaledRect(Named("SpeedButton2"), s.dpi))
            << ToString(ScaledRect(Named("SpeedButton2"), s.dpi));
        const int designed[] = {11, 13, 16, 19};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.fonts[i], ScaledFont(designed[i], s.dpi)) << designed[i] << " px";
    }
}

TEST(LayoutScale, At96DpiEveryControlIsAsDesigned)
{
    for (const Control& c : kControls)
        EXPECT_EQ((Rect{c.left, c.top, c.width, c.height}), ScaledRect(c, 96)) << c.name;
}

// Rounding each edge on its own keeps every control inside its parent and the bottom panel
// flush with the client area's bottom, whatever the DPI.
TEST(LayoutScale, ChildrenStayInsideTheirParentsAtAnyDpi)
{
    // Every fourth DPI from 96 to 288, 49 values in all.
    for (int dpi = 96; dpi <= 288; dpi += 4) {
        const Size client = ScaledClient(dpi);
        for (const Control& c : kControls) {
            const Rect rect = ScaledRect(c, dpi);
            const int parent = ParentIndexOf(c);
            // A control with no parent is checked against the client area; a child's rectangle
            // counts from its parent's corner, so only the parent's size is compared.
            const Rect outer = parent < 0 ? Rect{0, 0, client.width, client.height}
                                          : ScaledRect(kControls[static_cast<std::size_t>(parent)], dpi);
            EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.left + rect.width <= outer.width &&
                        rect.top + rect.height <= outer.height)
                << c.name << " at " << dpi << " DPI: " << ToString(rect) << " in " << ToString(outer);
        }
        const Rect bottom = ScaledRect(Named("Panel2"), dpi);
        EXPECT_EQ(client.height, bottom.top + bottom.height) << dpi << " DPI";
    }
}

TEST(LayoutScale, RoundsHalvesAwayFromZeroAsMulDiv)
{
    const struct {
        int designed, dpi, scaled;
    } cases[] = {{1, 144, 2}, {3, 144, 5}, {2, 120, 3}, {5, 120, 6}, {-3, 144, -5}, {0, 192, 0}, {7, 72, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(c.scaled, Scale(c.designed, c.dpi)) << c.designed << " at " << c.dpi;
}

TEST(LayoutScale, PicturesAreTakenFromTheNearestDrawnSize)
{
    const struct {
        int dpi;
        std::size_t art;
    } cases[] = {{72, 0}, {96, 0}, {107, 0}, {108, 1}, {120, 1}, {131, 1}, {132, 2},
                 {144, 2}, {167, 2}, {168, 3}, {192, 3}, {288, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(c.art, ArtFor(c.dpi)) << c.dpi << " DPI";
}

}  // namespace
}  // namespace prumo::layout
