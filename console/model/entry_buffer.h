#pragma once
// Line entry with echo and the recall keys, as a step machine: the console
// feeds it one key string at a time and asks whether the entry has ended.
// Pure: all echo goes to the screen model.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/model/screen_model.h"

namespace console {

class EntryBuffer {
 public:
  static constexpr int kSize = 128;
  static constexpr int kMaxCharacters = 126;

  // Starts a new entry over the previous one's bytes.
  void Begin();
  // Takes one key string; true when it ended the entry (Enter).
  bool Take(std::string_view key, ScreenModel& screen);
  // The characters typed so far in this entry.
  std::string Text() const;

 private:
  void EraseOne(ScreenModel& screen);
  bool RecallOne(ScreenModel& screen);

  std::array<std::uint8_t, kSize> bytes_{};
  int length_ = 0;
  int limit_ = 0;
  int previousLength_ = -1;  // -1: no previous entry in this run
};

}  // namespace console
