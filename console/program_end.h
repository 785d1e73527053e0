#pragma once
// Thrown to end the program from deep inside an operation (the break, a
// terminal that went away). The program's entry catches it, lets the console
// close, and exits with the code.
namespace console {

struct ProgramEnd {
  int exitCode;
};

}  // namespace console
