/*
 * Fills the two settings into the second of four fixed lines; the length checks stop the build if
 * a credit line changes size.
 */
#include "closing_text.h"

namespace appform {

static_assert(kProgramCreditLine.size() == 44);
static_assert(kAuthorCreditLine.size() == 23);

std::array<std::string, 4> ClosingText(const AppformSettings& settings) {
  return {
      "Rename ZENDRATH.APP to HANDLE.APP and upload it to",
      settings.DialNumber + "   NAME: Zendrath   PW: " + settings.UploadPassword,
      std::string(kProgramCreditLine),
      std::string(kAuthorCreditLine),
  };
}

}  // namespace appform
