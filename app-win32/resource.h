// Resource ids of tav1.exe.
#pragma once

// The frame's icon and accelerator table.
#define IDR_MAINFRAME 128

// The standard command ids the accelerator keys are bound to (neither has a handler).
#define ID_NEXT_PANE 57680
#define ID_PREV_PANE 57681
