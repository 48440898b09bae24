// Resource identifiers, shared by the resource script and the code.
#pragma once

#define IDI_PRUMO 1    // the application icon: 16, 32, 48, 64 and 128 pixels
#define IDI_FORM1 2    // the main window's own icon, 48 x 46, and 60 x 58, 72 x 69, 96 x 92

// The glyphs at 100, 125, 150 and 200 %: the 100 % one, then one identifier up for each
// larger size, in the order of layout::kArtDpis. 32 bits, premultiplied alpha.
#define IDB_FOLDER 10  // SpeedButton1: open folder, 17 x 14 at 100 %
#define IDB_CHECK 20   // SpeedButton2: check mark and its disabled form, 16 x 16 each at 100 %
