// The main window as designed: every control with its parent, place, size, text, font and
// tab order. Positions are pixels within the parent; fonts are Tahoma at the given
// character height. The window creates its controls from this table alone.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace prumo::layout {

enum class Kind { Panel, Label, Edit, SpeedButton, GroupBox, Radio };
enum class Align { None, Top, Bottom };
enum class Glyph { None, Folder, Check };

inline constexpr int kNoParent = -1;  // the form itself
inline constexpr int kNoTab = -1;

struct Control {
    std::string_view name;
    Kind kind;
    int parent;  // index of the parent in kControls, or kNoParent
    int left, top, width, height;
    std::string_view text;  // UTF-8; "&&" shows one ampersand
    int font;               // character height
    int tabOrder;
    bool hidden = false;
    bool alignRight = false;
    Align align = Align::None;
    Glyph glyph = Glyph::None;
    int role = -1;  // radio buttons: index into the role options
};

inline constexpr int kFormFont = 11;
inline constexpr int kClientWidth = 542;
inline constexpr int kClientHeight = 300;
inline constexpr std::string_view kCaption = "Configuração do OpenVPN Q&J";

// First control identifier; a control's identifier is this plus its index in the table.
inline constexpr int kFirstId = 100;

inline constexpr std::array<Control, 23> kControls{{
    {"Panel1", Kind::Panel, kNoParent, 0, 0, 542, 34, "", kFormFont, 2, false, false, Align::Top},
    {"Label4", Kind::Label, 0, 24, 5, 331, 23, "Configuração do cliente OpenVPN Q&&J", 19, kNoTab},
    {"Label1", Kind::Label, kNoParent, 24, 45, 242, 16, "Caminho do OpenVPN - (openvpn-gui.exe)", 13, kNoTab},
    {"edCaminhoExe", Kind::Edit, kNoParent, 24, 64, 462, 24, "", 13, 0},
    {"SpeedButton1", Kind::SpeedButton, kNoParent, 492, 64, 23, 24, "", kFormFont, kNoTab, false, false, Align::None,
     Glyph::Folder},
    {"GroupBox1", Kind::GroupBox, kNoParent, 24, 92, 491, 103, " Opções ", kFormFont, 1},
    {"rbServidor", Kind::Radio, 5, 16, 22, 70, 17, "Servidor", 13, 10, false, false, Align::None, Glyph::None, 0},
    {"rbC1", Kind::Radio, 5, 114, 22, 70, 17, "Cliente1", 13, 0, false, false, Align::None, Glyph::None, 1},
    {"rbC2", Kind::Radio, 5, 114, 45, 70, 17, "Cliente2", 13, 1, false, false, Align::None, Glyph::None, 2},
    {"rbC3", Kind::Radio, 5, 114, 68, 70, 17, "Cliente3", 13, 2, false, false, Align::None, Glyph::None, 3},
    {"rbC4", Kind::Radio, 5, 210, 22, 70, 17, "Cliente4", 13, 3, false, false, Align::None, Glyph::None, 4},
    {"rbC5", Kind::Radio, 5, 210, 45, 70, 17, "Cliente5", 13, 4, false, false, Align::None, Glyph::None, 5},
    {"rbC6", Kind::Radio, 5, 210, 68, 70, 17, "Cliente6", 13, 5, false, false, Align::None, Glyph::None, 6},
    {"rbC7", Kind::Radio, 5, 306, 22, 70, 17, "Cliente7", 13, 6, false, false, Align::None, Glyph::None, 7},
    {"rbC8", Kind::Radio, 5, 306, 45, 70, 17, "Cliente8", 13, 7, false, false, Align::None, Glyph::None, 8},
    {"rbC9", Kind::Radio, 5, 306, 68, 70, 17, "Cliente9", 13, 8, false, false, Align::None, Glyph::None, 9},
    {"rbC10", Kind::Radio, 5, 402, 22, 78, 17, "Cliente10", 13, 9, false, false, Align::None, Glyph::None, 10},
    {"pnIP", Kind::Panel, kNoParent, 24, 201, 491, 53, "", kFormFont, 4},
    {"Label2", Kind::Label, 17, 5, 3, 132, 16, "IP/caminho do servidor", 13, kNoTab, true},
    {"edIP", Kind::Edit, 17, 5, 21, 407, 24, "", 13, 0, true},
    {"Label3", Kind::Label, 17, 422, 3, 30, 16, "Porta", 13, kNoTab},
    {"edPorta", Kind::Edit, 17, 420, 21, 65, 24, "8899", 13, 1, false, true},
    {"Panel2", Kind::Panel, kNoParent, 0, 262, 542, 38, "", kFormFont, 3, false, false, Align::Bottom},
}};

// The save button sits on Panel2; it is kept apart so that the table above stays in the
// designer's order while this one closes it.
inline constexpr Control kSaveButton{"SpeedButton2", Kind::SpeedButton, 22, 432, 6, 99, 27, "Salvar", 16, kNoTab,
                                     false, false, Align::None, Glyph::Check};

constexpr int IndexOf(std::string_view name)
{
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].name == name)
            return static_cast<int>(i);
    }
    return name == kSaveButton.name ? static_cast<int>(kControls.size()) : -1;
}

constexpr int IdOf(std::string_view name) { return kFirstId + IndexOf(name); }

}  // namespace prumo::layout
