// The screen model under random operations: texts with control codes,
// lines, cursor moves, windows, colours, echoes, plain output and images,
// with the model's invariants checked after each (see model_driver.h).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "model_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  fuzz::ModelDriver driver;
  driver.Start(input);
  while (driver.Step(input)) {
  }
  driver.Flush();
  return 0;
}
