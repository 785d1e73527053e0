/*
 * Feed turns the bytes into UTF-8 and hands them to libvterm, which parses them into its own grid
 * and calls back into EmulatorCallbacks before the write returns. The callbacks store replies,
 * modes, bells and scrolled-off lines in the emulator passed to them as `user`. Cell and Screen go
 * the other way: they fetch libvterm's cells and pass them through Converted, which adds the
 * code-page code and the colours as the current reading tells them. Rows and columns count from 1
 * for callers and from 0 in libvterm, so one is added or subtracted at each crossing.
 */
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
  // Codes are entered from 255 down, so where two share a glyph the lower one is written last and
  // wins.
  GlyphCodes() : codes_(0x10000, -1) {
    for (int code = 255; code >= 1; --code) {
      codes_[console::Cp437ToUnicode(static_cast<std::uint8_t>(code))] = static_cast<std::int16_t>(code);
    }
  }
  // The size is tested first: a glyph past U+FFFF, such as U+1F600, would index beyond the table.
  std::optional<std::uint8_t> Find(char32_t glyph) const {
    if (glyph >= codes_.size() || codes_[glyph] < 0) return std::nullopt;
    return static_cast<std::uint8_t>(codes_[glyph]);
  }

 private:
  std::vector<std::int16_t> codes_;
};

// The default flag comes first because libvterm keeps a concrete colour beside it, which would
// otherwise pass for one the program chose.
TerminalColour Held(const VTermColor& colour, bool isDefault) {
  TerminalColour held;
  if (isDefault) return held;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    held.kind = TerminalColour::Kind::Indexed;
    held.index = colour.indexed.idx;
  } else {
    held.kind = TerminalColour::Kind::Rgb;
    held.red = colour.rgb.red;
    held.green = colour.rgb.green;
    held.blue = colour.rgb.blue;
  }
  return held;
}

EmulatedCell Converted(const VTermScreenCell& cell, console::ColourFormKind colours) {
  static const GlyphCodes codes;
  EmulatedCell out;
  // libvterm leaves chars[0] at 0 in a cell nothing was written to; that reads as a blank.
  out.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  out.code = codes.Find(out.glyph);
  const bool defaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
  const bool defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  out.foregroundColour = Held(cell.fg, defaultForeground);
  out.backgroundColour = Held(cell.bg, defaultBackground);
  out.defaultColours = defaultForeground || defaultBackground;
  out.blink = cell.attrs.blink != 0;
  out.bold = cell.attrs.bold != 0;
  out.reverse = cell.attrs.reverse != 0;
  out.underline = cell.attrs.underline != 0;
  out.width = cell.width;
  // These two read `out` itself, so the colours and attributes must be in it by now.
  out.foreground = ReadForeground(out, colours);
  out.background = ReadBackground(out, colours);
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
    if (prop == VTERM_PROP_MOUSE) static_cast<TerminalEmulator*>(user)->mouseReporting_ = value->number != VTERM_PROP_MOUSE_NONE;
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
    // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0: everything is
    // erased and an empty line is kept.
    line.erase(line.find_last_not_of(' ') + 1);
    static_cast<TerminalEmulator*>(user)->scrolledOff_.push_back(std::move(line));
    return 1;
  }
};

namespace {
// libvterm keeps a pointer to this table, not a copy, so it has to outlive the emulators.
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

TerminalEmulator::TerminalEmulator(int rows, int columns, ScreenReading reading)
    : rows_(rows), columns_(columns), reading_(reading) {
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &EmulatorCallbacks::Output, this);
  VTermScreen* screen = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen, &kScreenCallbacks, this);
  // The reset comes after the callbacks are set, so the modes it establishes are reported to this
  // object too.
  vterm_screen_reset(screen, 1);
}

TerminalEmulator::~TerminalEmulator() { vterm_free(vterm_); }

void TerminalEmulator::Feed(std::string_view bytes) {
  if (!reading_.cp437Bytes) {
    // libvterm shows a character whose bytes arrive in two writes as U+FFFD;
    // a real terminal does not, so it is handed whole characters only.
    std::string whole = std::move(heldBack_);
    whole.append(bytes);
    std::size_t complete = whole.size();
    // Looks back over at most three bytes for the one that starts the last character. With E2 94
    // at the end, 94 is a continuation and E2, two back, promises three bytes: both are held for
    // the next Feed. After E2 94 80 the length 3 equals `back` and nothing is held.
    for (std::size_t back = 1; back <= 3 && back <= whole.size(); ++back) {
      const auto byte = static_cast<std::uint8_t>(whole[whole.size() - back]);
      if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (length > back) complete = whole.size() - back;
      break;
    }
    heldBack_ = whole.substr(complete);
    vterm_input_write(vterm_, whole.data(), complete);
    return;
  }
  // Each code-page byte is a whole character, so nothing is held back here. Bytes below 128 go
  // through unchanged, which keeps escape sequences and line ends working.
  std::string decoded;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      decoded.push_back(c);
    } else {
      console::AppendUtf8(console::Cp437ToUnicode(byte), decoded);
    }
  }
  vterm_input_write(vterm_, decoded.data(), decoded.size());
}

std::string TerminalEmulator::TakeReplies() {
  std::string replies;
  replies.swap(replies_);
  return replies;
}

void TerminalEmulator::MouseButton(int row, int column, int button, bool pressed) {
  // This libvterm reports whatever the modes; a terminal whose program
  // asked for no reports keeps the mouse for itself.
  if (!mouseReporting_) return;
  // The button call carries no position; libvterm uses that of the last move.
  vterm_mouse_move(vterm_, row - 1, column - 1, VTERM_MOD_NONE);
  vterm_mouse_button(vterm_, button, pressed, VTERM_MOD_NONE);
}

EmulatedCell TerminalEmulator::Cell(int row, int column) const {
  // Off the grid libvterm leaves the cell untouched, so the zeroed one is read: a blank of width
  // 0.
  VTermScreenCell cell{};
  vterm_screen_get_cell(vterm_obtain_screen(vterm_), VTermPos{row - 1, column - 1}, &cell);
  return Converted(cell, reading_.colours);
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
  ScreenSnapshot snapshot(rows_, columns_, reading_.colours);
  const VTermScreen* screen = vterm_obtain_screen(vterm_);
  VTermScreenCell cell{};
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      snapshot.At(row + 1, column + 1) = Converted(cell, reading_.colours);
    }
  }
  snapshot.SetCursor(CursorRow(), CursorColumn(), cursorVisible_);
  return snapshot;
}

}  // namespace harness
