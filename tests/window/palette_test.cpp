/*
 * Checks the palette's contrast: every listed text reaches 4.5:1 against its background, and
 * Contrast gives the WCAG ratios at known points.
 */
#include <gtest/gtest.h>

#include "window/palette.h"

namespace prumo::palette {
namespace {

TEST(Palette, EveryTextReadsAgainstItsBackground)
{
    for (const TextPair& pair : kTextPairs)
        EXPECT_GE(Contrast(pair.text, pair.background), 4.5) << pair.use;
}

TEST(Palette, ContrastFollowsTheWcagFormula)
{
    EXPECT_NEAR(21.0, Contrast({0, 0, 0}, {255, 255, 255}), 1e-9);
    EXPECT_NEAR(1.0, Contrast(kFace, kFace), 1e-9);
    // Grey 0x76 on white sits just above the 4.5:1 threshold.
    EXPECT_NEAR(4.54, Contrast({0x76, 0x76, 0x76}, {255, 255, 255}), 0.01);  // the usual threshold grey
}

}  // namespace
}  // namespace prumo::palette
