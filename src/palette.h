// The window's smoky-quartz look: greyish-brown frame and panels, light text, brass
// accents. Every text colour is chosen against the backgrounds it is drawn on; the pairs
// are listed in kTextOnBackground so their contrast can be checked.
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

struct TextPair {
    const char* use;
    Rgb text, background;
};

inline constexpr std::array<TextPair, 9> kTextOnBackground{{
    {"label on the form", kText, kFace},
    {"option on the group", kText, kFace},
    {"group caption", kText, kFace},
    {"label on a panel", kText, kPanel},
    {"heading on its panel", kTitle, kPanel},
    {"edit text", kText, kEditBack},
    {"save button", kText, kPanel},
    {"save button, hovered", kText, kButtonHover},
    {"save button, pressed", kText, kButtonPressed},
}};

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
