// The form at a monitor's DPI. The table in form_layout.h is in pixels at
// 96 DPI; a window at another DPI multiplies every place, size and font height by DPI/96.
// No Windows header: the native tests check the arithmetic.
#pragma once

#include <array>
#include <cstddef>

#include "form_layout.h"

namespace prumo::layout {

inline constexpr int kDesignDpi = 96;

// A designed length at `dpi`, rounded to the nearest pixel with halves away from zero, as
// MulDiv rounds.
constexpr int Scale(int designed, int dpi)
{
    const long long product = static_cast<long long>(designed) * dpi;
    const long long half = kDesignDpi / 2;
    return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi : -((-product + half) / kDesignDpi));
}

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// A control's place in its parent at `dpi`. Each edge is scaled on its own and the size is
// the difference, so that controls that meet at 96 DPI still meet, and gaps that are
// equal at 96 DPI differ by a pixel at most.
constexpr Rect ScaledRect(const Control& c, int dpi)
{
    const int left = Scale(c.left, dpi);
    const int top = Scale(c.top, dpi);
    return {left, top, Scale(c.left + c.width, dpi) - left, Scale(c.top + c.height, dpi) - top};
}

constexpr Size ScaledClient(int dpi) { return {Scale(kClientWidth, dpi), Scale(kClientHeight, dpi)}; }

// The character height of a designed font at `dpi`.
constexpr int ScaledFont(int height, int dpi) { return Scale(height, dpi); }

// The DPIs the button glyphs and the form's icon are drawn for (100, 125, 150 and 200 %),
// in the order of their resources.
inline constexpr std::array<int, 4> kArtDpis{96, 120, 144, 192};

// Which of the drawn sizes a window at `dpi` shows: the nearest, the larger on a tie, so
// that a picture is never stretched and never much smaller than its button.
constexpr std::size_t ArtFor(int dpi)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < kArtDpis.size(); ++i) {
        const int distance = dpi > kArtDpis[i] ? dpi - kArtDpis[i] : kArtDpis[i] - dpi;
        const int bestDistance = dpi > kArtDpis[best] ? dpi - kArtDpis[best] : kArtDpis[best] - dpi;
        if (distance <= bestDistance)
            best = i;
    }
    return best;
}

}  // namespace prumo::layout
