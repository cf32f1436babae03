#include "app-win32/form_dialog.h"

#include <commctrl.h>

#include <cstring>
#include <string>

#include "app-win32/win_text.h"
#include "form/form_template.h"

namespace tav1::win {
namespace {

// Appends bytes to a DWORD-aligned buffer.
class TemplateWriter {
 public:
  void Word(WORD value) { Bytes(&value, sizeof value); }
  void Dword(DWORD value) { Bytes(&value, sizeof value); }
  void Short(short value) { Bytes(&value, sizeof value); }
  void Byte(BYTE value) { Bytes(&value, sizeof value); }
  void Text(const std::wstring& text) {
    Bytes(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  }
  void AlignToDword() {
    while (m_bytes.size() % 4 != 0) m_bytes.push_back(0);
  }
  std::vector<DWORD> Finish() {
    AlignToDword();
    std::vector<DWORD> words(m_bytes.size() / 4);
    std::memcpy(words.data(), m_bytes.data(), m_bytes.size());
    return words;
  }

 private:
  void Bytes(const void* data, size_t size) {
    const auto* first = static_cast<const unsigned char*>(data);
    m_bytes.insert(m_bytes.end(), first, first + size);
  }
  std::vector<unsigned char> m_bytes;
};

// The predefined control classes by their atoms.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kScrollBarAtom = 0x0084;

Win32Styles StylesOf(const ControlTemplate& control) {
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD exStyle = 0;
  const unsigned s = control.styles;
  if ((s & kTabStop) != 0) style |= WS_TABSTOP;
  if ((s & kGroupStart) != 0) style |= WS_GROUP;
  switch (control.kind) {
    case ControlKind::listView:
      style |= LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | LVS_NOSCROLL |
               LVS_NOCOLUMNHEADER | LVS_ALIGNLEFT;
      if ((s & kBorder) != 0) style |= WS_BORDER;
      break;
    case ControlKind::pushButton:
      style |= BS_PUSHBUTTON;
      break;
    case ControlKind::scrollBar:
      style |= SBS_VERT;
      break;
    case ControlKind::label:
      // A left-aligned label keeps to one line: a stand-in font whose wide characters come out
      // a pixel wider than the form's font would otherwise push its last character onto a
      // second line.
      style |= SS_NOPREFIX | ((s & kCentred) != 0 ? SS_CENTER : SS_LEFTNOWORDWRAP);
      if ((s & kBorder) != 0) style |= WS_BORDER;
      break;
    case ControlKind::edit:
      if ((s & kNoAutoScroll) == 0) style |= ES_AUTOHSCROLL;
      if ((s & kReadOnly) != 0) style |= ES_READONLY;
      if ((s & kRightAligned) != 0) style |= ES_RIGHT;
      if ((s & kBorder) != 0) style |= WS_BORDER;
      if ((s & kSunkenEdge) != 0) exStyle |= WS_EX_STATICEDGE;
      // The read-only, right-aligned fields are the row numbers: digits only.
      if ((s & kReadOnly) != 0 && (s & kRightAligned) != 0) style |= ES_NUMBER;
      break;
  }
  return {style, exStyle};
}

}  // namespace

std::vector<DWORD> BuildFormDialogTemplate() {
  const std::vector<ControlTemplate>& controls = FormTemplate();
  TemplateWriter out;
  // DLGTEMPLATEEX: a child without caption or border, in the form's font.
  out.Word(1);       // dlgVer
  out.Word(0xFFFF);  // signature
  out.Dword(0);      // helpID
  out.Dword(WS_EX_CONTROLPARENT);
  out.Dword(WS_CHILD | DS_CONTROL | DS_SETFONT | DS_3DLOOK);
  out.Word(static_cast<WORD>(controls.size()));
  out.Short(0);
  out.Short(0);
  out.Short(static_cast<short>(kFormWidth));
  out.Short(static_cast<short>(kFormHeight));
  out.Word(0);  // no menu
  out.Word(0);  // the dialog class
  out.Word(0);  // no title
  out.Word(10);                  // points
  out.Word(FW_NORMAL);           // weight
  out.Byte(FALSE);               // not italic
  out.Byte(DEFAULT_CHARSET);
  out.Text(L"ＭＳ ゴシック");

  for (const ControlTemplate& control : controls) {
    out.AlignToDword();
    const Win32Styles styles = StylesOf(control);
    out.Dword(0);  // helpID
    out.Dword(styles.exStyle);
    out.Dword(styles.style);
    out.Short(static_cast<short>(control.x));
    out.Short(static_cast<short>(control.y));
    out.Short(static_cast<short>(control.width));
    out.Short(static_cast<short>(control.height));
    // Static texts share the id -1 (0xFFFF), as in a dialog resource.
    out.Dword(control.id == control_id::kNone ? 0xFFFFu : static_cast<DWORD>(control.id));
    switch (control.kind) {
      case ControlKind::listView:
        out.Text(WC_LISTVIEWW);
        break;
      case ControlKind::pushButton:
        out.Word(0xFFFF);
        out.Word(kButtonAtom);
        break;
      case ControlKind::scrollBar:
        out.Word(0xFFFF);
        out.Word(kScrollBarAtom);
        break;
      case ControlKind::label:
        out.Word(0xFFFF);
        out.Word(kStaticAtom);
        break;
      case ControlKind::edit:
        out.Word(0xFFFF);
        out.Word(kEditAtom);
        break;
    }
    out.Text(FromUtf8(control.text));
    out.Word(0);  // no creation data
  }
  return out.Finish();
}

}  // namespace tav1::win
