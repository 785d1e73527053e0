/*
 * Times one Down key by letting the crowd's loop run until the expected page stands and output has
 * paused, and reduces lists of such times to percentiles and shares.
 */
#include "bench/sessions/down_timing.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace bench {

using namespace std::chrono_literals;

bool ShowsPage(const Crowd& crowd, std::size_t index, const std::vector<std::string>& article, int top, int rows) {
  for (int row = 1; row <= rows; ++row) {
    // Both numbers are 1-based: top 2 and row 1 give index 1. The article must reach line top +
    // rows - 1.
    std::string expected = article[static_cast<std::size_t>(top + row - 2)];
    expected.resize(80, ' ');
    if (crowd.RowText(index, row) != expected) return false;
  }
  return true;
}

DownTime TimeDown(Crowd& crowd, std::size_t index, const std::vector<std::string>& article, int top, int rows) {
  // Taken before the key is written. Output still due from an earlier key would count as this
  // answer, so the session should be quiet.
  const std::size_t before = crowd.BytesRead(index);
  const auto sent = Clock::now();
  std::optional<Clock::time_point> first;
  crowd.Type(index, crowd.ApplicationCursorKeys(index) ? "\x1bOB" : "\x1b[B");
  const bool answered = crowd.PumpUntil(
      [&] {
        if (crowd.BytesRead(index) == before) return false;
        if (!first) first = crowd.LastOutput(index);
        // The cheap clock test goes first and spares comparing the page while output still flows.
        return Clock::now() - crowd.LastOutput(index) >= kQuiet && ShowsPage(crowd, index, article, top, rows);
      },
      10s);
  if (!answered) throw std::runtime_error("a session did not show line " + std::to_string(top));
  const auto micro = [&](Clock::time_point when) { return std::chrono::duration<double, std::micro>(when - sent).count(); };
  return {micro(*first), micro(crowd.LastOutput(index))};
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Five values at 0.5 give ceil(2.5) = 3, the third smallest. The clamp lets fraction 0 mean the
  // smallest.
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double ShareOver(const std::vector<double>& values, double limit) {
  if (values.empty()) return 0;
  // A value equal to the limit is not over it.
  const auto over = std::count_if(values.begin(), values.end(), [limit](double value) { return value > limit; });
  return 100.0 * static_cast<double>(over) / static_cast<double>(values.size());
}

}  // namespace bench
