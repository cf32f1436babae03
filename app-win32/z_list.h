// The file list's rows (the file-name column of the grid): the list-view control 1000 of the
// form, a report list with owner-drawn rows of fixed height. Each row is filled with the
// window colour or, for odd table rows, the shading of the shaded fields; a selected row shows
// a highlight band over its text and 6 pixels more, not over the whole row. The rows have one
// height, the line fields' pitch rounded, and start level with the first line field.
#pragma once

#include <windows.h>

#include "form/form_template.h"

namespace tav1::win {

inline constexpr COLORREF kOddRowColour =
    RGB((kShadedFieldRgb >> 16) & 0xFF, (kShadedFieldRgb >> 8) & 0xFF, kShadedFieldRgb & 0xFF);
// The band of a highlighted row ends this many pixels after the text.
inline constexpr int kHighlightExtra = 6;
// The list's one column, "カラム1", in pixels (or the list's width, when that is more).
inline constexpr int kColumnWidth = 215;

// Sets up the list after the dialog created it: its one column and the extended styles.
void SetUpFileList(HWND list);
// Starts the list's rows `pixels` below the top of its frame, so that the first row stands
// level with the first row of line fields: the list's client area begins that much lower
// (the strip above it is drawn in the window colour), while the control keeps its place.
void SetFileListTopMargin(HWND list, int pixels);
// Draws one row; grid row `item` shows table row topIndex + item. `evenRowColour` is the
// window colour read when the form was made. The name's line starts at `textTop` (in the
// list's client coordinates): where its grid row's line fields start their text, so that the
// name stands on their line although a row of fixed height can miss theirs by a pixel or two.
void DrawFileListItem(HWND list, const DRAWITEMSTRUCT& draw, int topIndex,
                      COLORREF evenRowColour, int textTop);

}  // namespace tav1::win
