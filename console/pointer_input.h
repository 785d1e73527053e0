#pragma once
// Pointer input beside the keys: a press or release of the pointer (a mouse
// button, a finger) on one cell of the 80 x 25 screen, and wheel steps.
// Every backend delivers it in these types alike. A routine asks for the
// kinds it takes; the console drops the others, as an unused key is dropped,
// so what a key does never depends on whether a pointer exists.
#include <cstdint>
#include <initializer_list>

namespace console {

enum class PointerKind : std::uint8_t { Press, Release, WheelUp, WheelDown, WheelLeft, WheelRight };

struct PointerEvent {
  PointerKind kind = PointerKind::Press;
  int row = 1;     // 1-25: the cell under the pointer (wheel steps too)
  int column = 1;  // 1-80
  friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

// A set of pointer kinds, as the routine that takes them names it.
class PointerKinds {
 public:
  constexpr PointerKinds() = default;
  constexpr PointerKinds(std::initializer_list<PointerKind> kinds) {
    for (PointerKind kind : kinds) bits_ |= Bit(kind);
  }
  constexpr bool Has(PointerKind kind) const { return (bits_ & Bit(kind)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  friend constexpr PointerKinds operator|(PointerKinds a, PointerKinds b) { return PointerKinds(a.bits_ | b.bits_); }

 private:
  constexpr explicit PointerKinds(std::uint8_t bits) : bits_(bits) {}
  static constexpr std::uint8_t Bit(PointerKind kind) { return static_cast<std::uint8_t>(1U << static_cast<unsigned>(kind)); }
  std::uint8_t bits_ = 0;
};

namespace pointer {
inline constexpr PointerKinds kNone{};
inline constexpr PointerKinds kPresses{PointerKind::Press};
inline constexpr PointerKinds kWheel{PointerKind::WheelUp, PointerKind::WheelDown, PointerKind::WheelLeft,
                                     PointerKind::WheelRight};
}  // namespace pointer

}  // namespace console
