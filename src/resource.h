// Resource identifiers, shared by the resource script and the code.
#pragma once

#define IDI_PRUMO 1    // the application icon: 16, 32, 48, 64 and 128 pixels
#define IDI_FORM1 2    // the main window's own icon, 48 x 46
#define IDB_FOLDER 10  // SpeedButton1: open folder, 17 x 14, magenta transparent
#define IDB_CHECK 11   // SpeedButton2: check mark and its disabled form, 16 x 16 each
