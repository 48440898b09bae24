// The window's smoky-quartz look: greyish-brown frame and panels, light text, brass
// accents. Every text colour is chosen against the backgrounds it is drawn on.
#pragma once

#include <array>
#include <cmath>

namespace prumo::palette {

struct Rgb {
    unsigned char r, g, b;
};

inline constexpr Rgb kFace{0x5B, 0x51, 0x49};         // form and option group
inline constexpr Rgb kPanel{0x4A, 0x41, 0x3A};        // the three panels
inline constexpr Rgb kPanelLight{0x7A, 0x6E, 0x64};   // raised edge, top and left
inline constexpr Rgb kPanelShadow{0x2E, 0x28, 0x24};  // raised edge, bottom and right
inline constexpr Rgb kText{0xF4, 0xEF, 0xE9};
inline constexpr Rgb kTitle{0xC9, 0xD3, 0xF2};        // the heading: a navy tint that reads on quartz
inline constexpr Rgb kEditBack{0x2F, 0x29, 0x25};
inline constexpr Rgb kEditBorder{0x8C, 0x7F, 0x74};
inline constexpr Rgb kEditFocus{0xD9, 0xB2, 0x6A};    // brass, around the edit with the focus
inline constexpr Rgb kGroupLine{0x8C, 0x7F, 0x74};
inline constexpr Rgb kRadioRing{0xD8, 0xCF, 0xC6};
inline constexpr Rgb kRadioHot{0xF0, 0xC8, 0x7A};
inline constexpr Rgb kRadioDot{0xE8, 0xB6, 0x5A};
inline constexpr Rgb kButtonHover{0x6E, 0x62, 0x59};
inline constexpr Rgb kButtonPressed{0x36, 0x2F, 0x2A};
inline constexpr Rgb kButtonBorder{0xA8, 0x9A, 0x8E};

// A text colour on the background it is drawn on. The painting code takes both colours
// of every text it draws from one of the pairs below, and the contrast test checks each.
struct TextPair {
    const char* use;
    Rgb text, background;
};

inline constexpr TextPair kOnForm{"text on the form and the option group", kText, kFace};
inline constexpr TextPair kOnPanel{"text on a panel", kText, kPanel};
inline constexpr TextPair kHeading{"the heading on its panel", kTitle, kPanel};
inline constexpr TextPair kInEdit{"text in an edit", kText, kEditBack};
inline constexpr TextPair kButtonHovered{"a glyph button's text, hovered", kText, kButtonHover};
inline constexpr TextPair kButtonDown{"a glyph button's text, pressed", kText, kButtonPressed};

inline constexpr std::array<TextPair, 6> kTextPairs{kOnForm, kOnPanel, kHeading, kInEdit, kButtonHovered, kButtonDown};

// WCAG relative luminance and contrast ratio.
inline double Luminance(Rgb c)
{
    auto channel = [](unsigned char v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

inline double Contrast(Rgb a, Rgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (la > lb ? la + 0.05 : lb + 0.05) / (la > lb ? lb + 0.05 : la + 0.05);
}

}  // namespace prumo::palette
