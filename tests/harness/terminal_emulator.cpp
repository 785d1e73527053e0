#include "terminal_emulator.h"

#include <vterm.h>

#include <cstdint>
#include <optional>

#include "console/cp437.h"

namespace harness {
namespace {

// Glyph back to its code, by a table over the Basic Multilingual Plane
// (where every code-page-437 glyph lies); -1 where the code page has none.
// The blank goes to 32 rather than to code 0, which shows the same.
class GlyphCodes {
 public:
  GlyphCodes() : codes_(0x10000, -1) {
    for (int code = 255; code >= 1; --code) {
      codes_[console::Cp437ToUnicode(static_cast<std::uint8_t>(code))] = static_cast<std::int16_t>(code);
    }
  }
  std::optional<std::uint8_t> Find(char32_t glyph) const {
    if (glyph >= codes_.size() || codes_[glyph] < 0) return std::nullopt;
    return static_cast<std::uint8_t>(codes_[glyph]);
  }

 private:
  std::vector<std::int16_t> codes_;
};

// PC colour of an emulator colour, `fallback` for the terminal's default.
int PcColourOf(const VTermColor& colour, bool isDefault, int fallback) {
  if (isDefault) return fallback;
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return -1;
  return PcColourFromAnsi(colour.indexed.idx);
}

EmulatedCell Converted(const VTermScreenCell& cell) {
  static const GlyphCodes codes;
  EmulatedCell out;
  out.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  out.code = codes.Find(out.glyph);
  const bool defaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
  const bool defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  out.foreground = PcColourOf(cell.fg, defaultForeground, 7);
  out.background = PcColourOf(cell.bg, defaultBackground, 0);
  out.defaultColours = defaultForeground || defaultBackground;
  out.blink = cell.attrs.blink != 0;
  out.bold = cell.attrs.bold != 0;
  out.reverse = cell.attrs.reverse != 0;
  out.underline = cell.attrs.underline != 0;
  out.width = cell.width;
  return out;
}

}  // namespace

// The emulator's callbacks; they run inside vterm_input_write.
struct EmulatorCallbacks {
  static void Output(const char* bytes, std::size_t length, void* user) {
    static_cast<TerminalEmulator*>(user)->replies_.append(bytes, length);
  }
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<TerminalEmulator*>(user)->cursorVisible_ = value->boolean != 0;
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<TerminalEmulator*>(user)->bells_;
    return 1;
  }
  static int PushLine(int columns, const VTermScreenCell* cells, void* user) {
    std::string line;
    for (int column = 0; column < columns; ++column) {
      const uint32_t glyph = cells[column].chars[0];
      console::AppendUtf8(glyph == 0 ? U' ' : static_cast<char32_t>(glyph), line);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    static_cast<TerminalEmulator*>(user)->scrolledOff_.push_back(std::move(line));
    return 1;
  }
};

namespace {
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,                          // damage
    nullptr,                          // moverect
    nullptr,                          // movecursor
    &EmulatorCallbacks::SetTermProp,  // settermprop
    &EmulatorCallbacks::Bell,         // bell
    nullptr,                          // resize
    &EmulatorCallbacks::PushLine,     // sb_pushline
    nullptr,                          // sb_popline
};
}  // namespace

TerminalEmulator::TerminalEmulator(int rows, int columns) : rows_(rows), columns_(columns) {
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &EmulatorCallbacks::Output, this);
  VTermScreen* screen = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen, &kScreenCallbacks, this);
  vterm_screen_reset(screen, 1);
}

TerminalEmulator::~TerminalEmulator() { vterm_free(vterm_); }

void TerminalEmulator::Feed(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

std::string TerminalEmulator::TakeReplies() {
  std::string replies;
  replies.swap(replies_);
  return replies;
}

EmulatedCell TerminalEmulator::Cell(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(vterm_obtain_screen(vterm_), VTermPos{row - 1, column - 1}, &cell);
  return Converted(cell);
}

int TerminalEmulator::CursorRow() const {
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &cursor);
  return cursor.row + 1;
}

int TerminalEmulator::CursorColumn() const {
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &cursor);
  return cursor.col + 1;
}

ScreenSnapshot TerminalEmulator::Screen() const {
  ScreenSnapshot snapshot(rows_, columns_);
  const VTermScreen* screen = vterm_obtain_screen(vterm_);
  VTermScreenCell cell{};
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      snapshot.At(row + 1, column + 1) = Converted(cell);
    }
  }
  snapshot.SetCursor(CursorRow(), CursorColumn(), cursorVisible_);
  return snapshot;
}

}  // namespace harness
