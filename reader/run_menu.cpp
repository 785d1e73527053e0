// RunMenu, step by step:
//  1. validation (five tests in order; any failure takes the bad-parameter
//     path: message, one key, finishing colours);
//  2. the bar width, the longest text over slots 0..n (the title counts);
//  3. the title centred above the bars (not on row 0, so not when row is 1);
//  4. the items widened in place to the bar width and drawn;
//  5. the selection loop: restore the previous bar, draw the highlight, take
//     one key; Enter or Esc end it, a one-character key searches the first
//     characters from item n up to item 1, an extended key moves the choice;
//     a pointer press on a bar moves the choice there, and the next pass,
//     having drawn the highlight on it, takes Enter as its key, so the
//     press does what keys moving the bar there and Enter would;
//  6. the finishing colours.
// Positions and colours are worked out in single precision and rounded half
// to even only when they reach the console.
#include "run_menu.h"

#include <cstddef>
#include <optional>
#include "console/source_location.h"

#include "console/key_codes.h"
#include "reader_numbers.h"
#include "run_time_failure.h"

namespace reader {
namespace {

constexpr int kHighlightForeground = 15;
constexpr int kHighlightBackground = 0;
constexpr int kMatchForeground = 12;
constexpr int kMatchBackground = 0;

// The console calls, each failing at the menu's own call place.
void SetColoursAt(console::Console& console, float foreground, float background,
                  console::SourceLocation where = console::SourceLocation::current()) {
  const int wholeForeground = ToWholeNumber(foreground, where);
  const int wholeBackground = ToWholeNumber(background, where);
  console.SetColours(wholeForeground, wholeBackground, where);
}

void MoveCursorAt(console::Console& console, float row, float column,
                  console::SourceLocation where = console::SourceLocation::current()) {
  const int wholeRow = ToWholeNumber(row, where);
  const int wholeColumn = ToWholeNumber(column, where);
  console.MoveCursor(wholeRow, wholeColumn, where);
}

// Slot `number` of the list; an item number is rounded like any other value.
const std::string& Slot(const std::vector<std::string>& items, float number,
                        console::SourceLocation where = console::SourceLocation::current()) {
  const int index = ToWholeNumber(number, where);
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) RaiseRunTimeFailure(kSubscriptOutOfRange, where);
  return items[static_cast<std::size_t>(index)];
}

// Moves to the row of item `number` and writes it in the colours in force.
void DrawItem(console::Console& console, const std::vector<std::string>& items, float row, float column, float number,
              console::SourceLocation where = console::SourceLocation::current()) {
  MoveCursorAt(console, row + number - 1.0f, column, where);
  console.WriteText(Slot(items, number, where));
}

unsigned char KeyCodeOf(const std::string& key) {
  return static_cast<unsigned char>(key.size() == 2 ? key[1] : key[0]);
}

// Only for extended keys. Each key also answers to the code of a digit: they
// come only as the second byte of an extended key, never from a digit key
// (on the PC keyboard Alt+N and Alt+M give two of them).
void MoveChoiceByKey(unsigned char keyCode, float lastItem, float& choice) {
  using namespace console::scan;
  switch (keyCode) {
    case kUp:
    case '8':
      choice -= 1.0f;
      break;
    case kDown:
    case '2':
      choice += 1.0f;
      break;
    case kHome:
    case kPageUp:
    case '7':
    case '9':
      choice = 1.0f;
      break;
    case kEnd:
    case kPageDown:
    case '1':
    case '3':
      choice = lastItem;
      break;
    default:
      break;
  }
}

// The item whose bar holds the cell pressed: row `row` + i - 1 and the bar's
// width from `column`, both rounded, where the bar stands whole on its row
// (a bar the fit rule moved to the next row is not in its place). Where
// bars share a row, the lowest-numbered item.
std::optional<std::size_t> ItemPressed(const console::PointerEvent& press, const std::vector<std::string>& items,
                                       float row, float column) {
  const float left = RoundHalfEven(column);
  for (std::size_t i = 1; i < items.size(); ++i) {
    const float width = static_cast<float>(items[i].size());
    const float right = left + width - 1.0f;
    if (width == 0.0f || left < 1.0f || right > static_cast<float>(console::kColumns)) continue;
    const float pressedColumn = static_cast<float>(press.column);
    if (static_cast<float>(press.row) == RoundHalfEven(row + static_cast<float>(i) - 1.0f) && pressedColumn >= left &&
        pressedColumn <= right) {
      return i;
    }
  }
  return std::nullopt;
}

// Step 5.4: the next key string, or the item of a press on a bar. A press
// anywhere else is not a key: the wait goes on.
std::string TakeKeyOrPress(console::Console& console, const std::vector<std::string>& items, float row, float column,
                           std::optional<std::size_t>& pressed) {
  for (;;) {
    console::ConsoleInput input = console.WaitInput(console::pointer::kPresses);
    if (!input.pointer) return std::move(input.key);
    pressed = ItemPressed(*input.pointer, items, row, column);
    if (pressed) return {};
  }
}

}  // namespace

