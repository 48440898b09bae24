// The main window: every control with its parent, place, size, text, font and
// tab order. Positions are pixels within the parent at 96 DPI (layout_scale.h gives them at
// other DPIs); fonts are Tahoma at the given character height. The window creates its
// controls from this table alone.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "setup/model/roles.h"

namespace prumo::layout {

enum class Kind { Panel, Label, Edit, SpeedButton, GroupBox, Radio };
enum class Align { None, Top, Bottom };
enum class Glyph { None, Folder, Check };

inline constexpr std::string_view kForm = "";  // the parent of the form's own controls
inline constexpr int kNoTab = -1;
inline constexpr int kFormFont = 11;
// Every character height a control of the table uses; the window makes one font of each.
inline constexpr std::array<int, 4> kFontHeights{kFormFont, 13, 16, 19};

struct Control {
    std::string_view name;
    Kind kind;
    std::string_view parent = kForm;
    int left = 0, top = 0, width = 0, height = 0;
    std::string_view text = "";  // UTF-8; "&&" shows one ampersand
    int font = kFormFont;        // character height
    int tabOrder = kNoTab;
    bool hidden = false;
    bool alignRight = false;
    Align align = Align::None;
    Glyph glyph = Glyph::None;
};

inline constexpr int kClientWidth = 542;
inline constexpr int kClientHeight = 300;
inline constexpr std::string_view kCaption = "Configuração do OpenVPN Q&J";
// The form's own icon, as the title bar and the task switcher show it.
inline constexpr int kIconWidth = 48;
inline constexpr int kIconHeight = 46;

// First control identifier; a control's identifier is this plus its index in the table.
inline constexpr int kFirstId = 100;

// Parents come before their children.
inline constexpr std::array<Control, 24> kControls{{
    {.name = "Panel1", .kind = Kind::Panel, .left = 0, .top = 0, .width = 542, .height = 34, .tabOrder = 2,
     .align = Align::Top},
    {.name = "Label4", .kind = Kind::Label, .parent = "Panel1", .left = 24, .top = 5, .width = 331, .height = 23,
     .text = "Configuração do cliente OpenVPN Q&&J", .font = 19},
    {.name = "Label1", .kind = Kind::Label, .left = 24, .top = 45, .width = 242, .height = 16,
     .text = "Caminho do OpenVPN - (openvpn-gui.exe)", .font = 13},
    {.name = "edCaminhoExe", .kind = Kind::Edit, .left = 24, .top = 64, .width = 462, .height = 24, .font = 13,
     .tabOrder = 0},
    {.name = "SpeedButton1", .kind = Kind::SpeedButton, .left = 492, .top = 64, .width = 23, .height = 24,
     .glyph = Glyph::Folder},
    {.name = "GroupBox1", .kind = Kind::GroupBox, .left = 24, .top = 92, .width = 491, .height = 103,
     .text = " Opções ", .tabOrder = 1},
    {.name = "rbServidor", .kind = Kind::Radio, .parent = "GroupBox1", .left = 16, .top = 22, .width = 70,
     .height = 17, .text = "Servidor", .font = 13, .tabOrder = 10},
    {.name = "rbC1", .kind = Kind::Radio, .parent = "GroupBox1", .left = 114, .top = 22, .width = 70, .height = 17,
     .text = "Cliente1", .font = 13, .tabOrder = 0},
    {.name = "rbC2", .kind = Kind::Radio, .parent = "GroupBox1", .left = 114, .top = 45, .width = 70, .height = 17,
     .text = "Cliente2", .font = 13, .tabOrder = 1},
    {.name = "rbC3", .kind = Kind::Radio, .parent = "GroupBox1", .left = 114, .top = 68, .width = 70, .height = 17,
     .text = "Cliente3", .font = 13, .tabOrder = 2},
    {.name = "rbC4", .kind = Kind::Radio, .parent = "GroupBox1", .left = 210, .top = 22, .width = 70, .height = 17,
     .text = "Cliente4", .font = 13, .tabOrder = 3},
    {.name = "rbC5", .kind = Kind::Radio, .parent = "GroupBox1", .left = 210, .top = 45, .width = 70, .height = 17,
     .text = "Cliente5", .font = 13, .tabOrder = 4},
    {.name = "rbC6", .kind = Kind::Radio, .parent = "GroupBox1", .left = 210, .top = 68, .width = 70, .height = 17,
     .text = "Cliente6", .font = 13, .tabOrder = 5},
    {.name = "rbC7", .kind = Kind::Radio, .parent = "GroupBox1", .left = 306, .top = 22, .width = 70, .height = 17,
     .text = "Cliente7", .font = 13, .tabOrder = 6},
    {.name = "rbC8", .kind = Kind::Radio, .parent = "GroupBox1", .left = 306, .top = 45, .width = 70, .height = 17,
     .text = "Cliente8", .font = 13, .tabOrder = 7},
    {.name = "rbC9", .kind = Kind::Radio, .parent = "GroupBox1", .left = 306, .top = 68, .width = 70, .height = 17,
     .text = "Cliente9", .font = 13, .tabOrder = 8},
    {.name = "rbC10", .kind = Kind::Radio, .parent = "GroupBox1", .left = 402, .top = 22, .width = 78, .height = 17,
     .text = "Cliente10", .font = 13, .tabOrder = 9},
    {.name = "pnIP", .kind = Kind::Panel, .left = 24, .top = 201, .width = 491, .height = 53, .tabOrder = 4},
    {.name = "Label2", .kind = Kind::Label, .parent = "pnIP", .left = 5, .top = 3, .width = 132, .height = 16,
     .text = "IP/caminho do servidor", .font = 13, .hidden = true},
    {.name = "edIP", .kind = Kind::Edit, .parent = "pnIP", .left = 5, .top = 21, .width = 407, .height = 24,
     .font = 13, .tabOrder = 0, .hidden = true},
    {.name = "Label3", .kind = Kind::Label, .parent = "pnIP", .left = 422, .top = 3, .width = 30, .height = 16,
     .text = "Porta", .font = 13},
    {.name = "edPorta", .kind = Kind::Edit, .parent = "pnIP", .left = 420, .top = 21, .width = 65, .height = 24,
     .text = "8899", .font = 13, .tabOrder = 1, .alignRight = true},
    {.name = "Panel2", .kind = Kind::Panel, .left = 0, .top = 262, .width = 542, .height = 38, .tabOrder = 3,
     .align = Align::Bottom},
    {.name = "SpeedButton2", .kind = Kind::SpeedButton, .parent = "Panel2", .left = 432, .top = 6, .width = 99,
     .height = 27, .text = "Salvar", .font = 16, .glyph = Glyph::Check},
}};

// The index of a control in the table, or -1.
constexpr int IndexOf(std::string_view name)
{
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

constexpr int IdOf(std::string_view name) { return kFirstId + IndexOf(name); }

// The index of a control's parent in the table, or -1 for the form.
constexpr int ParentIndexOf(const Control& c) { return c.parent == kForm ? -1 : IndexOf(c.parent); }

// The option buttons of the role group, each with the role option it stands for (an index
// into kRoleOptions): the one place a control's name meets the setup core's role.
struct RoleButton {
    std::string_view name;
    std::size_t option;
};

inline constexpr std::array<RoleButton, 11> kRoleButtons{{
    {"rbServidor", kServerOption},
    {"rbC1", 1},
    {"rbC2", 2},
    {"rbC3", 3},
    {"rbC4", 4},
    {"rbC5", 5},
    {"rbC6", 6},
    {"rbC7", 7},
    {"rbC8", 8},
    {"rbC9", 9},
    {"rbC10", 10},
}};

// The role option an option button stands for, as an index into kRoleOptions, or -1.
constexpr int RoleOf(const Control& c)
{
    for (const RoleButton& button : kRoleButtons) {
        if (c.kind == Kind::Radio && button.name == c.name)
            return static_cast<int>(button.option);
    }
    return -1;
}

constexpr bool ParentsComeFirst()
{
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const int parent = ParentIndexOf(kControls[i]);
        if (kControls[i].parent != kForm && (parent < 0 || parent >= static_cast<int>(i)))
            return false;
    }
    return true;
}
static_assert(ParentsComeFirst(), "every parent is named in the table before its children");

constexpr bool EveryFontIsMade()
{
    for (const Control& c : kControls) {
        bool listed = false;
        for (int height : kFontHeights)
            listed = listed || height == c.font;
        if (!listed)
            return false;
    }
    return true;
}
static_assert(EveryFontIsMade(), "every control's font height is one of kFontHeights");

// The option buttons are the role group's options: each option once, under its caption.
constexpr bool OptionsMatchTheRoles()
{
    std::array<bool, kRoleOptions.size()> seen{};
    std::size_t options = 0;
    for (const Control& c : kControls) {
        if (c.kind != Kind::Radio)
            continue;
        const int role = RoleOf(c);
        if (role < 0 || static_cast<std::size_t>(role) >= kRoleOptions.size())
            return false;
        const auto option = static_cast<std::size_t>(role);
        if (seen[option] || kRoleOptions[option].caption != c.text)
            return false;
        seen[option] = true;
        ++options;
    }
    return options == kRoleOptions.size();
}
static_assert(OptionsMatchTheRoles(), "each option button stands for one role option and shows its caption");

}  // namespace prumo::layout
