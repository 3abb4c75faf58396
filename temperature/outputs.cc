/*
 * Walks the table of run files and ends the process when an output name is one of the inputs.
 */
#include "temperature/outputs.h"

#include <string>

#include "common/fail.h"
#include "common/samefile.h"
#include "temperature/runfiles.h"

namespace nms::varmik::outputs {

void RefuseIfInput(const char* output, const char* error_line) {
  for (const runfiles::RunFile& input : runfiles::kAll) {
    // The use test comes first, so files the run does not read are never compared.
    if (input.use == runfiles::Use::kRead && nms::common::SameFile(output, input.name)) {
      nms::common::ExitWithStdoutLines({error_line},
                                       std::string(output) + ": is the same file as " + input.name +
                                           ", which the run reads; it is not written");
    }
  }
}

}  // namespace nms::varmik::outputs