void RunMenu(console::Console& console, std::vector<std::string>& items, float row, float column, float foreground,
             float background, float& choice) {
  // 1. Validation. A vector without slots has no upper index to ask for.
  if (items.empty()) RaiseRunTimeFailure(kSubscriptOutOfRange);
  const std::size_t n = items.size() - 1;
  const float lastItem = static_cast<float>(n);
  const bool valid = n >= 1 && column <= 79.0f && lastItem + row <= 24.0f && foreground >= 0.0f &&
                     foreground <= 31.0f && IsWholeNumber(foreground) && background >= 0.0f &&
                     background <= 15.0f && IsWholeNumber(background);
  if (!valid) {
    console.WriteTextLine("BAD PARAMETER(S) IN MENU CALL");
    console.WaitKey();
    SetColoursAt(console, foreground, background);
    return;
  }

  // 2. Bar width.
  std::size_t barWidth = 0;
  for (const std::string& text : items) {
    if (text.size() > barWidth) barWidth = text.size();
  }

  // 3. Title, in the caller's colours.
  const std::string& title = items[0];
  if (!title.empty() && row != 1.0f) {
    const float titleColumn = static_cast<float>(barWidth - title.size()) / 2.0f + column;
    MoveCursorAt(console, row - 1.0f, titleColumn);
    console.WriteText(title);
  }

  // 4. Items, widened in place.
  SetColoursAt(console, foreground, background);
  for (std::size_t i = 1; i <= n; ++i) {
    MoveCursorAt(console, row + static_cast<float>(i) - 1.0f, column);
    items[i].resize(barWidth, ' ');
    console.WriteText(items[i]);
  }

  // 5. Selection loop.
  float previous = choice;
  bool done = false;
  bool enterNext = false;  // a press chose `choice`: the next pass draws the bar there, then takes Enter
  while (!done) {
    SetColoursAt(console, foreground, background);
    DrawItem(console, items, row, column, previous);
    console.SetColours(kHighlightForeground, kHighlightBackground);
    DrawItem(console, items, row, column, choice);
    previous = choice;

    std::string key(console::key::kEnter);
    if (!enterNext) {
      std::optional<std::size_t> pressed;
      key = TakeKeyOrPress(console, items, row, column, pressed);
      if (pressed) {
        choice = static_cast<float>(*pressed);
        enterNext = true;
        continue;
      }
    }
    const unsigned char keyCode = KeyCodeOf(key);
    if (keyCode == console::code::kEnter || keyCode == console::code::kEsc) done = true;

    if (key.size() == 1) {
      for (std::size_t j = n; j >= 1; --j) {
        const std::string& item = items[j];
        // The first character of an empty item cannot be asked for.
        if (item.empty()) RaiseRunTimeFailure(kIllegalFunctionCall);
        if (static_cast<unsigned char>(item[0]) != keyCode) continue;
        const float match = static_cast<float>(j);
        choice = match;
        SetColoursAt(console, foreground, background);
        DrawItem(console, items, row, column, previous);
        console.SetColours(kMatchForeground, kMatchBackground);
        DrawItem(console, items, row, column, match);
        done = true;
      }
    } else {
      MoveChoiceByKey(keyCode, lastItem, choice);
    }

    if (choice > lastItem) choice = 1.0f;
    if (choice < 1.0f) choice = lastItem;
  }

  // 6. Finish.
  SetColoursAt(console, foreground, background);
}

}  // namespace reader
