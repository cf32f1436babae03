// Resource ids of tav1.exe.
#pragma once

// The frame's icon and accelerator table.
#define IDR_MAINFRAME 128

// The standard command ids the accelerator keys are bound to (none has a handler).
#define ID_EDIT_COPY 57634
#define ID_EDIT_CUT 57635
#define ID_EDIT_PASTE 57637
#define ID_EDIT_UNDO 57643
#define ID_NEXT_PANE 57680
#define ID_PREV_PANE 57681
