#pragma once
// Timing a Down key in one session of a crowd (crowd.h) that shows an
// article: from the key's writing to the last byte of the answer, the answer
// being over once the screen shows the page one line further down and no
// byte has come for kQuiet (the quiet window is not counted). And the
// figures the benches report from many such times.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "bench/sessions/crowd.h"

namespace bench {

inline constexpr std::chrono::milliseconds kQuiet{30};

// Whether rows 1 to `rows` of session `index` show `article` from line
// `top` (1-based), each line padded to 80 columns.
bool ShowsPage(const Crowd& crowd, std::size_t index, const std::vector<std::string>& article, int top, int rows);

struct DownTime {
  double firstByte = 0;  // microseconds from the key
  double lastByte = 0;
};

// Types Down in session `index`, which must then show `article` from line
// `top` on `rows` rows. Throws std::runtime_error when it does not within 10 s.
DownTime TimeDown(Crowd& crowd, std::size_t index, const std::vector<std::string>& article, int top, int rows);

// The nearest-rank percentile (`fraction` 0.5 for the median); 0 for none.
double Percentile(std::vector<double> values, double fraction);

// The percentage of `values` above `limit`.
double ShareOver(const std::vector<double>& values, double limit);

}  // namespace bench
