#include "temperature/outputs.h"

#include <string>

#include "common/fail.h"
#include "common/samefile.h"

namespace nms::varmik::outputs {

void RefuseIfInput(const char* output, const char* error_line) {
  const char* input =
      nms::common::FindSameFile(output, {"initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat"});
  if (input != nullptr) {
    nms::common::ExitWithStdoutLines({error_line}, std::string(output) + ": is the same file as " +
                                               input + ", which the run reads; it is not written");
  }
}

}  // namespace nms::varmik::outputs
